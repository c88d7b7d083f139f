#include "platform/SafeSave.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace safesave {

namespace {

QMutex g_mutex;
QString g_backupDir;
std::atomic<int64_t> g_failAfter{-1};
std::atomic<int> g_failErrno{ENOSPC};
std::atomic<int64_t> g_crashAfter{-1};
std::atomic<bool> g_forceInPlace{false};

QString SysText(int e) { return QString::fromLocal8Bit(strerror(e)); }

QByteArray Enc(const QString& s) { return QFile::encodeName(s); }

// Follows symbolic links to the file they finally name (which need not
// exist yet); ELOOP after too many.
bool Resolve(const QByteArray& start, QByteArray& out, int& e)
{
    QByteArray p = start;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = p;
            return true;
        }
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(p.constData(), buf.data(), buf.size());
        if (n < 0) {
            e = errno;
            return false;
        }
        QByteArray link(buf.data(), int(n));
        if (!link.startsWith('/')) {
            const int slash = p.lastIndexOf('/');
            if (slash >= 0)
                link = p.left(slash + 1) + link;
        }
        p = link;
    }
    e = ELOOP;
    return false;
}

QByteArray DirOf(const QByteArray& p)
{
    const int slash = p.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return p.left(slash);
}

QByteArray BaseOf(const QByteArray& p)
{
    const int slash = p.lastIndexOf('/');
    return slash < 0 ? p : p.mid(slash + 1);
}

bool WriteAll(int fd, const char* data, size_t n, int& e)
{
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            e = errno;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Copies all of src (from its start) to dst at its current position.
bool CopyFd(int src, int dst, int& e)
{
    std::vector<char> buf(1 << 20);
    for (;;) {
        ssize_t r = ::read(src, buf.data(), buf.size());
        if (r < 0) {
            if (errno == EINTR)
                continue;
            e = errno;
            return false;
        }
        if (r == 0)
            return true;
        if (!WriteAll(dst, buf.data(), size_t(r), e))
            return false;
    }
}

void SyncDir(const QByteArray& dir)
{
    int d = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

// The process umask, read without changing it (umask() is not thread-safe).
mode_t CurrentUmask()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return mode_t(strtoul(line.mid(6).trimmed().constData(), nullptr, 8));
    }
    return 022;
}

// Gives fd every extended attribute of path (ACLs are among them). False when
// one cannot be read or set.
bool CopyXattrs(const QByteArray& path, int fd)
{
    ssize_t n = ::listxattr(path.constData(), nullptr, 0);
    if (n < 0)
        return errno == ENOTSUP || errno == ENODATA;
    if (n == 0)
        return true;
    std::vector<char> names(size_t(n) + 1);
    n = ::listxattr(path.constData(), names.data(), names.size());
    if (n < 0)
        return false;
    for (ssize_t i = 0; i < n;) {
        const char* name = names.data() + i;
        const size_t len = strlen(name);
        i += ssize_t(len) + 1;
        if (len == 0)
            continue;
        ssize_t vn = ::getxattr(path.constData(), name, nullptr, 0);
        if (vn < 0)
            return false;
        std::vector<char> value(size_t(vn) + 1);
        vn = ::getxattr(path.constData(), name, value.data(), value.size());
        if (vn < 0 || ::fsetxattr(fd, name, value.data(), size_t(vn), 0) != 0)
            return false;
    }
    return true;
}

// The backup folder exists, is a folder of this user and nobody else's.
bool PrepareBackupDir(const QByteArray& dir, int& e, QString& why)
{
    QDir().mkpath(QFile::decodeName(DirOf(dir)));
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        e = errno;
        why = SysText(e);
        return false;
    }
    struct stat st;
    if (::lstat(dir.constData(), &st) != 0) {
        e = errno;
        why = SysText(e);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        e = EPERM;
        why = QStringLiteral("not a folder of this user");
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(dir.constData(), 0700) != 0) {
        e = errno;
        why = SysText(e);
        return false;
    }
    return true;
}

struct Record {
    QByteArray target;
    uint64_t dev = 0, ino = 0;
    int64_t size = 0;
    bool done = false;
};

QByteArray FormatRecord(const QByteArray& target, const struct stat& st)
{
    return "scrivlet-inplace-save 1\n" + target.toHex() + '\n' + QByteArray::number(qulonglong(st.st_dev)) + '\n' +
           QByteArray::number(qulonglong(st.st_ino)) + '\n' + QByteArray::number(qlonglong(st.st_size)) + '\n';
}

