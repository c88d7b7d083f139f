/*
 * Decides whether a folder path is usable and reports the answer through a callback. The mount
 * table is parsed into entries, and the longest mount point above the path selects the file-system
 * type that chooses the route. A local path gets stat and access at once. A network or FUSE path
 * is checked on a detached thread that races a single-shot timer. The generation counter and
 * pending flag are the state shared by both routes, and each Check call supersedes the one before
 * it.
 */
#include "filepane/FolderProbe.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace filepane {

bool FolderProbe::forceSlow = false;
std::function<FolderState(const QString&)> FolderProbe::slowCheckHook;

QVector<MountEntry> ParseMounts(const QByteArray& text)
{
    // Blanks, tabs, newlines and backslashes in the table are written as
    // three octal digits after a backslash.
    auto unescape = [](const QByteArray& field) {
        QByteArray out;
        for (int i = 0; i < field.size(); ++i) {
            // An escape needs three characters after the backslash, and non-octal text after it is
            // copied as it stands. So "a\040b" becomes "a b", but "a\xyz" stays unchanged.
            if (field[i] == '\\' && i + 3 < field.size()) {
                bool ok = false;
                const int code = field.mid(i + 1, 3).toInt(&ok, 8);
                if (ok) {
                    out.append(char(code));
                    i += 3;
                    continue;
                }
            }
            out.append(field[i]);
        }
        return QFile::decodeName(out);
    };
    QVector<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // Escaped blanks are still octal at this point, so a mount point containing a space stays
        // one field. Lines with fewer than three fields, such as the empty one after the last
        // newline, are skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        mounts.append({unescape(fields[0]), unescape(fields[1]), QString::fromLatin1(fields[2])});
    }
    return mounts;
}

QVector<MountEntry> ReadMounts()
{
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // /proc files report size 0: read until the end.
    return ParseMounts(file.readAll());
}

bool IsSlowFilesystemType(const QString& type)
{
    static const char* const kSlow[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs",
                                        "ceph", "glusterfs", "davfs", "coda", "lustre", "gfs2", "ocfs2",
                                        "sshfs", "fuse", "fuseblk"};
    if (type.startsWith(QLatin1String("fuse.")))
        return true;
    for (const char* t : kSlow) {
        if (type == QLatin1String(t))
            return true;
    }
    return false;
}

bool IsOnSlowFilesystem(const QString& path, const QVector<MountEntry>& mounts)
{
    int bestLength = -1;
    bool slow = false;
    for (const MountEntry& m : mounts) {
        const QString& mp = m.mountPoint;
        // A mount point covers the path when it equals the path, is the root, or is a prefix
        // followed by a slash. So "/mnt/nfs" covers "/mnt/nfs/a" but not "/mnt/nfsx".
        const bool under = path == mp || mp == QLatin1String("/") ||
                           (path.startsWith(mp) && path.size() > mp.size() && path[mp.size()] == QLatin1Char('/'));
        // Later lines of the table cover earlier ones at the same point.
        if (under && mp.size() >= bestLength) {
            bestLength = int(mp.size());
            slow = IsSlowFilesystemType(m.type);
        }
    }
    return slow;
}

FolderState CheckFolder(const QString& path)
{
    return CheckFolderNative(QFile::encodeName(path).constData());
}

FolderState CheckFolderNative(const char* path)
{
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder. A permission error gives
    // Unreadable, and any other error gives Missing.
    if (::stat(path, &st) != 0)
        return errno == EACCES ? FolderState::Unreadable : FolderState::Missing;
    if (!S_ISDIR(st.st_mode))
        return FolderState::NotFolder;
    if (::access(path, R_OK | X_OK) != 0)
        return FolderState::Unreadable;
    return FolderState::Folder;
}

FolderProbe::FolderProbe(QObject* parent) : QObject(parent) {}

void FolderProbe::Check(const QString& path, std::function<void(FolderState)> done)
{
    // Every call bumps the generation, so an answer belonging to an earlier call carries a stale
    // id and is dropped.
    const quint64 id = ++generation;
    if (!forceSlow && !IsOnSlowFilesystem(path, ReadMounts())) {
        pending = false;
        done(CheckFolder(path));
        return;
    }
    pending = true;
    // The answer is delivered once, either by the thread or by the timer.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    QPointer<FolderProbe> self(this);
    // Runs on the interface thread from the queued call or from the timer. The first to arrive
    // wins the exchange, and a destroyed or superseded probe ignores the answer.
    auto deliver = [self, id, answered, done](FolderState state) {
        if (!self || answered->exchange(true) || self->generation != id)
            return;
        self->pending = false;
        done(state);
    };
    auto check = slowCheckHook ? slowCheckHook : std::function<FolderState(const QString&)>(CheckFolder);
    // The thread never touches the probe: it posts to the application object,
    // and `deliver` checks on the interface thread whether the probe is alive.
    QObject* app = QCoreApplication::instance();
    std::thread([app, path, check, deliver]() {
        const FolderState state = check(path);
        QMetaObject::invokeMethod(app, [deliver, state] { deliver(state); }, Qt::QueuedConnection);
    }).detach();
    // The timer belongs to the probe, so it cannot fire after the probe is gone. The thread may
    // outlive both, and deliver discards its late result.
    QTimer::singleShot(timeoutMs, this, [deliver] { deliver(FolderState::NotResponding); });
}

} // namespace filepane
