/*
 * Gives each private temporary folder a lock held by the process that made it, and on a later
 * start sweeps up the folders whose lock is free. The TempFolder constructor takes the lock right
 * after QTemporaryDir has made the folder. RemoveStaleTempFolders lists the root through one
 * directory descriptor and keeps the names that match the application pattern and are real folders
 * of the effective user. It then reopens each one without following links before testing its lock.
 * Only the named files and the lock are deleted, so a folder holding anything else survives.
 */
#include "platform/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString AppName()
{
    const QString name = QCoreApplication::applicationName();
    // An empty application name falls back to a fixed prefix, so the folder pattern never starts
    // with a bare dash.
    return name.isEmpty() ? QStringLiteral("qt_temp") : name;
}

constexpr time_t kLocklessAgeSeconds = 24 * 3600;

} // namespace

TempFolder::TempFolder()
{
    if (!dir.isValid())
        return;
    lock = std::make_unique<QLockFile>(dir.filePath(LockName()));
    // With a stale time of 0, only a dead owner process makes the lock stale, never its age.
    lock->setStaleLockTime(0);
    lock->tryLock(0);
}

int RemoveStaleTempFolders(const QStringList& ownFiles, const QString& rootPath)
{
    const QString root = rootPath.isEmpty() ? QDir::tempPath() : rootPath;
    const QRegularExpression pattern(
        QStringLiteral("^%1-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(AppName())));
    const int rootFd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return 0;
    QStringList candidates;
    // The descriptor is duplicated because closedir closes the one it wraps, and rootFd is still
    // needed for the second pass.
    if (DIR* listing = ::fdopendir(::dup(rootFd))) {
        while (dirent* e = ::readdir(listing)) {
            const QString name = QFile::decodeName(e->d_name);
            struct stat st;
            // Real folders of this user only: a link is never followed.
            if (pattern.match(name).hasMatch() && ::fstatat(rootFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
                candidates << name;
        }
        ::closedir(listing);
    }
    int removed = 0;
    for (const QString& name : candidates) {
        const QByteArray encoded = QFile::encodeName(name);
        // A name swapped for a link since the listing fails to open here and is skipped.
        const int fd = ::openat(rootFd, encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        const QString folder = root + QLatin1Char('/') + name;
        bool stale = false;
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) {
            struct stat ls;
            const QByteArray lockName = QFile::encodeName(TempFolder::LockName());
            if (::fstatat(fd, lockName.constData(), &ls, AT_SYMLINK_NOFOLLOW) == 0) {
                QLockFile other(folder + QLatin1Char('/') + TempFolder::LockName());
                other.setStaleLockTime(0);
                // This succeeds only when the owning process is gone; a lock that is not a regular
                // file keeps the folder.
                stale = S_ISREG(ls.st_mode) && other.tryLock(0);
                if (stale)
                    other.unlock();   // removes the lock file
            } else {
                // Example: a folder last modified 25 hours ago gives mtime + 86400 < now, so it is
                // stale.
                stale = st.st_mtime + kLocklessAgeSeconds < ::time(nullptr);
            }
        }
        if (stale) {
            for (const QString& file : ownFiles) {
                const QByteArray f = QFile::encodeName(file);
                struct stat fs;
                // Names containing '/' are skipped, so each unlink stays inside this folder.
                if (!file.contains(QLatin1Char('/')) && ::fstatat(fd, f.constData(), &fs, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(fs.st_mode))
                    ::unlinkat(fd, f.constData(), 0);
            }
            // This fails on a folder that is not empty, so only folders that are really gone are
            // counted.
            if (::unlinkat(rootFd, encoded.constData(), AT_REMOVEDIR) == 0)
                ++removed;
        }
        ::close(fd);
    }
    ::close(rootFd);
    return removed;
}