bool ParseRecord(int fd, Record& r)
{
    std::string text;
    char buf[4096];
    ssize_t got;
    ::lseek(fd, 0, SEEK_SET);
    while ((got = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, size_t(got));
    const QList<QByteArray> lines = QByteArray::fromStdString(text).split('\n');
    if (lines.size() < 5 || lines[0] != "scrivlet-inplace-save 1" || lines[1].isEmpty())
        return false;
    bool ok1, ok2, ok3;
    r.target = QByteArray::fromHex(lines[1]);
    r.dev = lines[2].toULongLong(&ok1);
    r.ino = lines[3].toULongLong(&ok2);
    r.size = lines[4].toLongLong(&ok3);
    r.done = lines.size() > 5 && lines[5] == "done";
    return ok1 && ok2 && ok3;
}

// Writes the backup's bytes over fd's file and cuts it to size.
bool PutBack(int fd, const QByteArray& backup, int64_t size, int& e)
{
    int src = ::open(backup.constData(), O_RDONLY | O_CLOEXEC);
    if (src < 0) {
        e = errno;
        return false;
    }
    struct stat bs;
    if (::fstat(src, &bs) != 0 || bs.st_size != size) {
        e = EIO;
        ::close(src);
        return false;
    }
    bool ok = ::lseek(fd, 0, SEEK_SET) == 0 && CopyFd(src, fd, e);
    ::close(src);
    if (ok && ::ftruncate(fd, size) != 0) {
        e = errno;
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        e = errno;
        ok = false;
    }
    return ok;
}

} // namespace

QString BackupDir()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_backupDir.isEmpty())
            return g_backupDir;
    }
    return paths::UserConfigDir() + QStringLiteral("/backup");
}

void SetBackupDirForTest(const QString& dir)
{
    QMutexLocker lock(&g_mutex);
    g_backupDir = dir;
}

void SetFailAfterBytesForTest(int64_t bytes, int e)
{
    g_failErrno = e;
    g_failAfter = bytes;
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

void SetCrashAfterBytesForTest(int64_t bytes) { g_crashAfter = bytes; }
void SetForceInPlaceForTest(bool on) { g_forceInPlace = on; }

Writer::Writer(const QString& p) : path(p) {}

Writer::~Writer()
{
    if (opened)
        Cancel();
}

bool Writer::Fail(int e, const QString& text)
{
    err = e ? e : EIO;
    errText = text.isEmpty() ? SysText(err) : text;
    return false;
}

bool Writer::Open()
{
    err = 0;
    errText.clear();
    if (opened)
        return true;
    if (path.isEmpty())
        return Fail(ENOENT);
    QByteArray resolved;
    int e = 0;
    if (!Resolve(Enc(path), resolved, e))
        return Fail(e);
    target = QFile::decodeName(resolved);
    written = 0;
    inPlace = false;

    struct stat st;
    existed = ::stat(resolved.constData(), &st) == 0;
    if (!existed && errno != ENOENT)
        return Fail(errno);
    if (existed) {
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR);
        if (!S_ISREG(st.st_mode))
            return Fail(EINVAL, QStringLiteral("Not a regular file"));
        if (::access(resolved.constData(), W_OK) != 0)
            return Fail(errno);
        originalSize = st.st_size;
    }
    bool tryInPlace = existed && (st.st_nlink > 1 || g_forceInPlace);
    if (!tryInPlace) {
        if (OpenTemporary(tryInPlace))
            return opened = true;
        if (!tryInPlace)
            return false;
    }
    err = 0;
    errText.clear();
    if (!OpenInPlace())
        return false;
    return opened = true;
}

bool Writer::OpenTemporary(bool& tryInPlace)
{
    const QByteArray t = Enc(target);
    QByteArray base = BaseOf(t);
    if (base.size() > 200)
        base.truncate(200);
    QByteArray name = DirOf(t) + "/." + base + ".XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        // No new file may be made in the folder: an existing file can still
        // be written in place.
        tryInPlace = existed && (e == EACCES || e == EPERM);
        return Fail(e);
    }
    tempPath = QFile::decodeName(name);
    bool keeps = true;
    if (existed) {
        struct stat st, ts;
        if (::stat(t.constData(), &st) != 0 || ::fstat(fd, &ts) != 0)
            keeps = false;
        // Owner and group first (a change of owner clears set-id bits), then
        // the mode, then extended attributes and ACLs.
        if (keeps && (ts.st_uid != st.st_uid || ts.st_gid != st.st_gid))
            keeps = ::fchown(fd, ts.st_uid == st.st_uid ? uid_t(-1) : st.st_uid,
                             ts.st_gid == st.st_gid ? gid_t(-1) : st.st_gid) == 0;
        if (keeps)
            keeps = ::fchmod(fd, st.st_mode & 07777) == 0;
        if (keeps)
            keeps = CopyXattrs(t, fd);
    } else {
        ::fchmod(fd, 0666 & ~CurrentUmask());
    }
    if (!keeps) {
        // A new file would give the target away or lose part of it.
        ::close(fd);
        fd = -1;
        ::unlink(name.constData());
        tempPath.clear();
        tryInPlace = true;
        return Fail(EPERM);
    }
    return true;
}

