// Command pane throughput: a burst of shell output through the terminal.
// For each command it prints the time until the output ended and its
// throughput, next to the same command with its output sent to /dev/null by
// the same shell (the cost of the programs alone: the reference); the gaps
// of the interface thread while it ran (a 5 ms timer that should keep
// ticking: median, 99th percentile, longest, and how many gaps exceeded 16
// and 50 ms); the processor time the interface thread spent between two
// ticks (99th percentile and longest: the work of one turn, which other
// processes on a busy machine do not inflate); the number of repaints and
// their rate; and how late keys typed into a document beside the pane
// arrived (one key every 20 ms in lines of 60 characters, posted as a user's
// key would be, timed from posting to the document receiving it); and the machine's load average at
// the start and the end of the run (other processes competing for the cores
// lengthen the gaps but not the thread's own work).
//
// Usage: command_pane [file-of-50-MB] [rows]
// (scripts/bench-command-pane.sh makes the file, runs this on a real X
// server and times xterm for comparison)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <vector>

#include "editor/TextView.h"
#include "tools/CmdView.h"

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Times each posted key from posting to the document's key handler.
class KeyLatency : public QObject {
public:
    std::deque<qint64> posted;
    std::vector<qint64> latencies;
    QElapsedTimer clock;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && !posted.empty()) {
            latencies.push_back(clock.elapsed() - posted.front());
            posted.pop_front();
        }
        return false;
    }
};

// The one-minute load average, or -1 where the system does not say.
double LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double load = f.readLine().split(' ').value(0).toDouble(&ok);
    return ok ? load : -1;
}

qint64 Percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Processor time of the calling thread, in microseconds.
qint64 ThreadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct Gaps {
    std::vector<qint64> all;
    std::vector<qint64> busyUs;   // thread processor time between ticks
};

