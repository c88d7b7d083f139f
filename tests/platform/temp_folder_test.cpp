// Private temporary folders: a later start removes those whose owner died,
// and nothing else.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TempFolder.h"

namespace {

void Put(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Makes a folder in a child process that then dies without cleaning up.
QString FolderOfADeadProcess(const QString& extraFile)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return QString();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The folder is never deleted and _exit skips destructors, so the folder and its lock stay
        // as after a kill.
        auto* folder = new TempFolder();   // never destroyed: the process is "killed"
        Put(folder->filePath(QStringLiteral("rc.sh")));
        if (!extraFile.isEmpty())
            Put(folder->filePath(extraFile));
        const QByteArray path = QFile::encodeName(folder->path());
        (void)!::write(pipeFds[1], path.constData(), size_t(path.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char buf[4096];
    // One read takes the whole path; a failed or empty read makes the function return an empty
    // string.
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    return n > 0 ? QFile::decodeName(QByteArray(buf, int(n))) : QString();
}

TEST(TempFolder, StaleFoldersOfThisProgramAreRemovedAndNothingElse)
{
    QTemporaryDir root, victim;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // TMPDIR points into a private root, so the folders made here and the scan stay inside it.
    qputenv("TMPDIR", QFile::encodeName(root.path()));

    const QString dead = FolderOfADeadProcess(QString());
    const QString deadWithOther = FolderOfADeadProcess(QStringLiteral("notes.txt"));
    TempFolder live;
    Put(live.filePath(QStringLiteral("rc.sh")));
    // A link named like one of ours, pointing at a folder with a stale lock.
    Put(victim.filePath(QStringLiteral("rc.sh")));
    // The dead process's lock is copied beside the victim's file so the linked folder looks stale
    // too.
    ASSERT_TRUE(QFile::copy(deadWithOther + "/" + TempFolder::LockName(),
                            victim.filePath(TempFolder::LockName())));
    // The link is named with the application-name prefix, like this program's own folders.
    const QString link = root.filePath(QCoreApplication::applicationName() + "-LnkLnk");
    ASSERT_EQ(::symlink(QFile::encodeName(victim.path()).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_FALSE(dead.isEmpty());
    ASSERT_TRUE(QFile::exists(dead + "/rc.sh"));

    // Only files with the listed names may be removed; the count 1 means only the folder of dead
    // goes.
    EXPECT_EQ(RemoveStaleTempFolders({QStringLiteral("rc.sh"), QStringLiteral(".zshrc")}), 1);
    // Failure messages here describe the wrong outcome that each check would catch.
    EXPECT_FALSE(QFileInfo::exists(dead)) << "a dead process's folder stays";
    EXPECT_TRUE(QFile::exists(deadWithOther + "/notes.txt")) << "a file not ours is removed";
    EXPECT_TRUE(QFile::exists(live.filePath(QStringLiteral("rc.sh")))) << "a live folder is emptied";
    EXPECT_TRUE(QFile::exists(victim.filePath(QStringLiteral("rc.sh")))) << "a link was followed";
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // The environment is restored even when earlier expectations failed, since EXPECT does not
    // leave the test.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

} // namespace
