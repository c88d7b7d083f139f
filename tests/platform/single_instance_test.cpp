/*
 * Tests for the one-running-copy mechanism over a local socket. A first start calls Listen on a
 * socket path and emits handOver with the directory, the arguments and a flag telling whether any
 * arguments came. A later start calls TryHandOver, which sends an encoded message and returns true
 * only when the listener accepts it; false means the caller should run as its own instance. The
 * listener is served by the event loop of the thread that made it, so each hand-over runs on a
 * worker thread while the test thread pumps events. Other tests cover stale socket files, foreign
 * or piecemeal data, other users' sockets and default socket folders.
 */
#include <gtest/gtest.h>

#include "platform/SingleInstance.h"
#include "as_nobody.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <future>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs the second start's blocking hand-over on another thread while this
// thread's event loop serves the running instance.
bool HandOverFromThread(const QString& name, const QString& dir, const QStringList& args,
                        int timeoutMs = 5000)
{
    // std::launch::async forces a real thread, and the second instance is made inside it so that
    // it lives and is used only there.
    auto result = std::async(std::launch::async, [=] {
        SingleInstance second(name);
        return second.TryHandOver(dir, args, timeoutMs);
    });
    // Pumping events, rather than only waiting on the future, lets the listener in this thread
    // accept and answer; a bare get() would leave the hand-over waiting on a loop that never runs
    // until its timeout.
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
}

// Each test gets its own socket path in a fresh temporary folder, so no test meets another test's
// listener.
class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString name() const { return dir.filePath("s.sock"); }
};

TEST_F(SingleInstanceTest, HandsOverDirectoryAndArguments)
{
    // The listener must exist before any spy or hand-over, since TryHandOver finds no instance
    // otherwise.
    SingleInstance running(name());
    ASSERT_TRUE(running.Listen());
    QSignalSpy spy(&running, &SingleInstance::handOver);

    // A space, a comma and non-ASCII UTF-8 bytes show that the arguments come through unchanged.
    const QStringList args{"-line:4,3", "a b.txt", "\xC3\xBCnic\xC3\xB6" "de.txt"};
    EXPECT_TRUE(HandOverFromThread(name(), "/home/u/other dir", args));
    // The signal may already have fired during the pumping in HandOverFromThread, so the count is
    // checked before waiting.
    ASSERT_TRUE(spy.count() == 1 || spy.wait(2000));
    QList<QVariant> call = spy.takeFirst();
    EXPECT_EQ(call[0].toString(), "/home/u/other dir");
    EXPECT_EQ(call[1].toStringList(), args);
    // The flag is true here because arguments were sent.
    EXPECT_TRUE(call[2].toBool());

    // Without arguments: an empty message that only activates.
    EXPECT_TRUE(HandOverFromThread(name(), "/ignored", {}));
    ASSERT_TRUE(spy.count() == 1 || spy.wait(2000));
    call = spy.takeFirst();
    // With no arguments the flag is false, so the receiver can simply bring itself forward.
    EXPECT_TRUE(call[1].toStringList().isEmpty());
    EXPECT_FALSE(call[2].toBool());
}

TEST_F(SingleInstanceTest, NoRunningInstanceMeansStartNormally)
{
    // Nothing listens at this fresh path, so the second start gives up within its 500 ms and
    // returns false.
    SingleInstance second(name());
    EXPECT_FALSE(second.TryHandOver("/x", {"a"}, 500));
}

TEST_F(SingleInstanceTest, StaleSocketDoesNotBlockTheNextStart)
{
    // What a crashed instance leaves: a socket file nobody listens on.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zero-initialising addr leaves sun_path ending in a zero byte, which the size check below
    // keeps room for.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    QByteArray path = QFile::encodeName(name());
    ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path));
    memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // bind creates the socket file on disk; closing without listen leaves a file whose connections
    // are refused, as after a crash.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(name()));

    SingleInstance second(name());
    // A refused connection counts as no running instance.
    EXPECT_FALSE(second.TryHandOver("/x", {"a"}, 500));
    // Listen succeeds even though the socket file already exists, which means it replaces the
    // stale file.
    ASSERT_TRUE(second.Listen());
    QSignalSpy spy(&second, &SingleInstance::handOver);
    // The new listener really receives hand-overs at that path.
    EXPECT_TRUE(HandOverFromThread(name(), "/d", {"f"}));
    EXPECT_TRUE(spy.count() == 1 || spy.wait(2000));
}

TEST_F(SingleInstanceTest, LiveInstanceIsNotTakenOver)
{
    SingleInstance first(name());
    ASSERT_TRUE(first.Listen());
    SingleInstance second(name());
    // A second Listen at a path with a live listener fails, and the first keeps listening.
    EXPECT_FALSE(second.Listen());
    EXPECT_TRUE(first.IsListening());
}

