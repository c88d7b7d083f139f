#include <gtest/gtest.h>

#include "platform/SafeSave.h"
#include "as_nobody.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using testutil::AsNobody;
using testutil::Check;

namespace {

QByteArray Enc(const QString& s) { return QFile::encodeName(s); }

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray Get(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

struct stat StatOf(const QString& path)
{
    struct stat st {};
    ::stat(Enc(path).constData(), &st);
    return st;
}

class SafeSaveTest : public ::testing::Test {
protected:
    QTemporaryDir dir, backups;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    void SetUp() override { safesave::SetBackupDirForTest(backups.filePath("store")); }
    void TearDown() override
    {
        safesave::SetBackupDirForTest(QString());
        safesave::SetFailAfterBytesForTest(-1, ENOSPC);
        safesave::SetCrashAfterBytesForTest(-1);
        safesave::SetForceInPlaceForTest(false);
        safesave::SetCrashAtStepForTest(safesave::Step::None);
    }
    // What is left in the folder and the backup store besides the names given.
    QStringList Litter() const
    {
        QStringList all = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& f : QDir(backups.filePath("store")).entryList(QDir::Files | QDir::Hidden))
            all << "store/" + f;
        return all;
    }
};

TEST_F(SafeSaveTest, ReplacesContentAndLeavesNothingBehind)
{
    const QString p = Path("a.txt");
    Put(p, "old old old");
    ::chmod(Enc(p).constData(), 0604);
    const ino_t before = StatOf(p).st_ino;
    QString error;
    ASSERT_TRUE(safesave::WriteFile(p, "new", &error)) << error.toStdString();
    EXPECT_EQ(Get(p), QByteArray("new"));
    EXPECT_EQ(StatOf(p).st_mode & 07777, 0604u);
    EXPECT_NE(StatOf(p).st_ino, before);  // a new file renamed into place
    EXPECT_EQ(Litter(), QStringList{"a.txt"});

    // A new file gets the mode a plain creation would give.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(safesave::WriteFile(Path("fresh.txt"), "x"));
    ::umask(mask);
    EXPECT_EQ(StatOf(Path("fresh.txt")).st_mode & 07777, 0644u);
}

// Item 3: root saving a user's 640 file leaves it the user's, readable by them.
TEST_F(SafeSaveTest, RootSavingAUsersFileKeepsOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to own a file for another user";
    const testutil::Nobody n = testutil::NobodyIds();
    const QString p = Path("users.txt");
    Put(p, "the user's text");
    ASSERT_EQ(::chown(Enc(p).constData(), n.uid, n.gid), 0);
    ASSERT_EQ(::chmod(Enc(p).constData(), 0640), 0);
    ::chmod(Enc(dir.path()).constData(), 0755);
    ASSERT_TRUE(safesave::WriteFile(p, "root edited it"));
    const struct stat st = StatOf(p);
    EXPECT_EQ(st.st_uid, n.uid);
    EXPECT_EQ(st.st_gid, n.gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(AsNobody([&] { return Check(Get(p) == "root edited it", "the owner cannot read the file"); }));
}

// Item 3: a group member saving another user's 664 file does not take it over.
TEST_F(SafeSaveTest, GroupMemberSavingKeepsTheOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up a file of another user";
    const testutil::Nobody n = testutil::NobodyIds();
    const QString p = Path("shared.txt");
    Put(p, "team text");
    ASSERT_EQ(::chown(Enc(p).constData(), 0, n.gid), 0);  // root's, nobody's group
    ASSERT_EQ(::chmod(Enc(p).constData(), 0664), 0);
    ::chmod(Enc(dir.path()).constData(), 0777);  // the member may create files here
    const QString store = dir.filePath("nobody-store");
    EXPECT_TRUE(AsNobody([&] {
        safesave::SetBackupDirForTest(store);
        QString error;
        if (!safesave::WriteFile(p, "member's edit", &error))
            return Check(false, "save failed: " + error.toStdString());
        return Check(true, "");
    }));
    const struct stat st = StatOf(p);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, n.gid);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(Get(p), QByteArray("member's edit"));
    EXPECT_TRUE(QDir(store).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Item 3: a file with two names has the same new content under both.
TEST_F(SafeSaveTest, HardLinksKeepOneContent)
{
    const QString a = Path("one.txt"), b = Path("two.txt");
    Put(a, "shared old content");
    ASSERT_EQ(::link(Enc(a).constData(), Enc(b).constData()), 0);
    safesave::Writer w(b);
    ASSERT_TRUE(w.Open()) << w.ErrorString().toStdString();
    EXPECT_TRUE(w.InPlace());
    ASSERT_TRUE(w.Write(QByteArray("new")));
    ASSERT_TRUE(w.Commit()) << w.ErrorString().toStdString();
    EXPECT_EQ(Get(a), QByteArray("new"));
    EXPECT_EQ(Get(b), QByteArray("new"));
    EXPECT_EQ(StatOf(a).st_ino, StatOf(b).st_ino);
    EXPECT_EQ(Litter(), QStringList({"one.txt", "two.txt"}));
}

// Item 3: extended attributes (and with them ACLs) stay on the file.
TEST_F(SafeSaveTest, ExtendedAttributesAreKept)
{
    const QString p = Path("x.txt");
    Put(p, "old");
    if (::setxattr(Enc(p).constData(), "user.scrivlet", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user extended attributes on this filesystem";
    ASSERT_TRUE(safesave::WriteFile(p, "new"));
    char value[16] = {};
    ASSERT_EQ(::getxattr(Enc(p).constData(), "user.scrivlet", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
}

// Item 2: an in-place write that fails part-way (a full disk) puts the
// original back and says why.
TEST_F(SafeSaveTest, FailedInPlaceWriteRestoresTheOriginal)
{
    const QString p = Path("doc.txt");
    const QByteArray original(100000, 'o');
    Put(p, original);
    safesave::SetForceInPlaceForTest(true);
    safesave::SetFailAfterBytesForTest(150000, ENOSPC);
    safesave::Writer w(p);
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.InPlace());
    bool ok = true;
    for (int i = 0; ok && i < 4; ++i)
        ok = w.Write(QByteArray(60000, 'n'));
    EXPECT_FALSE(ok);
    EXPECT_EQ(w.Error(), ENOSPC);
    EXPECT_EQ(w.ErrorString(), QString::fromLocal8Bit(strerror(ENOSPC)));
    EXPECT_EQ(Get(p), original);
    EXPECT_EQ(Litter(), QStringList{"doc.txt"});

    // A cancelled write is undone as well; a shorter new text cuts the file.
    {
        safesave::SetFailAfterBytesForTest(-1, ENOSPC);
        safesave::Writer c(p);
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.Write(QByteArray("partial")));
        c.Cancel();
    }
    EXPECT_EQ(Get(p), original);
    ASSERT_TRUE(safesave::WriteFile(p, "short"));
    EXPECT_EQ(Get(p), QByteArray("short"));
    EXPECT_EQ(Litter(), QStringList{"doc.txt"});
}

// Item 2: no backup place, no in-place write: the file stays whole.
TEST_F(SafeSaveTest, InPlaceWriteWithoutBackupIsRefused)
{
    const QString p = Path("doc.txt");
    Put(p, "original");
    Put(Path("blocker"), "");
    safesave::SetBackupDirForTest(Path("blocker") + "/store");
    safesave::SetForceInPlaceForTest(true);
    QString error;
    EXPECT_FALSE(safesave::WriteFile(p, "new", &error));
    EXPECT_TRUE(error.contains("copy of the original")) << error.toStdString();
    EXPECT_EQ(Get(p), QByteArray("original"));
}

// A kill at any moment of a save leaves the old or the new complete file,
// and the next start removes everything the save had made besides it. A
// save that had written all of its content is not undone.
TEST_F(SafeSaveTest, KilledSaveLeavesAWholeFileAndNoLitter)
{
    const QString p = Path("doc.txt");
    const QByteArray original(300000, 'o');
    const QByteArray replacement(250000, 'n');
    using safesave::Step;
    const struct {
        const char* name;
        bool inPlace;
        int64_t crashAfterBytes;
        Step step;
        bool expectNew;
        int restored;
    } cases[] = {
        {"temporary, mid-write", false, 100000, Step::None, false, 0},
        {"temporary, after the rename", false, -1, Step::Renamed, true, 0},
        {"in place, copying the original", true, -1, Step::BackupCopied, false, 0},
        {"in place, mid-write", true, 100000, Step::None, false, 1},
        {"in place, all written, not cut to length", true, -1, Step::DataWritten, false, 1},
        {"in place, written and synced", true, -1, Step::DataSynced, true, 0},
    };
    for (const auto& c : cases) {
        Put(p, original);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            safesave::SetForceInPlaceForTest(c.inPlace);
            safesave::SetCrashAfterBytesForTest(c.crashAfterBytes);
            safesave::SetCrashAtStepForTest(c.step);
            safesave::Writer w(p);
            if (w.Open())
                for (int i = 0; i < 5; ++i)
                    w.Write(replacement.mid(i * 50000, 50000));
            w.Commit();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 86) << c.name;
        EXPECT_EQ(safesave::RecoverInterrupted(), c.restored) << c.name;
        EXPECT_TRUE(Get(p) == (c.expectNew ? replacement : original)) << c.name;
        EXPECT_EQ(Litter(), QStringList{"doc.txt"}) << c.name;
    }
}

// A save running in another process is not "recovered" under its feet.
// Files that merely look like ours (no record names them) stay too.
TEST_F(SafeSaveTest, RecoveryLeavesRunningSavesAlone)
{
    const QString p = Path("doc.txt");
    const QString lookalike = Path(".doc.txt.scrivlet-AbCdEf");
    for (bool inPlace : {false, true}) {
        Put(p, "original");
        Put(lookalike, "someone else's");
        safesave::SetForceInPlaceForTest(inPlace);
        safesave::Writer w(p);
        ASSERT_TRUE(w.Open());
        ASSERT_TRUE(w.Write(QByteArray("new text")));
        const QStringList during = Litter();
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(safesave::RecoverInterrupted() == 0 && Litter() == during ? 0 : 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << inPlace;
        ASSERT_TRUE(w.Commit());
        EXPECT_EQ(Get(p), QByteArray("new text"));
        EXPECT_EQ(Litter(), (QStringList{".doc.txt.scrivlet-AbCdEf", "doc.txt"})) << inPlace;
        QFile::remove(lookalike);
    }
}

TEST_F(SafeSaveTest, LinksAreFollowedAndOddTargetsRefused)
{
    const QString target = Path("target.txt"), link = Path("link.txt");
    Put(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(safesave::WriteFile(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Get(target), QByteArray("through the link"));

    ASSERT_EQ(::mkfifo(Enc(Path("fifo")).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(safesave::WriteFile(Path("fifo"), "x", &error));
    EXPECT_EQ(error, QString("Not a regular file"));
    EXPECT_FALSE(safesave::WriteFile(dir.path(), "x", &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(strerror(EISDIR)));
    EXPECT_FALSE(safesave::WriteFile(Path("missing/x.txt"), "x", &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(strerror(ENOENT)));
}

// Item 2 and 13: where the folder takes no new file, the file is written in
// place; where neither may be written, the reason is the system's.
TEST_F(SafeSaveTest, LockedFolderAndFileAsUnprivilegedUser)
{
    const QString folder = Path("ro"), file = Path("ro/doc.txt"), locked = Path("ro/locked.txt");
    QDir(dir.path()).mkdir("ro");
    Put(file, "original text");
    Put(locked, "locked");
    const QString store = dir.filePath("store");
    QDir(dir.path()).mkdir("store");
    testutil::GiveToNobody(dir.path());
    ::chmod(Enc(dir.path()).constData(), 0755);
    ::chmod(Enc(locked).constData(), 0444);
    ::chmod(Enc(folder).constData(), 0555);
    ::chmod(Enc(store).constData(), 0700);
    EXPECT_TRUE(AsNobody([&] {
        safesave::SetBackupDirForTest(store);
        QString error;
        if (safesave::WriteFile(locked, "x", &error))
            return Check(false, "wrote a read-only file");
        if (error != QString::fromLocal8Bit(strerror(EACCES)))
            return Check(false, "reason: " + error.toStdString());
        safesave::Writer w(file);
        if (!w.Open())
            return Check(false, "open: " + w.ErrorString().toStdString());
        if (!w.InPlace())
            return Check(false, "not in place");
        safesave::SetFailAfterBytesForTest(3, ENOSPC);
        if (w.Write(QByteArray("a longer new text")))
            return Check(false, "write past the limit");
        if (Get(file) != "original text")
            return Check(false, "original lost: " + Get(file).toStdString());
        safesave::SetFailAfterBytesForTest(-1, ENOSPC);
        if (!safesave::WriteFile(file, "new", &error))
            return Check(false, "save: " + error.toStdString());
        return Check(Get(file) == "new", "content " + Get(file).toStdString());
    }));
    ::chmod(Enc(folder).constData(), 0755);
}

// Item 4: with SIGXFSZ ignored, a file-size limit makes the write fail with
// EFBIG instead of killing the program.
TEST_F(SafeSaveTest, FileSizeLimitIsAnErrorNotADeath)
{
    const QString p = Path("big.txt");
    Put(p, "original");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        safesave::IgnoreFileSizeSignal();
        struct rlimit lim = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        safesave::Writer w(p);
        const bool failed = w.Open() && !w.Write(QByteArray(10000, 'x'));
        ::_exit(failed && w.Error() == EFBIG ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Get(p), QByteArray("original"));
}

} // namespace

// A file changed by someone else after the crash is not overwritten by the
// recovery; its copy stays in the store.
TEST_F(SafeSaveTest, RecoveryLeavesFilesChangedSinceAlone)
{
    const QString p = Path("doc.txt");
    Put(p, QByteArray(100000, 'o'));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        safesave::SetForceInPlaceForTest(true);
        safesave::SetCrashAfterBytesForTest(50000);
        safesave::Writer w(p);
        if (w.Open())
            w.Write(QByteArray(100000, 'n'));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 86);
    // The user repairs the file by hand a while later.
    Put(p, "repaired by hand");
    struct timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Enc(p).constData(), later, 0), 0);
    EXPECT_EQ(safesave::RecoverInterrupted(), 0);
    EXPECT_EQ(Get(p), QByteArray("repaired by hand"));
    EXPECT_EQ(QDir(backups.filePath("store")).entryList(QDir::Files).size(), 2);
}
