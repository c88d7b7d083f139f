#include "platform/SafeSave.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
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
std::atomic<int> g_crashAt{0};

// A copy that could not be put back is kept this long for the user.
constexpr time_t kKeepUnrestoredSeconds = 7 * 24 * 3600;

void CrashPoint(Step step)
{
    if (g_crashAt.load() == int(step))
        ::_exit(86);
}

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
bool PrepareBackupDir(const QByteArray& dir, int& e, QString& why, bool& notOwn)
{
    notOwn = false;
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
        notOwn = true;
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
    // The new content was completely written: its size and SHA-256.
    int64_t newSize = -1;
    QByteArray newDigest;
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
    for (int i = 5; i < lines.size(); ++i) {
        if (lines[i] == "done")
            r.done = true;
        const QList<QByteArray> w = lines[i].split(' ');
        if (w.size() == 3 && w[0] == "written") {
            bool ok = false;
            r.newSize = w[1].toLongLong(&ok);
            r.newDigest = QByteArray::fromHex(w[2]);
            if (!ok || r.newDigest.size() != 32)
                r.newSize = -1;
        }
    }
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

// SHA-256 of an open file's whole content; empty when it cannot be read.
QByteArray DigestOf(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buf(1 << 20);
    off_t at = 0;
    for (;;) {
        const ssize_t r = ::pread(fd, buf.data(), buf.size(), at);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return QByteArray();
        }
        if (r == 0)
            return hash.result();
        hash.addData(QByteArrayView(buf.data(), r));
        at += r;
    }
}

// Creates "<dir>/<base>.save-XXXXXX<suffix>" and locks it for as long as the
// save runs; -1 when it cannot be made. The lock is taken before anything
// else is done with the name, and the name is checked to still be the
// locked file (a start-up cleaning could have removed it in between).
int MakeLockedRecord(const QByteArray& dir, const QByteArray& base, const char* suffix, QByteArray& name)
{
    name = dir + "/" + base.left(100) + ".save-XXXXXX" + suffix;
    const int fd = ::mkostemps(name.data(), int(strlen(suffix)), O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat a, b;
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &a) != 0 || ::stat(name.constData(), &b) != 0 ||
        a.st_ino != b.st_ino || a.st_dev != b.st_dev) {
        const int e = errno;
        ::close(fd);
        errno = e ? e : EAGAIN;
        return -1;
    }
    return fd;
}

QByteArray RandomTag()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray tag(6, 'x');
    for (char& c : tag)
        c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return tag;
}

