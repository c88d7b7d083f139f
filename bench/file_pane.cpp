// Figures for the File pane on a folder of 100,000 files: how long going
// there holds the interface thread, when the first rows show, the longest
// pause of the event loop while the folder fills in (and while it is
// sorted again by size), when the last row is in, and the memory each
// entry takes, next to what `ls -f` of the same folder needs.
// Goals: every pause under 50 ms, first rows within 200 ms.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/AppSettings.h"
#include "filepane/FileDocker.h"
#include "filepane/FolderModel.h"
#include "../tests/fake_host.h"

namespace {

// Resident memory of this process in kB.
long ResidentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Peak resident memory of `ls -f folder` in kB (its output thrown away).
long LsPeakKb(const QString& folder)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execlp("ls", "ls", "-f", QFile::encodeName(folder).constData(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

// CPU time of the calling thread in ms.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// User and system time of all threads of this process.
double ProcessCpuMs()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A 5 ms tick: the longest gap between ticks is the longest freeze. On a
// busy machine a gap also holds time the thread waited for a core, so the
// interface thread's own CPU time between ticks is given as well (the work
// it did without returning to the event loop).
struct StallMeter {
    qint64 longest = 0;
    double longestCpu = 0;
    double lastCpu = ThreadCpuMs();
    QElapsedTimer tick;
    QTimer timer;
    StallMeter()
    {
        tick.start();
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, tick.restart());
            const double now = ThreadCpuMs();
            longestCpu = std::max(longestCpu, now - lastCpu);
            lastCpu = now;
        });
        timer.start();
    }
    void Reset()
    {
        longest = 0;
        longestCpu = 0;
        lastCpu = ThreadCpuMs();
        tick.restart();
    }
};

void Run(const QString& folder, int files, int mode, const char* name)
{
    FakeHost host;
    CFileDocker pane(host);
    pane.SetViewMode(mode);
    pane.resize(300, 700);
    pane.show();
    QCoreApplication::processEvents();
    filepane::FolderModel* model = pane.Model();
    const long before = ResidentKb();

    StallMeter meter;
    QElapsedTimer total;
    total.start();
    const double cpuBefore = ProcessCpuMs();
    pane.BrowseTo(folder, true);
    const qint64 browseMs = total.elapsed();
    qint64 firstMs = -1;
    double firstCpuMs = -1;
    while (model->rowCount() < files && total.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (firstMs < 0 && model->rowCount() > 0) {
            firstMs = total.elapsed();
            firstCpuMs = ProcessCpuMs() - cpuBefore;
        }
    }
    const qint64 allMs = total.elapsed();
    model->WaitLoaded(60000);
    // Let the batched layout finish.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 loadStall = meter.longest;
    const double loadStallCpu = meter.longestCpu;
    const long after = ResidentKb();

    // Sorting again (the details view's Size header).
    meter.Reset();
    QElapsedTimer sortTime;
    sortTime.start();
    model->sort(filepane::FolderModel::SizeColumn, Qt::DescendingOrder);
    model->WaitLoaded(60000);
    const qint64 sortMs = sortTime.elapsed();
    settle.restart();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("%-8s %6d files: browse %3lld ms, first rows %4lld ms (goal < 200), all rows %5lld ms, "
                "longest pause %3lld ms, %.0f ms of it working (goal < 50)\n",
                name, model->rowCount(), (long long)browseMs, (long long)firstMs, (long long)allMs,
                (long long)loadStall, loadStallCpu);
    // On a loaded machine the wall time until the first rows is mostly the
    // worker waiting for a core; the processor time all threads spent until
    // then is what the same wait costs on an idle one.
    std::printf("%-8s first rows after %.0f ms of processor time (worker and interface)\n", name, firstCpuMs);
    std::printf("%-8s sort by size: %4lld ms, longest pause %3lld ms, %.0f ms of it working\n", name,
                (long long)sortMs, (long long)meter.longest, meter.longestCpu);
    std::printf("%-8s memory: %.0f bytes per entry (pane, views included)\n", name,
                double(after - before) * 1024.0 / std::max(1, files));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    AppSettings settings(dir.path());
    ScopedSettings use(settings);
    const int files = 100000;
    const QString folder = dir.path() + QStringLiteral("/many");
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        const QByteArray name = QFile::encodeName(folder) + "/file_" + QByteArray::number(i) + ".txt";
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    const long ls = LsPeakKb(folder);
    std::printf("reference: ls -f of the folder peaks at %ld kB, %.0f bytes per entry\n", ls,
                double(ls) * 1024.0 / files);
    Run(folder, files, CFileDocker::ModeList, "list");
    Run(folder, files, CFileDocker::ModeDetails, "details");
    return 0;
}
