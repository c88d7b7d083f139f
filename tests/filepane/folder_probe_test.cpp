/*
 * Tests for the folder probe. They parse a mount table and decide whether a path sits on a slow
 * mount, such as the nfs4 and fuse.sshfs entries here. They sort paths into folder, file, missing
 * or unreadable. They also check that the asynchronous probe answers NotResponding after its time
 * limit without blocking the caller. The unreadable check forks and drops to "nobody" when run as
 * root, and the hung-mount check sets static members that it resets at the end.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "filepane/FolderProbe.h"

using namespace filepane;

TEST(FolderProbe, MountTableAndSlowFileSystems)
{
    // "\040" is the octal escape a mount table uses for a space in a path; the last line has too
    // few fields to be a mount.
    const QByteArray table =
        "/dev/sda1 / ext4 rw 0 0\n"
        "server:/export /mnt/net nfs4 rw 0 0\n"
        "/dev/sdb1 /mnt/net/local\\040disk ext4 rw 0 0\n"
        "sshfs#me@host: /home/me/remote fuse.sshfs rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "garbage\n";
    const QVector<MountEntry> mounts = ParseMounts(table);
    // Only the garbage line is dropped, leaving five entries.
    ASSERT_EQ(mounts.size(), 5);
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/net/local disk");
    struct Case { const char* path; bool slow; };
    const Case cases[] = {
        {"/", false},
        {"/mnt/net", true},
        {"/mnt/net/a/b", true},
        {"/mnt/network", false},                 // a prefix of the name is not the mount
        {"/mnt/net/local disk/x", false},        // the longest mount point decides
        {"/home/me/remote/x", true},
        {"/tmp/x", false},
    };
    // Streaming c.path names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(IsOnSlowFilesystem(c.path, mounts), c.slow) << c.path;
}

TEST(FolderProbe, StatesOfPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.path() + "/file");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(CheckFolder(dir.path()), FolderState::Folder);
    EXPECT_EQ(CheckFolder(dir.path() + "/file"), FolderState::NotFolder);
    EXPECT_EQ(CheckFolder(dir.path() + "/missing"), FolderState::Missing);
}

// Root reads every folder, so the check runs as "nobody" in a child process.
TEST(FolderProbe, UnreadableFoldersForAnOrdinaryUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    // Both folders are made before locked is set to 0700; after that, inner can't be reached
    // because locked can't be searched by others.
    ASSERT_TRUE(QDir(dir.path()).mkpath("locked/inner"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("open"));
    const QByteArray locked = QFile::encodeName(dir.path() + "/locked");
    const QByteArray inner = QFile::encodeName(dir.path() + "/locked/inner");
    const QByteArray open = QFile::encodeName(dir.path() + "/open");
    ::chmod(locked.constData(), 0700);

    uid_t uid = getuid();
    gid_t gid = getgid();
    if (uid == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    // Ids are dropped only in the child, so the test process keeps its own.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is set first, because after setresuid gives up root, setresgid would be
        // refused; exit status 10 marks a failed drop.
        if (getuid() == 0 && (setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0))
            _exit(10);
        // Each failed expectation sets its own bit: an exit status of 5 means locked and open were
        // wrong.
        int code = 0;
        if (CheckFolderNative(locked.constData()) != FolderState::Unreadable) code |= 1;
        if (CheckFolderNative(inner.constData()) != FolderState::Unreadable) code |= 2;
        if (CheckFolderNative(open.constData()) != FolderState::Folder) code |= 4;
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A server that never answers: the check gives up after its time limit and
// the interface thread keeps running meanwhile.
TEST(FolderProbe, HungMountIsNotRespondingWithoutBlocking)
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    // forceSlow routes every path through slowCheckHook, which holds the check until release is
    // set; the shared pointer keeps release alive for as long as the hook needs it.
    FolderProbe::forceSlow = true;
    FolderProbe::slowCheckHook = [release](const QString&) {
        while (!release->load())
            usleep(1000);
        return FolderState::Folder;
    };
    FolderProbe probe;
    probe.timeoutMs = 200;
    QVector<FolderState> answers;
    QElapsedTimer timer;
    timer.start();
    probe.Check("/mnt/dead", [&](FolderState s) { answers.append(s); });
    // Check returns at once, and the answer arrives later through the callback.
    EXPECT_LT(timer.elapsed(), 100);
    EXPECT_TRUE(probe.Busy());
    // QTRY runs the event loop, which delivers the callback once the 200 ms limit passes.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 5000);
    EXPECT_EQ(answers[0], FolderState::NotResponding);
    // The late answer is dropped.
    release->store(true);
    // The released hook now finishes, but its Folder answer must not be appended.
    QTest::qWait(50);
    EXPECT_EQ(answers.size(), 1);

    // A newer check replaces an older one: only its answer arrives.
    release->store(false);
    probe.timeoutMs = 5000;
    probe.Check("/mnt/one", [&](FolderState) { answers.append(FolderState::Missing); });
    // This check replaces "/mnt/one" before the release, so the callback that would add Missing
    // never runs.
    probe.Check("/mnt/two", [&](FolderState s) { answers.append(s); });
    release->store(true);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 5000);
    QTest::qWait(50);
    EXPECT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[1], FolderState::Folder);
    // Reset so later tests get the normal probe.
    FolderProbe::forceSlow = false;
    FolderProbe::slowCheckHook = nullptr;
}