bool IsTemporaryName(const QByteArray& base)
{
    static const QRegularExpression re(QStringLiteral("^\\..*\\.scrivlet-[A-Za-z0-9]{6}$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re.match(QString::fromLatin1(base)).hasMatch();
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
void SetCrashAtStepForTest(Step step) { g_crashAt = int(step); }

Writer::Writer(const QString& p) : path(p) {}

Writer::~Writer()
{
    if (opened)
        Cancel();
    DropTempRecord();
}

bool Writer::Fail(int e, const QString& text, Failure kind, const QString& where)
{
    err = e ? e : EIO;
    errText = text.isEmpty() ? SysText(err) : text;
    reason = kind;
    folder = where;
    return false;
}

void Writer::ClearFailure()
{
    err = 0;
    errText.clear();
    reason = Failure::None;
    folder.clear();
    putBackErr = 0;
    keptCopy.clear();
}

bool Writer::Open()
{
    ClearFailure();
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
            return Fail(EINVAL, QStringLiteral("Not a regular file"), Failure::NotRegularFile);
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
    ClearFailure();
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
    // The temporary's name is recorded (in a record locked while the save
    // runs) before the file is made, so that a kill at any moment leaves
    // nothing a later start does not know to remove.
    const QByteArray store = Enc(BackupDir());
    int prepErr = 0;
    QString prepWhy;
    bool prepNotOwn = false;
    QByteArray recordName;
    if (PrepareBackupDir(store, prepErr, prepWhy, prepNotOwn))
        tempRecordFd = MakeLockedRecord(store, BaseOf(t), ".tmp", recordName);
    if (tempRecordFd >= 0)
        tempRecordPath = QFile::decodeName(recordName);
    QByteArray name;
    fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = DirOf(t) + "/." + base + ".scrivlet-" + RandomTag();
        if (tempRecordFd >= 0) {
            const QByteArray content = "scrivlet-temporary-save 1\n" + name.toHex() + '\n';
            int e = 0;
            if (::ftruncate(tempRecordFd, 0) != 0 || ::lseek(tempRecordFd, 0, SEEK_SET) != 0 ||
                !WriteAll(tempRecordFd, content.constData(), size_t(content.size()), e))
                DropTempRecord();
        }
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int e = errno;
        DropTempRecord();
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
        DropTempRecord();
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
        return Fail(EAGAIN, QStringLiteral("The file changed while it was being saved"), Failure::ChangedWhileSaving);
    }
    originalSize = fs.st_size;

    // A complete, synced copy of the original comes first.
    const QByteArray dir = Enc(BackupDir());
    int e = 0;
    QString why;
    bool notOwn = false;
    auto failBackup = [&](int code, const QString& reason) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!backupPath.isEmpty())
            ::unlink(Enc(backupPath).constData());
        backupPath.clear();
        return Fail(code,
                    QStringLiteral("Could not keep a copy of the original in %1: %2").arg(QFile::decodeName(dir), reason),
                    notOwn ? Failure::BackupFolderNotOwn : Failure::BackupNotKept, QFile::decodeName(dir));
    };
    if (!PrepareBackupDir(dir, e, why, notOwn))
        return failBackup(e, why);
    // The record is locked from the moment it exists: a start-up cleaning
    // in another instance leaves a running save's files alone.
    QByteArray stem;
    int rec = MakeLockedRecord(dir, BaseOf(t), "", stem);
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
    CrashPoint(Step::BackupCopied);
    ok = WriteAll(rec, content.constData(), size_t(content.size()), e) && ::fsync(rec) == 0;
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
    digest = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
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
    if (digest)
        digest->addData(QByteArrayView(data, qsizetype(n)));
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
        CrashPoint(Step::Renamed);
        SyncDir(DirOf(t));
        DropTempRecord();
        return true;
    }
    // The new content's size and digest are recorded before the file is cut
    // to length: a kill from here on is recognised at the next start as a
    // save that finished, and is not undone.
    CrashPoint(Step::DataWritten);
    if (digest && recordFd >= 0) {
        const QByteArray line = "written " + QByteArray::number(qlonglong(written)) + ' ' +
                                digest->result().toHex() + '\n';
        ::lseek(recordFd, 0, SEEK_END);
        if (WriteAll(recordFd, line.constData(), size_t(line.size()), e))
            ::fsync(recordFd);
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
    CrashPoint(Step::DataSynced);
    // The new text is on disk: the copy is no longer needed.
    static const char kDone[] = "done\n";
    ::lseek(recordFd, 0, SEEK_END);
    WriteAll(recordFd, kDone, sizeof kDone - 1, e);
    DropBackup();
    opened = false;
    return true;
}

void Writer::DropTempRecord()
{
    if (!tempRecordPath.isEmpty())
        ::unlink(Enc(tempRecordPath).constData());
    if (tempRecordFd >= 0)
        ::close(tempRecordFd);
    tempRecordFd = -1;
    tempRecordPath.clear();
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
    putBackErr = e ? e : EIO;
    keptCopy = backupPath;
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
    putBackErr = 0;
    keptCopy.clear();
    if (!inPlace) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!tempPath.isEmpty())
            ::unlink(Enc(tempPath).constData());
        tempPath.clear();
        DropTempRecord();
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

