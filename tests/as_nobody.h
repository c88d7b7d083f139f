#pragma once
// Runs a check as an unprivileged user, so that permission checks run (and
// mean something) also when the tests run as root, as they do in CI.
//
//   GiveToNobody(dir.path());                       // files the check touches
//   EXPECT_TRUE(AsNobody([&] {
//       return Check(!QFile(locked).open(QIODevice::ReadOnly), "read a locked file");
//   }));
//
// As root the check runs in a child process that drops to the user "nobody"
// (setgroups, setresgid, setresuid) before it starts; as any other user it
// runs in a child process as that user. The child reports through a pipe and
// ends with _exit, so nothing of the test process (gtest, Qt) runs twice. A
// child that does not finish in 60 s fails the check.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

struct Nobody {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

inline Nobody NobodyIds()
{
    Nobody n;
    if (const passwd* pw = ::getpwnam("nobody")) {
        n.uid = pw->pw_uid;
        n.gid = pw->pw_gid;
    }
    return n;
}

// The user a check runs as: nobody when the tests run as root.
inline uid_t CheckUid() { return ::geteuid() == 0 ? NobodyIds().uid : ::geteuid(); }
inline gid_t CheckGid() { return ::geteuid() == 0 ? NobodyIds().gid : ::getegid(); }

// Hands a file or a whole folder tree to the user checks run as (only
// effective as root; otherwise the files are the user's already).
inline void GiveToNobody(const QString& path)
{
    if (::geteuid() != 0)
        return;
    const Nobody n = NobodyIds();
    ::lchown(QFile::encodeName(path).constData(), n.uid, n.gid);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(QFile::encodeName(it.next()).constData(), n.uid, n.gid);
}

// Result of a check in the child: pass, or fail with a message.
inline ::testing::AssertionResult Check(bool ok, const std::string& what)
{
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << what;
}

inline ::testing::AssertionResult AsNobody(const std::function<::testing::AssertionResult()>& check)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return ::testing::AssertionFailure() << "pipe: " << std::strerror(errno);
    const pid_t pid = ::fork();
    if (pid < 0)
        return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(60);
        auto say = [&](const std::string& text) {
            ssize_t w = ::write(fds[1], text.data(), text.size());
            (void)w;
        };
        if (::geteuid() == 0) {
            const Nobody n = NobodyIds();
            if (::setgroups(0, nullptr) != 0 || ::setresgid(n.gid, n.gid, n.gid) != 0 ||
                ::setresuid(n.uid, n.uid, n.uid) != 0 || ::geteuid() != n.uid) {
                say(std::string("could not become nobody: ") + std::strerror(errno));
                ::_exit(3);
            }
        }
        ::testing::AssertionResult r = check();
        if (!r)
            say(r.message());
        ::_exit(r ? 0 : 1);
    }
    ::close(fds[1]);
    std::string message;
    char buf[512];
    ssize_t got;
    while ((got = ::read(fds[0], buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            message.append(buf, size_t(got));
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ::testing::AssertionSuccess();
    if (WIFSIGNALED(status))
        return ::testing::AssertionFailure() << "check ended by signal " << WTERMSIG(status) << " " << message;
    return ::testing::AssertionFailure() << (::geteuid() == 0 ? "as nobody: " : "") << message;
}

} // namespace testutil