bool WaitFor(CCmdView& view, const QString& marker, int timeoutMs, Gaps* gaps, CTextView* doc, KeyLatency* keys)
{
    QElapsedTimer clock, gap;
    clock.start();
    gap.start();
    qint64 cpu = ThreadCpuUs();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gaps->all.push_back(gap.restart());
        const qint64 now = ThreadCpuUs();
        gaps->busyUs.push_back(now - cpu);
        cpu = now;
    });
    ticker.start();
    QTimer typist;
    typist.setInterval(20);
    if (doc && keys) {
        // Lines of 60 characters, as a user types them: one ever-growing
        // line would measure the editing component's layout of a line of
        // thousands of characters rather than the pane beside it.
        QObject::connect(&typist, &QTimer::timeout, [&, typed = 0]() mutable {
            const bool enter = ++typed % 61 == 0;
            const int key = enter ? Qt::Key_Return : Qt::Key_A;
            const QString text = enter ? QStringLiteral("\r") : QStringLiteral("a");
            keys->posted.push_back(keys->clock.elapsed());
            QCoreApplication::postEvent(doc, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
            QCoreApplication::postEvent(doc, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        });
        typist.start();
    }
    // The screen is looked at ten times a second, so the check costs little.
    // The wait is an event loop that sleeps between events, as the editor's
    // own loop does (processEvents with a time limit does not wait for
    // events: looping on it kept the interface thread always busy).
    bool found = false;
    QEventLoop loop;
    QTimer check;
    check.setInterval(100);
    QObject::connect(&check, &QTimer::timeout, [&] {
        found = view.ScreenText().contains(marker);
        if (found || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    return found;
}

// The same command with its output thrown away by the shell: what the
// programs themselves cost, without any terminal.
double Reference(CCmdView& view, const QString& command)
{
    static int n = 0;
    const QString marker = QStringLiteral("__reference_%1_done__").arg(++n);
    Gaps gaps;
    QElapsedTimer clock;
    clock.start();
    view.TypeCommandLine(QStringLiteral("{ %1; } >/dev/null; echo __reference_%2_'done'__").arg(command).arg(n));
    WaitFor(view, marker, 600000, &gaps, nullptr, nullptr);
    return clock.elapsed() / 1000.0;
}

void Run(CCmdView& view, PaintCounter& counter, CTextView* doc, const char* label, const QString& command)
{
    const double loadBefore = LoadAverage();
    const double reference = Reference(view, command);
    static int n = 0;
    const QString marker = QStringLiteral("__burst_%1_done__").arg(++n);
    counter.paints = 0;
    Gaps gaps;
    KeyLatency keys;
    keys.clock.start();
    doc->installEventFilter(&keys);
    QElapsedTimer clock;
    clock.start();
    const qint64 bytesBefore = view.BytesProcessed();
    view.TypeCommandLine(command + QStringLiteral("; echo __burst_%1_'done'__").arg(n));
    const bool ok = WaitFor(view, marker, 600000, &gaps, doc, &keys);
    const double secs = clock.elapsed() / 1000.0;
    doc->removeEventFilter(&keys);
    const auto over = [&](qint64 ms) { return std::count_if(gaps.all.begin(), gaps.all.end(), [ms](qint64 g) { return g > ms; }); };
    const double mb = double(view.BytesProcessed() - bytesBefore) / (1024.0 * 1024.0);
    std::printf("%-22s %s %7.2f s %6.0f MB/s (to /dev/null: %5.2f s, %.2fx)  stalls: p50 %3lld ms  p99 %3lld ms"
                "  longest %4lld ms  >16 ms %4ld  >50 ms %3ld  busy per turn: p99 %5.1f ms  longest %5.1f ms"
                "  repaints %5d (%.0f/s)  keys: p99 %3lld ms  longest %3lld ms  load %.1f-%.1f\n",
                label, ok ? "done" : "TIMEOUT", secs, mb / std::max(secs, 0.001), reference,
                secs / std::max(reference, 0.001), static_cast<long long>(Percentile(gaps.all, 0.5)),
                static_cast<long long>(Percentile(gaps.all, 0.99)),
                static_cast<long long>(Percentile(gaps.all, 1.0)), long(over(16)), long(over(50)),
                Percentile(gaps.busyUs, 0.99) / 1000.0, Percentile(gaps.busyUs, 1.0) / 1000.0, counter.paints,
                counter.paints / std::max(secs, 0.001), static_cast<long long>(Percentile(keys.latencies, 0.99)),
                static_cast<long long>(Percentile(keys.latencies, 1.0)), loadBefore, LoadAverage());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int wantRows = argc > 2 ? std::max(5, atoi(argv[2])) : 35;
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("text.txt"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        QByteArray line;
        for (int i = 0; f.size() < 50 * 1024 * 1024; ++i) {
            line = "line " + QByteArray::number(i) + ": the quick brown fox jumps over the lazy dog 0123456789\n";
            f.write(line);
        }
    }
    ShellConfig config;
    config.program = QStringLiteral("/bin/bash");
    config.userStartupFile = false;
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* doc = new CTextView(&window);
    auto* view = new CCmdView(config, &window);
    layout->addWidget(doc, 1);
    layout->addWidget(view, 2);
    PaintCounter counter;
    view->installEventFilter(&counter);
    window.show();
    // Rows as asked: the pane's height follows the font.
    const int rowHeight = std::max(1, view->height() / std::max(1, view->Rows()));
    window.resize(1300, wantRows * rowHeight + 40);
    QCoreApplication::processEvents();
    Gaps dummy;
    view->TypeCommandLine(QStringLiteral("echo __ready__"));
    WaitFor(*view, QStringLiteral("__ready__\n"), 10000, &dummy, nullptr, nullptr);
    std::printf("terminal %d x %d\n", view->Columns(), view->Rows());
    Run(*view, counter, doc, "cat 50 MB text file", QStringLiteral("cat '%1'").arg(file));
    Run(*view, counter, doc, "yes | head -c 200M", QStringLiteral("yes | head -c 200M"));
    return 0;
}