namespace {

// What a start finds in the backup folder, by stem ("<name>.save-XXXXXX").
struct Leftovers {
    bool stem = false, job = false, orig = false, tmp = false;
};

// Opens a record of a save that no longer runs, locked; -1 when it is not
// a regular file or a running save holds it.
int OpenStaleRecord(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray ReadSmall(int fd)
{
    QByteArray text;
    char buf[4096];
    ssize_t got;
    while (text.size() < 65536 && (got = ::pread(fd, buf, sizeof buf, text.size())) > 0)
        text.append(buf, int(got));
    return text;
}

bool Exists(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// A temporary file beside a target, left by a killed save: removed when it
// is still a regular file of this user with one of our names.
void RemoveStaleTemporary(const QByteArray& record)
{
    const int fd = OpenStaleRecord(record);
    if (fd < 0)
        return;
    const QList<QByteArray> lines = ReadSmall(fd).split('\n');
    if (lines.size() >= 2 && lines[0] == "scrivlet-temporary-save 1") {
        const QByteArray temp = QByteArray::fromHex(lines[1]);
        struct stat st;
        if (!temp.isEmpty() && IsTemporaryName(BaseOf(temp)) && ::lstat(temp.constData(), &st) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(temp.constData());
    }
    ::unlink(record.constData());
    ::close(fd);
}

// The record of an in-place write: puts the original back when the write
// did not finish; returns true when it did so.
bool FinishInPlaceRecord(const QByteArray& job, const QByteArray& backup)
{
    const int rec = OpenStaleRecord(job);
    if (rec < 0)
        return false;
    Record r;
    if (!ParseRecord(rec, r)) {
        ::close(rec);
        return false;
    }
    auto drop = [&] {
        ::unlink(job.constData());
        ::unlink(backup.constData());
    };
    struct stat st, rs;
    const bool same = ::stat(r.target.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
                      uint64_t(st.st_dev) == r.dev && uint64_t(st.st_ino) == r.ino;
    bool restored = false;
    int fd = -1;
    if (r.done || !Exists(backup)) {
        drop();
    } else if (same && r.newSize >= 0 && st.st_size == r.newSize &&
               (fd = ::open(r.target.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)) >= 0 &&
               DigestOf(fd) == r.newDigest) {
        // The new content was written completely before the kill: the save
        // finished, only its clean-up did not.
        drop();
    } else {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        // The file the save was writing, not changed since it stopped (a
        // few seconds of slack for the write under way at the time).
        if (same && ::fstat(rec, &rs) == 0 && st.st_mtim.tv_sec <= rs.st_mtim.tv_sec + 5)
            fd = ::open(r.target.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        int e = 0;
        struct stat fs;
        if (fd >= 0 && ::fstat(fd, &fs) == 0 && fs.st_dev == st.st_dev && fs.st_ino == st.st_ino &&
            PutBack(fd, backup, r.size, e)) {
            drop();
            restored = true;
            std::fprintf(stderr, "scrivlet: an interrupted save of %s was undone; the file is as before it\n",
                         r.target.constData());
        } else if (::fstat(rec, &rs) == 0 && rs.st_mtim.tv_sec + kKeepUnrestoredSeconds < ::time(nullptr)) {
            // The file is gone or was changed since; its original was kept
            // for a week and is not wanted back any more.
            drop();
        }
    }
    if (fd >= 0)
        ::close(fd);
    ::close(rec);
    return restored;
}

} // namespace

int RecoverInterrupted()
{
    const QByteArray dir = Enc(BackupDir());
    // Only the user's own real folder (not a link put in its place).
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    struct stat ds;
    if (::fstat(dirFd, &ds) != 0 || ds.st_uid != ::geteuid()) {
        ::close(dirFd);
        return 0;
    }
    static const QRegularExpression pattern(QStringLiteral("^(.*\\.save-[A-Za-z0-9]{6})(\\.job|\\.orig|\\.tmp)?$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QMap<QByteArray, Leftovers> found;
    DIR* listing = ::fdopendir(dirFd);
    if (!listing) {
        ::close(dirFd);
        return 0;
    }
    while (dirent* entry = ::readdir(listing)) {
        struct stat st;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(entry->d_name));
        if (!m.hasMatch())
            continue;
        Leftovers& l = found[m.captured(1).toLatin1()];
        const QString kind = m.captured(2);
        (kind == QLatin1String(".job") ? l.job : kind == QLatin1String(".orig") ? l.orig
                                      : kind == QLatin1String(".tmp") ? l.tmp : l.stem) = true;
    }
    ::closedir(listing);

    int restored = 0;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const QByteArray stem = dir + '/' + it.key();
        const Leftovers& l = it.value();
        if (l.tmp)
            RemoveStaleTemporary(stem + ".tmp");
        if (l.job) {
            if (FinishInPlaceRecord(stem + ".job", stem + ".orig"))
                ++restored;
            continue;
        }
        if (l.stem) {
            // Killed while the copy of the original was being made: the file
            // itself was not touched yet.
            const int fd = OpenStaleRecord(stem);
            if (fd >= 0) {
                if (!Exists(stem + ".job")) {
                    ::unlink((stem + ".orig").constData());
                    ::unlink(stem.constData());
                }
                ::close(fd);
            }
            continue;
        }
        // A copy whose record is gone (the save finished and was killed
        // while cleaning up). A running save always has its stem or its
        // record beside the copy.
        if (l.orig && !Exists(stem) && !Exists(stem + ".job"))
            ::unlink((stem + ".orig").constData());
    }
    return restored;
}

} // namespace safesave
