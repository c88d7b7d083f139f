// Command pane throughput: a burst of shell output through the terminal.
// For each command it prints the time until the output ended, the longest
// gap of the interface thread (a 5 ms timer that should keep ticking), the
// number of repaints and their rate.
//
// Usage: command_pane [file-of-50-MB]   (scripts/bench-command-pane.sh makes
// the file, runs this on a real X server and times xterm for comparison)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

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

bool WaitFor(CCmdView& view, const QString& marker, int timeoutMs, qint64* longestGap)
{
    QElapsedTimer clock, gap;
    clock.start();
    gap.start();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        *longestGap = std::max(*longestGap, gap.restart());
    });
    ticker.start();
    // The screen is looked at ten times a second, so the check costs little.
    bool found = false;
    QTimer check;
    check.setInterval(100);
    QObject::connect(&check, &QTimer::timeout, [&] { found = view.ScreenText().contains(marker); });
    check.start();
    while (!found && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return found;
}

void Run(CCmdView& view, PaintCounter& counter, const char* label, const QString& command)
{
    static int n = 0;
    const QString marker = QStringLiteral("__burst_%1_done__").arg(++n);
    counter.paints = 0;
    qint64 longest = 0;
    QElapsedTimer clock;
    clock.start();
    view.TypeCommandLine(command + QStringLiteral("; echo __burst_%1_'done'__").arg(n));
    const bool ok = WaitFor(view, marker, 600000, &longest);
    const double secs = clock.elapsed() / 1000.0;
    std::printf("%-28s %s %8.2f s  longest stall %4lld ms  repaints %5d (%.0f/s)\n", label, ok ? "done" : "TIMEOUT", secs,
                static_cast<long long>(longest), counter.paints, counter.paints / std::max(secs, 0.001));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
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
    CCmdView view(config);
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.resize(900, 600);
    view.show();
    qint64 dummy = 0;
    view.TypeCommandLine(QStringLiteral("echo __ready__"));
    WaitFor(view, QStringLiteral("__ready__\n"), 10000, &dummy);
    std::printf("terminal %d x %d\n", view.Columns(), view.Rows());
    Run(view, counter, "cat 50 MB text file", QStringLiteral("cat '%1'").arg(file));
    Run(view, counter, "yes | head -c 200M", QStringLiteral("yes | head -c 200M"));
    return 0;
}
