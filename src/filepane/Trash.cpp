#include "filepane/Trash.h"

#include "config/ErrorText.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filepane::trash {

namespace {

QString ErrorText(int error) { return SystemErrorText(error); }

QByteArray Parent(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash <= 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray BaseName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Makes a folder with owner-only rights unless it is there already.
bool MakeFolder(const QByteArray& path)
{
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

bool MakeTrash(const QByteArray& trash)
{
    return MakeFolder(trash) && MakeFolder(trash + "/files") && MakeFolder(trash + "/info");
}

// A folder that is really a folder (not a link to one).
bool IsRealFolder(const QByteArray& path, struct stat* out = nullptr)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (out)
        *out = st;
    return true;
}

// The top folder of the file system holding `path`: the highest folder
// above it on the same device.
QByteArray TopFolder(const QByteArray& path, dev_t device)
{
    QByteArray top = Parent(path);
    while (top != "/") {
        const QByteArray up = Parent(top);
        struct stat st;
        if (::lstat(up.constData(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

// The trash for an item on another file system than the home folder;
// empty when that file system offers none the user may use.
QByteArray TopTrash(const QByteArray& top, QByteArray* infoBase)
{
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    const QByteArray prefix = top == "/" ? QByteArray() : top;
    struct stat st;
    // The administrator's shared trash: a sticky folder, never a link.
    const QByteArray shared = prefix + "/.Trash";
    if (IsRealFolder(shared, &st) && (st.st_mode & S_ISVTX)) {
        const QByteArray mine = shared + '/' + uid;
        if (MakeTrash(mine) && IsRealFolder(mine, &st) && st.st_uid == ::getuid()) {
            *infoBase = top;
            return mine;
        }
    }
    const QByteArray own = prefix + "/.Trash-" + uid;
    if (MakeTrash(own) && IsRealFolder(own, &st) && st.st_uid == ::getuid()) {
        *infoBase = top;
        return own;
    }
    return QByteArray();
}

int RemoveOne(const char* path, const struct stat*, int type, struct FTW*)
{
    const int rc = (type == FTW_DP || type == FTW_D) ? ::rmdir(path) : ::unlink(path);
    return rc == 0 ? 0 : errno;
}

} // namespace

QByteArray InfoText(const QByteArray& path, const QDateTime& deleted)
{
    // The path percent-encoded (every byte but the unreserved ones and
    // "/"), so a line break or any other byte cannot break the file.
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" +
           deleted.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
}

bool MoveToTrash(const QByteArray& path, QString* reason)
{
    auto fail = [reason](int error) {
        if (reason)
            *reason = ErrorText(error);
        return false;
    };
    struct stat item;
    if (path.isEmpty() || path[0] != '/' || ::lstat(path.constData(), &item) != 0)
        return fail(path.isEmpty() || path[0] != '/' ? EINVAL : errno);

    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QByteArray trash;
    QByteArray infoPath = path;   // absolute for the home trash
    if (!dataHome.isEmpty()) {
        const QByteArray home = QFile::encodeName(dataHome);
        QByteArray up;
        // The data folder may not exist yet on a new account.
        for (const QByteArray& part : home.split('/')) {
            if (part.isEmpty())
                continue;
            up += '/' + part;
            MakeFolder(up);
        }
        struct stat st;
        if (MakeTrash(home + "/Trash") && ::stat((home + "/Trash").constData(), &st) == 0 &&
            st.st_dev == item.st_dev)
            trash = home + "/Trash";
    }
    if (trash.isEmpty()) {
        QByteArray top;
        trash = TopTrash(TopFolder(path, item.st_dev), &top);
        if (trash.isEmpty())
            return fail(EXDEV);
        struct stat st;
        if (::stat(trash.constData(), &st) != 0 || st.st_dev != item.st_dev)
            return fail(EXDEV);
        // Relative to the file system's top folder, as such a trash records it.
        infoPath = top == "/" ? path.mid(1) : path.mid(top.size() + 1);
    }

    // A free name: "<name>", then "<name>.2", "<name>.3", ...
    const QByteArray base = BaseName(path);
    const QByteArray text = InfoText(infoPath, QDateTime::currentDateTime());
    for (int n = 1; n < 10000; ++n) {
        const QByteArray name = n == 1 ? base : base + '.' + QByteArray::number(n);
        const QByteArray info = trash + "/info/" + name + ".trashinfo";
        const QByteArray target = trash + "/files/" + name;
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(info.constData());
            return fail(writeError);
        }
        struct stat st;
        if (::lstat(target.constData(), &st) == 0) {
            // An item there without its info: leave it, try the next name.
            ::unlink(info.constData());
            continue;
        }
        if (::rename(path.constData(), target.constData()) != 0) {
            const int error = errno;
            ::unlink(info.constData());
            return fail(error);
        }
        return true;
    }
    return fail(EEXIST);
}

bool RemovePermanently(const QByteArray& path, QString* reason)
{
    struct stat st;
    int error = 0;
    if (::lstat(path.constData(), &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = ::nftw(path.constData(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    else if (::unlink(path.constData()) != 0)
        error = errno;
    if (error != 0 && reason)
        *reason = ErrorText(error < 0 ? EIO : error);
    return error == 0;
}

} // namespace filepane::trash