TEST_F(SingleInstanceTest, ForeignDataIsRejected)
{
    SingleInstance running(name());
    ASSERT_TRUE(running.Listen());
    QSignalSpy spy(&running, &SingleInstance::handOver);
    auto sent = std::async(std::launch::async, [n = name()] {
        QLocalSocket s;
        s.connectToServer(n);
        if (!s.waitForConnected(2000))
            return false;
        // Bytes that are not an encoded hand-over message.
        s.write("GET / HTTP/1.0\r\n\r\n");
        s.waitForBytesWritten(2000);
        // The server drops us without an answer.
        s.waitForDisconnected(2000);
        // After the server closes, no bytes at all means it sent no reply.
        return s.bytesAvailable() == 0;
    });
    while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(sent.get());
    // Rejected data produces no handOver.
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(SingleInstanceTest, MessageArrivingInPiecesIsAssembled)
{
    SingleInstance running(name());
    ASSERT_TRUE(running.Listen());
    QSignalSpy spy(&running, &SingleInstance::handOver);
    // EncodeMessage gives exactly the bytes TryHandOver would send, so this client stands in for a
    // second start.
    const QByteArray msg = SingleInstance::EncodeMessage("/dir", {"one.txt", "two.txt"});
    auto acked = std::async(std::launch::async, [n = name(), msg] {
        QLocalSocket s;
        s.connectToServer(n);
        if (!s.waitForConnected(2000))
            return false;
        // Three bytes at a time with short pauses make the message arrive over several reads,
        // which the listener must collect before decoding.
        for (int i = 0; i < msg.size(); i += 3) {
            s.write(msg.mid(i, 3));
            s.waitForBytesWritten(2000);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The listener's acknowledgement is the single byte A, sent only after the whole message
        // has been read.
        return s.waitForReadyRead(2000) && s.read(1) == "A";
    });
    while (acked.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(acked.get());
    ASSERT_TRUE(spy.count() == 1 || spy.wait(2000));
    EXPECT_EQ(spy[0][0].toString(), "/dir");
    EXPECT_EQ(spy[0][1].toStringList(), QStringList({"one.txt", "two.txt"}));
}

TEST(SingleInstanceMessage, BodyRoundTrip)
{
    QString dir;
    QStringList args;
    QByteArray msg = SingleInstance::EncodeMessage("/d", {"a", "", "c"});
    // The first 8 bytes are a header; DecodeBody works on the rest.
    ASSERT_TRUE(SingleInstance::DecodeBody(msg.mid(8), dir, args));
    EXPECT_EQ(dir, "/d");
    // An empty argument in the middle survives, so empty strings are kept as entries.
    EXPECT_EQ(args, QStringList({"a", "", "c"}));
    // With no arguments the message is only the 8-byte header, and the directory is not sent.
    EXPECT_EQ(SingleInstance::EncodeMessage("/d", {}).size(), 8);
    // A body without its terminator is refused.
    EXPECT_FALSE(SingleInstance::DecodeBody("no terminator", dir, args));
}

} // namespace

// Issue 11, item 11: without XDG_RUNTIME_DIR the socket does not land in the
// shared temporary folder, and a runtime folder others may enter is not used.
TEST(SingleInstanceName, DefaultNameIsInAFolderOnlyTheUserCanEnter)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The guard restores the variable on every way out, including a failed ASSERT.
    auto restore = qScopeGuard([&] {
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);
    });
    // Checked with lstat, so a symbolic link never passes: the folder must be a real directory
    // owned by this user, with no group or other permission bits.
    auto privateFolderOf = [](const QString& name) {
        struct stat st;
        const QString folder = QFileInfo(name).absolutePath();
        return QFileInfo(name).isAbsolute() && ::lstat(QFile::encodeName(folder).constData(), &st) == 0 &&
               S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
    };

    qunsetenv("XDG_RUNTIME_DIR");
    const QString name = SingleInstance::DefaultServerName();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(privateFolderOf(name)) << name.toStdString();

    // A runtime folder that others may enter (or that is someone else's).
    QTemporaryDir open;
    // Qt's permission flags are hexadecimal, so 0x7777 sets every read, write and execute flag;
    // chmod then adds the sticky bit.
    ASSERT_TRUE(QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7777)));
    ::chmod(QFile::encodeName(open.path()).constData(), 01777);
    // As root, the folder is also handed to nobody so that it belongs to someone else.
    if (::geteuid() == 0)
        ::chown(QFile::encodeName(open.path()).constData(), testutil::NobodyIds().uid, testutil::NobodyIds().gid);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    const QString other = SingleInstance::DefaultServerName();
    // Such a folder may lead to no name at all, or to one in a private folder.
    EXPECT_TRUE(other.isEmpty() || privateFolderOf(other)) << other.toStdString();
    if (::geteuid() == 0)  // someone else's folder is never used
        EXPECT_FALSE(other.startsWith(open.path())) << other.toStdString();

    // No private folder: no single instance rather than an unsafe one.
    SingleInstance none{QString()};
    EXPECT_FALSE(none.Listen());
    EXPECT_FALSE(none.TryHandOver("/x", {"a"}, 200));
}

