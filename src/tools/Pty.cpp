#include "tools/Pty.h"

#include "config/ErrorText.h"
#include "config/StringTable.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel hands a terminal's output over a few kilobytes at a time.
constexpr size_t kReadChunk = 64 * 1024;
// How long a child that has ended waits for its last output to be taken
// while something else still writes to the terminal.
constexpr qint64 kExitGraceMs = 2000;

void SetWindowSize(int fd, int rows, int cols)
{
    struct winsize ws;
    std::memset(&ws, 0, sizeof ws);
    ws.ws_row = static_cast<unsigned short>(qBound(1, rows, 0xFFFF));
    ws.ws_col = static_cast<unsigned short>(qBound(1, cols, 0xFFFF));
    ioctl(fd, TIOCSWINSZ, &ws);
}

int StatusCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

PtyProcess::PtyProcess(QObject* parent) : QObject(parent)
{
    childPoll = new QTimer(this);
    childPoll->setInterval(250);
    connect(childPoll, &QTimer::timeout, this, &PtyProcess::CheckChild);
}

PtyProcess::~PtyProcess()
{
    blockSignals(true);
    Stop();
}

bool PtyProcess::Start(const QString& program, const QStringList& args, const QStringList& env,
                       const QString& workDir, int rows, int cols, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (IsRunning())
        return fail(TranslatedUiString(2525, "a program is already running"));
    const QByteArray programBytes = QFile::encodeName(program);
    if (program.isEmpty() || access(programBytes.constData(), X_OK) != 0 || QFileInfo(program).isDir()) {
        const int e = program.isEmpty() ? ENOENT : errno;
        return fail(FormatUi(TranslatedUiString(2522, "%s: cannot run this program (%s)"), {program, SystemErrorText(e)}));
    }

    int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return fail(FormatUi(TranslatedUiString(2523, "no pseudo-terminal could be opened (%s)"), {SystemErrorText(e)}));
    }
    char name[128];
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(FormatUi(TranslatedUiString(2523, "no pseudo-terminal could be opened (%s)"), {SystemErrorText(e)}));
    }
    SetWindowSize(fd, rows, cols);
    // No XON/XOFF flow control: Ctrl+S is an ordinary key here (the editor's
    // Save when the pane is not focused) and must never freeze the output.
    termios mode;
    if (tcgetattr(fd, &mode) == 0) {
        mode.c_iflag &= ~tcflag_t(IXON | IXOFF);
        tcsetattr(fd, TCSANOW, &mode);
    }

    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls are allowed (the editor has other threads).
    std::vector<std::string> argStore{programBytes.toStdString()};
    for (const QString& a : args)
        argStore.push_back(a.toLocal8Bit().toStdString());
    std::vector<std::string> envStore;
    for (const QString& e : env)
        envStore.push_back(e.toLocal8Bit().toStdString());
    std::vector<char*> argv, envp;
    for (auto& s : argStore)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envStore)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const QByteArray dirBytes = QFile::encodeName(workDir);
    const std::string slaveName = name;
    static const char execFailed[] = "\r\nThe shell could not be started.\r\n";

    const pid_t child = fork();
    if (child < 0) {
        const int e = errno;
        ::close(fd);
        return fail(FormatUi(TranslatedUiString(2524, "the shell could not be started (%s)"), {SystemErrorText(e)}));
    }
    if (child == 0) {
        setsid();
        const int slave = ::open(slaveName.c_str(), O_RDWR);
        if (slave < 0)
            _exit(126);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        for (int i = 3; i < 4096; ++i)
            ::close(i);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
            signal(sig, SIG_DFL);
        if (!dirBytes.isEmpty())
            (void)chdir(dirBytes.constData());
        execve(argv[0], argv.data(), envp.data());
        (void)!write(2, execFailed, sizeof execFailed - 1);
        _exit(127);
    }

    master = fd;
    pid = child;
    eof = false;
    exitSeen.invalidate();
    pending.clear();
    slavePath = QString::fromLocal8Bit(name);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    StartReader();
    writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, &PtyProcess::OnWritable);
    childPoll->start();
    return true;
}

bool PtyProcess::ShellInForeground() const
{
    // The shell leads its own session and process group; a program it runs
    // in the foreground has a group of its own.
    // Before the child has made the terminal its own there is no group (or
    // not its group yet): nothing else can be running then.
    if (master < 0 || pid <= 0)
        return false;
    const pid_t group = tcgetpgrp(master);
    return group <= 0 || group == pid;
}

void PtyProcess::StartReader()
{
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        const std::lock_guard<std::mutex> hold(inbox.lock);
        inbox.bytes.clear();
        inbox.from = 0;
        inbox.end = false;
        inbox.wakePosted = false;
    }
    const int fd = master, wake = wakeFd;
    const quint64 thisRun = ++run;
    reader.Start([this, fd, wake, thisRun](Worker& w) {
        std::vector<char> buffer(kReadChunk);
        while (!w.Cancelled()) {
            {
                // A full inbox: the program's output waits in the terminal.
                std::unique_lock<std::mutex> hold(inbox.lock);
                inbox.room.wait(hold, [&] { return w.Cancelled() || inbox.bytes.size() - inbox.from < kInboxLimit; });
            }
            if (w.Cancelled())
                return;
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (poll(fds, wake >= 0 ? 2 : 1, wake >= 0 ? -1 : 50) < 0 && errno != EINTR)
                return;
            if (fds[0].revents == 0)
                continue;   // woken to stop, or a signal
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            // EIO (Linux) or 0: no process holds the terminal any more.
            const bool end = n <= 0;
            bool post = false;
            {
                const std::lock_guard<std::mutex> hold(inbox.lock);
                if (n > 0)
                    inbox.bytes.append(buffer.data(), qsizetype(n));
                inbox.end = end;
                post = !inbox.wakePosted;
                inbox.wakePosted = true;
            }
            if (post)
                Worker::Post(this, [this, thisRun] { OnOutputWaiting(thisRun); });
            if (end)
                return;
        }
    });
}