bool Writer::OpenInPlace()
{
    inPlace = true;
    const QByteArray t = Enc(target);
    struct stat st, fs;
    if (::stat(t.constData(), &st) != 0)
        return Fail(errno);
    // The file itself, not a link put in its place since.
    fd = ::open(t.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    if (::fstat(fd, &fs) != 0 || fs.st_dev != st.st_dev || fs.st_ino != st.st_ino) {
        ::close(fd);
        fd = -1;
        return Fail(EAGAIN, QStringLiteral("The file changed while it was being saved"));
    }
    originalSize = fs.st_size;

    // A complete, synced copy of the original comes first.
    const QByteArray dir = Enc(BackupDir());
    int e = 0;
    QString why;
    auto failBackup = [&](int code, const QString& reason) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!backupPath.isEmpty())
            ::unlink(Enc(backupPath).constData());
        backupPath.clear();
        return Fail(code, QStringLiteral("Could not keep a copy of the original in %1: %2")
                              .arg(QFile::decodeName(dir), reason));
    };
    if (!PrepareBackupDir(dir, e, why))
        return failBackup(e, why);
    QByteArray stem = dir + "/" + BaseOf(t).left(100) + ".XXXXXX";
    int rec = ::mkostemp(stem.data(), O_CLOEXEC);
    if (rec < 0)
        return failBackup(errno, SysText(errno));
    const QByteArray tmpRecord = stem;  // placeholder that reserves the name
    QByteArray backup = stem + ".orig";
    backupPath = QFile::decodeName(backup);
    int b = ::open(backup.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (b < 0) {
        e = errno;
        ::close(rec);
        ::unlink(tmpRecord.constData());
        backupPath.clear();
        return failBackup(e, SysText(e));
    }
    int src = ::open(t.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = src >= 0;
    if (!ok)
        e = errno;
    if (ok) {
        ok = CopyFd(src, b, e);
        ::close(src);
    }
    if (ok && ::fsync(b) != 0) {
        e = errno;
        ok = false;
    }
    struct stat bs;
    if (ok && (::fstat(b, &bs) != 0 || bs.st_size != originalSize)) {
        e = EAGAIN;
        ok = false;
    }
    ::close(b);
    if (!ok) {
        ::close(rec);
        ::unlink(tmpRecord.constData());
        return failBackup(e, SysText(e));
    }
    // Then the record that names the file, complete before it gets its
    // ".job" name, and locked for as long as this save runs.
    const QByteArray content = FormatRecord(t, fs);
    ok = ::flock(rec, LOCK_EX) == 0 && WriteAll(rec, content.constData(), size_t(content.size()), e) &&
         ::fsync(rec) == 0;
    const QByteArray job = stem + ".job";
    if (ok && ::rename(tmpRecord.constData(), job.constData()) != 0) {
        e = errno;
        ok = false;
    }
    if (!ok) {
        if (!e)
            e = errno;
        ::close(rec);
        ::unlink(tmpRecord.constData());
        return failBackup(e, SysText(e));
    }
    SyncDir(dir);
    recordFd = rec;
    recordPath = QFile::decodeName(job);
    return true;
}

bool Writer::Write(const char* data, size_t n)
{
    if (!opened) {
        if (!err)
            Fail(EBADF);
        return false;
    }
    size_t allowed = n;
    int injected = 0;
    const int64_t crash = g_crashAfter;
    if (crash >= 0 && written + int64_t(n) > crash) {
        int e = 0;
        WriteAll(fd, data, size_t(std::max<int64_t>(0, crash - written)), e);
        ::_exit(86);
    }
    const int64_t limit = g_failAfter;
    if (limit >= 0 && written + int64_t(n) > limit) {
        allowed = size_t(std::max<int64_t>(0, limit - written));
        injected = g_failErrno;
    }
    int e = 0;
    if (!WriteAll(fd, data, allowed, e) || injected) {
        const int code = injected ? injected : e;
        Cancel();
        const QString extra = errText;
        Fail(code);
        if (!extra.isEmpty())
            errText += QStringLiteral("; ") + extra;
        return false;
    }
    written += int64_t(n);
    // The record's time follows the writes: at recovery a file changed
    // later than that (by someone else, after the crash) is left alone.
    if (recordFd >= 0)
        ::futimens(recordFd, nullptr);
    return true;
}

bool Writer::Commit()
{
    if (!opened) {
        if (!err)
            Fail(EBADF);
        return false;
    }
    int e = 0;
    if (!inPlace) {
        if (::fsync(fd) != 0 || ::close(fd) != 0) {
            e = errno;
            fd = -1;
            Cancel();
            return Fail(e);
        }
        fd = -1;
        const QByteArray t = Enc(target);
        if (::rename(Enc(tempPath).constData(), t.constData()) != 0) {
            e = errno;
            Cancel();
            return Fail(e);
        }
        tempPath.clear();
        opened = false;
        SyncDir(DirOf(t));
        return true;
    }
    if (::ftruncate(fd, written) != 0 || ::fsync(fd) != 0) {
        e = errno;
        Cancel();
        const QString extra = errText;
        Fail(e);
        if (!extra.isEmpty())
            errText += QStringLiteral("; ") + extra;
        return false;
    }
    ::close(fd);
    fd = -1;
    // The new text is on disk: the copy is no longer needed.
    static const char kDone[] = "done\n";
    ::lseek(recordFd, 0, SEEK_END);
    WriteAll(recordFd, kDone, sizeof kDone - 1, e);
    DropBackup();
    opened = false;
    return true;
}

void Writer::DropBackup()
{
    if (!recordPath.isEmpty())
        ::unlink(Enc(recordPath).constData());
    if (!backupPath.isEmpty())
        ::unlink(Enc(backupPath).constData());
    if (recordFd >= 0)
        ::close(recordFd);
    recordFd = -1;
    recordPath.clear();
    backupPath.clear();
}

bool Writer::RestoreFromBackup()
{
    int e = 0;
    if (fd < 0) {
        fd = ::open(Enc(target).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            e = errno;
    }
    if (fd >= 0 && PutBack(fd, Enc(backupPath), originalSize, e)) {
        DropBackup();
        return true;
    }
    errText = QStringLiteral("the original could not be put back (%1); it is kept in %2")
                  .arg(SysText(e), backupPath);
    if (recordFd >= 0)
        ::close(recordFd);  // a later start puts it back
    recordFd = -1;
    return false;
}

void Writer::Cancel()
{
    if (!opened)
        return;
    opened = false;
    errText.clear();
    if (!inPlace) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!tempPath.isEmpty())
            ::unlink(Enc(tempPath).constData());
        tempPath.clear();
        return;
    }
    // Even a failed first write may have changed bytes: put the original back.
    RestoreFromBackup();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool WriteFile(const QString& path, const QByteArray& data, QString* error)
{
    Writer w(path);
    if (w.Open() && w.Write(data) && w.Commit())
        return true;
    if (error)
        *error = w.ErrorString();
    return false;
}

int RecoverInterrupted()
{
    const QByteArray dir = Enc(BackupDir());
    QDir d(QFile::decodeName(dir));
    if (!d.exists())
        return 0;
    int restored = 0;
    for (const QString& name : d.entryList({QStringLiteral("*.job")}, QDir::Files | QDir::Hidden)) {
        const QByteArray job = dir + '/' + Enc(name);
        const QByteArray backup = job.left(job.size() - 4) + ".orig";
        int rec = ::open(job.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (rec < 0)
            continue;
        // A save still running (in this or another instance) holds the lock.
        Record r;
        if (::flock(rec, LOCK_EX | LOCK_NB) != 0 || !ParseRecord(rec, r)) {
            ::close(rec);
            continue;
        }
        if (r.done) {
            ::unlink(job.constData());
            ::unlink(backup.constData());
            ::close(rec);
            continue;
        }
        struct stat st, rs;
        int fd = -1;
        // The file the save was writing, not changed since it stopped (a
        // few seconds of slack for the write under way at the time).
        if (::stat(r.target.constData(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_dev) == r.dev &&
            uint64_t(st.st_ino) == r.ino && ::fstat(rec, &rs) == 0 &&
            st.st_mtim.tv_sec <= rs.st_mtim.tv_sec + 5)
            fd = ::open(r.target.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        int e = 0;
        if (fd >= 0) {
            struct stat fs;
            if (::fstat(fd, &fs) == 0 && fs.st_dev == st.st_dev && fs.st_ino == st.st_ino &&
                PutBack(fd, backup, r.size, e)) {
                ::unlink(job.constData());
                ::unlink(backup.constData());
                ++restored;
                std::fprintf(stderr, "scrivlet: an interrupted save of %s was undone; the file is as before it\n",
                             r.target.constData());
            }
            ::close(fd);
        }
        // A file that is gone, was replaced or changed since keeps its copy
        // here.
        ::close(rec);
    }
    return restored;
}

} // namespace safesave