// Issue 11, item 11: a listener of another user receives nothing (as root
// the listener is a child process running as nobody in a shared folder).
TEST_F(SingleInstanceTest, ListenerOfAnotherUserGetsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a listener as another user";
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QByteArray path = QFile::encodeName(name());
    int ready[2], report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(20);
        const testutil::Nobody n = testutil::NobodyIds();
        // Groups, then gid, then uid are dropped in that order, because once the uid is nobody's
        // the group calls would be refused.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(n.gid, n.gid, n.gid) != 0 ||
            ::setresuid(n.uid, n.uid, n.uid) != 0)
            ::_exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0)
            ::_exit(4);
        ::chmod(path.constData(), 0777);
        (void)!::write(ready[1], "r", 1);
        pollfd p{fd, POLLIN, 0};
        int got = -1;
        // got stays -1 when no connection comes; 0 means a connection came but sent nothing.
        if (::poll(&p, 1, 5000) == 1) {
            int c = ::accept(fd, nullptr, nullptr);
            (void)!::write(c, "A", 1);  // a hostile listener answers at once
            char buf[256];
            got = 0;
            pollfd q{c, POLLIN, 0};
            // Bytes are counted until the peer closes or stays silent for a second.
            while (::poll(&q, 1, 1000) == 1) {
                ssize_t r = ::read(c, buf, sizeof buf);
                if (r <= 0)
                    break;
                got += int(r);
            }
        }
        (void)!::write(report[1], &got, sizeof got);
        ::_exit(0);
    }
    char r = 0;
    // Waiting for the ready byte makes the socket exist before the second start looks for it.
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    SingleInstance second(name());
    EXPECT_FALSE(second.TryHandOver("/home/victim/secret folder", {"secret.txt"}, 2000));
    int got = -2;
    ASSERT_EQ(::read(report[0], &got, sizeof got), ssize_t(sizeof got));
    // Expecting 0 rather than -1 shows the second start connected but sent nothing to a listener
    // of another user, even after its early acknowledgement.
    EXPECT_EQ(got, 0) << "bytes the stranger received";
    ::waitpid(pid, nullptr, 0);
}

// Issue 11, item 11: the running instance takes nothing from another user.
TEST_F(SingleInstanceTest, HandOverFromAnotherUserIsRefused)
{
    SingleInstance running(name());
    // The listener treats its peers as having this uid, which never matches this process's own
    // uid.
    running.SetPeerUidForTest(::getuid() + 4242);  // everyone else is a stranger
    ASSERT_TRUE(running.Listen());
    QSignalSpy spy(&running, &SingleInstance::handOver);
    EXPECT_FALSE(HandOverFromThread(name(), "/d", {"f"}, 1000));
    // One more pass of the event loop, so a late emission would still be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

// Issue 12, item 2: a running instance busy for longer than the time limit
// still gets the files, and the second start does not open them itself.
TEST_F(SingleInstanceTest, BusyInstanceIsWaitedFor)
{
    SingleInstance running(name());
    ASSERT_TRUE(running.Listen());
    QSignalSpy spy(&running, &SingleInstance::handOver);
    auto result = std::async(std::launch::async, [n = name()] {
        SingleInstance second(n);
        // The 200 ms limit is far shorter than the busy spell below.
        return second.TryHandOver("/dir", {"late.txt"}, 200);
    });
    // Busy: no events for well over the second start's limit.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(1200)), std::future_status::timeout);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(result.get());
    ASSERT_TRUE(spy.count() == 1 || spy.wait(2000));
    EXPECT_EQ(spy[0][1].toStringList(), QStringList{"late.txt"});
}

// Issue 12, item 2: an instance that ends without answering makes the second
// start run normally (and soon).
TEST_F(SingleInstanceTest, InstanceEndingWithoutAnswerLetsTheSecondStart)
{
    // Held by unique_ptr so that the instance can be destroyed while the hand-over is pending.
    auto running = std::make_unique<SingleInstance>(name());
    ASSERT_TRUE(running->Listen());
    QElapsedTimer timer;
    timer.start();
    auto result = std::async(std::launch::async, [n = name()] {
        SingleInstance second(n);
        return second.TryHandOver("/dir", {"f.txt"}, 200);
    });
    // Without event pumping the connection stays unanswered while the second start waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    running.reset();  // closes the listener and the pending connection
    EXPECT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // A connection closed without the acknowledgement means start normally.
    EXPECT_FALSE(result.get());
    EXPECT_LT(timer.elapsed(), 5000);
}