void PtyProcess::StopReader()
{
    reader.RequestCancel();
    if (wakeFd >= 0) {
        const uint64_t one = 1;
        (void)!::write(wakeFd, &one, sizeof one);
    }
    {
        // Taken so a reader about to wait for room sees the cancel.
        const std::lock_guard<std::mutex> hold(inbox.lock);
    }
    inbox.room.notify_all();
    reader.Stop();
    if (wakeFd >= 0)
        ::close(wakeFd);
    wakeFd = -1;
    const std::lock_guard<std::mutex> hold(inbox.lock);
    inbox.bytes.clear();
    inbox.from = 0;
}

void PtyProcess::OnOutputWaiting(quint64 forRun)
{
    if (forRun != run || master < 0)
        return;   // from a shell that has ended since
    emit readyRead();
}

QByteArray PtyProcess::Read(int max)
{
    QByteArray out;
    if (master < 0 || eof || max <= 0)
        return out;
    bool drainedToEnd = false;
    {
        const std::lock_guard<std::mutex> hold(inbox.lock);
        const qsizetype waiting = inbox.bytes.size() - inbox.from;
        if (waiting <= max && inbox.from == 0) {
            out.swap(inbox.bytes);
        } else {
            const qsizetype take = std::min<qsizetype>(waiting, max);
            out = inbox.bytes.mid(inbox.from, take);
            inbox.from += take;
            if (inbox.from == inbox.bytes.size()) {
                inbox.bytes.clear();
                inbox.from = 0;
            } else if (inbox.from > inbox.bytes.size() / 2) {
                inbox.bytes.remove(0, inbox.from);   // amortised: at most once per half
                inbox.from = 0;
            }
        }
        drainedToEnd = inbox.end && inbox.bytes.size() == inbox.from;
        // The next output is announced again: one wake per take, not one
        // per piece the kernel hands over while the owner is busy.
        inbox.wakePosted = false;
    }
    inbox.room.notify_one();
    if (drainedToEnd) {
        // Everything up to the end was taken: now the child's end is told.
        eof = true;
        QTimer::singleShot(0, this, &PtyProcess::CheckChild);
    }
    return out;
}

void PtyProcess::Write(const QByteArray& bytes)
{
    if (master < 0 || bytes.isEmpty())
        return;
    pending.append(bytes);
    OnWritable();
}

void PtyProcess::OnWritable()
{
    while (master >= 0 && !pending.isEmpty()) {
        const ssize_t n = ::write(master, pending.constData(), size_t(pending.size()));
        if (n > 0) {
            pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        pending.clear();   // the terminal is gone
        break;
    }
    if (writeNotifier)
        writeNotifier->setEnabled(master >= 0 && !pending.isEmpty());
}

void PtyProcess::Resize(int rows, int cols)
{
    if (master >= 0)
        SetWindowSize(master, rows, cols);
}

QString PtyProcess::ChildDirectory() const
{
    if (pid <= 0)
        return QString();
    return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
}

void PtyProcess::CheckChild()
{
    if (pid <= 0)
        return;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
        // The child has ended (not reaped yet): the output it left, in the
        // inbox or still in the terminal, is taken before the end is told.
        // Read checks again once it has taken it all; a background job
        // that keeps writing gets kExitGraceMs before the terminal closes.
        bool outputLeft = false;
        {
            const std::lock_guard<std::mutex> hold(inbox.lock);
            outputLeft = inbox.bytes.size() > inbox.from;
        }
        if (!outputLeft && !eof) {
            pollfd fd{master, POLLIN, 0};
            outputLeft = poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
        }
        if (outputLeft) {
            if (!exitSeen.isValid())
                exitSeen.start();
            if (exitSeen.elapsed() < kExitGraceMs) {
                QTimer::singleShot(20, this, &PtyProcess::CheckChild);
                return;
            }
        }
    }
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid)
        Close(StatusCode(status));
    else if (r < 0 && errno == ECHILD)
        Close(-1);   // reaped elsewhere: the child is gone all the same
}

void PtyProcess::Close(int status)
{
    childPoll->stop();
    StopReader();
    delete writeNotifier;
    writeNotifier = nullptr;
    if (master >= 0)
        ::close(master);
    master = -1;
    pid = -1;
    slavePath.clear();
    pending.clear();
    emit finished(status);
}

void PtyProcess::Stop()
{
    if (pid <= 0)
        return;
    const pid_t child = pid;
    kill(-child, SIGHUP);
    kill(child, SIGHUP);
    int status = 0;
    for (int i = 0; i < 20; ++i) {
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child || (r < 0 && errno == ECHILD)) {
            Close(StatusCode(status));
            return;
        }
        usleep(5000);
    }
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    Close(StatusCode(status));
}
