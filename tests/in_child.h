#pragma once
// Runs a check in a child process with a time limit (and, outside sanitizer
// builds, a memory limit), for reads that might block forever on a FIFO or
// grow without end on /dev/zero: such a fault fails the test instead of
// hanging it or exhausting the machine.
//
//   EXPECT_TRUE(testutil::InChild([&] { return !ReadKeyMapFile(fifo, &out); }));
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

inline ::testing::AssertionResult InChild(const std::function<bool()>& check, int seconds = 5)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return ::testing::AssertionFailure() << "fork failed";
    if (pid == 0) {
        ::alarm(unsigned(seconds));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        const rlim_t cap = rlim_t(4) << 30;
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > cap) {
            limit.rlim_cur = cap;
            ::setrlimit(RLIMIT_AS, &limit);
        }
#endif
        // An exception must not escape into the forked copy of the test
        // runner, which would go on running the remaining tests there.
        bool ok = false;
        try {
            ok = check();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? ::testing::AssertionSuccess()
                                        : ::testing::AssertionFailure() << "the check failed";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return ::testing::AssertionFailure() << "blocked for more than " << seconds << " s";
    return ::testing::AssertionFailure() << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace testutil
