// Start-up figures, each start in a fresh process so that nothing is warm
// but the page cache, next to the reference: a bare Qt window holding one
// Scintilla view.
//
//  - bare:    QApplication, a main window with one QsciScintillaBase, shown
//  - empty:   the editor as main() builds it (settings, languages, frame,
//             every module), no document, until its first paint
//  - panes:   the same with every pane shown (both pane groups visible)
//  - session: a restored session of 30 source files: time to the first
//             paint, time until every file is in, the longest stall of the
//             event loop after the window appeared
//  - big:     a 45 MB log on the command line: the same three figures
//
// Times run from the child's main() to the end of the first paint; peak
// memory is the child's VmHWM at that point. Each figure is the median of
// SU_ROUNDS rounds (default 5), the kinds alternating. Goals: empty start at
// most 1.5x the bare window, its peak memory within 1.3x; a 30-file session
// under 15 ms per file over the empty start; the longest stall after the
// window appeared under 50 ms.
#include "ProcStatus.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <Qsci/qsciscintillabase.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/Modules.h"
#include "config/AppSettings.h"
#include "config/CharClassTable.h"
#include "config/LanguageConfig.h"
#include "host/AppDialogs.h"
#include "options/Translation.h"
#include "platform/Paths.h"

namespace {

QElapsedTimer g_clock;   // started first thing in main()

// Processor time of this process so far (user and system), in ms: on a
// loaded machine it tells the work done apart from the time spent waiting.
double CpuMs()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

// Notes the end of the first paint of a top-level window: the paint event
// itself, then the rest of that event-loop turn.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void(double)> done) : done(std::move(done)) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!seen && e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->window()->isVisible() && w->window()->inherits("QMainWindow")) {
                seen = true;
                QTimer::singleShot(0, qApp, [this] { done(g_clock.nsecsElapsed() / 1e6); });
            }
        }
        return false;
    }
    bool seen = false;
    std::function<void(double)> done;
};

// Longest gap between two turns of the event loop, measured with a 1 ms
// timer while it runs.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        timer.setInterval(1);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, (now - last) / 1e6);
            last = now;
        });
    }
    void Start()
    {
        clock.start();
        last = 0;
        longest = 0;
        timer.start();
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    double longest = 0;
};

int RunBare()
{
    int argc = 1;
    char name[] = "startup";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QMainWindow window;
    auto* view = new QsciScintillaBase;
    view->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, 65001);
    window.setCentralWidget(view);
    window.resize(1000, 700);
    FirstPaint paint([](double ms) {
        std::printf("shown=%.1f cpu=%.1f peak=%ld\n", ms, CpuMs(), StatusKb("VmHWM:"));
        std::fflush(stdout);
        // Ended here, as the editor's child is: work queued after the first
        // paint and tearing down are not part of the figure (an instruction
        // count of the child, e.g. under callgrind, stops here too).
        std::_Exit(0);
    });
    window.show();
    return app.exec();
}

bool AllLoaded(CMainFrame* frame, int expected)
{
    const QList<CChildFrame*> docs = frame->Documents();
    if (docs.size() < expected)
        return false;
    for (CChildFrame* c : docs)
        if (c->IsLoading())
            return false;
    return true;
}

// The editor as main() builds it, with its program folder in `dir`.
int RunEditor(const QString& kind, const QString& dir)
{
    int argc = 1;
    char name[] = "scrivlet";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet"));
    const double appMs = g_clock.nsecsElapsed() / 1e6;
    paths::OverrideProgramDir(dir);
    AppSettings settings(dir);
    ScopedSettings installed(settings);
    (void)g_charClasses();
    g_languageConfig = new LanguageConfig();
    g_languageConfig->Load(settings.Directory(AppSettings::PropertiesDir).toLocal8Bit().toStdString());
    mui::InstallFromSettings();
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));

    const double configMs = g_clock.nsecsElapsed() / 1e6;
    auto* frame = new CMainFrame();
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    const double frameMs = g_clock.nsecsElapsed() / 1e6;
    CreateModules(frame->Host(), frame);
    const double modulesMs = g_clock.nsecsElapsed() / 1e6;
    QStringList args{QStringLiteral("scrivlet")};
    int expected = 0;
    if (kind == QLatin1String("big")) {
        args << dir + QStringLiteral("/big.log");
        expected = 1;
    } else if (kind == QLatin1String("session")) {
        expected = 30;
    }
    double shown = 0;
    StallMeter stalls;
    QElapsedTimer loaded;
    FirstPaint paint([&](double ms) {
        shown = ms;
        const long peak = StatusKb("VmHWM:");
        const double cpu = CpuMs();
        if (expected == 0) {
            std::printf("shown=%.1f cpu=%.1f peak=%ld app=%.1f config=%.1f frame=%.1f modules=%.1f\n", shown, cpu,
                        peak, appMs, configMs - appMs, frameMs - configMs, modulesMs - frameMs);
            std::fflush(stdout);
            std::_Exit(0);   // what the first paint queued for later is not counted
        }
        stalls.Start();
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [=, &stalls] {
            if (!AllLoaded(frame, expected) || frame->startingUp)
                return;
            poll->stop();
            const double all = g_clock.nsecsElapsed() / 1e6;
            std::printf("shown=%.1f cpu=%.1f peak=%ld loaded=%.1f stall=%.1f docs=%d\n", shown, cpu, peak, all,
                        stalls.longest, int(frame->Documents().size()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        poll->start(2);
    });
    frame->BeginStartup(dir, args);
    const int rc = app.exec();
    ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
    std::_Exit(rc);   // the figures are out; tearing down is not measured
}

// A program folder: the shipped data linked in, settings for the kind.
QString MakeProgramDir(QTemporaryDir& root, const QString& kind)
{
    const QString dir = root.filePath(kind);
    QDir().mkpath(dir);
    const QString bin = QStringLiteral(SV_BIN_DIR);
    for (const char* name : {"properties", "language", "sql"})
        QFile::link(bin + '/' + name, dir + '/' + name);
    QFile::copy(bin + QStringLiteral("/scrivlet.db"), dir + QStringLiteral("/scrivlet.db"));
    QFile ini(dir + QStringLiteral("/scrivlet.ini"));
    ini.open(QIODevice::WriteOnly);
    // Multiple instances so that each child starts on its own.
    QByteArray text = "[EDITOR]\nAllowMultipleInstances=1\n";
    if (kind == QLatin1String("panes"))
        text += "[UISTATE]\nMainTabState=0\nFindTabState=3\n";
    ini.write(text);
    ini.close();
    if (kind == QLatin1String("session")) {
        const char* exts[] = {"c", "cpp", "py", "html", "xml", "txt"};
        QByteArray xml = "<?xml version=\"1.0\" ?>\n<Scrivlet>\n<session index=\"0\" paths=\"utf-8\">\n";
        for (int i = 0; i < 30; ++i) {
            const QString path = dir + QStringLiteral("/src%1.%2").arg(i).arg(exts[i % 6]);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            for (int line = 0; line < 600; ++line)
                f.write(QByteArray("static int value_") + QByteArray::number(line)
                        + " = compute(\"text\", 42); /* a comment of some length */\n");
            xml += "<file firstVisibleLine=\"0\" xOffset=\"0\" startPos=\"0\" endPos=\"0\">" + path.toUtf8()
                 + "</file>\n";
        }
        xml += "</session>\n</Scrivlet>\n";
        QFile s(dir + QStringLiteral("/session.xml"));
        s.open(QIODevice::WriteOnly);
        s.write(xml);
    }
    if (kind == QLatin1String("big")) {
        QFile f(dir + QStringLiteral("/big.log"));
        f.open(QIODevice::WriteOnly);
        QByteArray block;
        for (int i = 0; block.size() < (1 << 20); ++i)
            block += "2026-12-12 18:10:" + QByteArray::number(10 + i % 49) + ".123 INFO  [worker-"
                   + QByteArray::number(i % 8) + "] request " + QByteArray::number(i) + " served in "
                   + QByteArray::number(i % 97) + " ms\n";
        for (int i = 0; i < 45; ++i)
            f.write(block);
    }
    return dir;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    g_clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const QString kind = QString::fromLocal8Bit(argv[2]);
        if (kind == QLatin1String("bare"))
            return RunBare();
        return RunEditor(kind, QString::fromLocal8Bit(argv[3]));
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QStringList kinds{"bare", "empty", "panes", "session", "big"};
    std::map<QString, QString> dirs;
    for (const QString& k : kinds)
        if (k != QLatin1String("bare"))
            dirs[k] = MakeProgramDir(root, k);
    const int rounds = qEnvironmentVariableIsSet("SU_ROUNDS") ? qEnvironmentVariableIntValue("SU_ROUNDS") : 5;
    std::map<QString, std::map<QString, std::vector<double>>> figures;
    for (int r = 0; r < rounds; ++r) {
        for (const QString& k : kinds) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {"--child", k, dirs[k]});
            if (!child.waitForFinished(120000)) {
                child.kill();
                std::printf("%s: did not finish\n", qPrintable(k));
                continue;
            }
            const QString out = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
            for (const QString& pair : out.split(' ', Qt::SkipEmptyParts)) {
                const QStringList kv = pair.split('=');
                if (kv.size() == 2)
                    figures[k][kv[0]].push_back(kv[1].toDouble());
            }
        }
    }
    auto fig = [&](const char* k, const char* f) { return Median(figures[k][f]); };
    const double bareMs = fig("bare", "shown"), bareCpu = fig("bare", "cpu"), bareKb = fig("bare", "peak");
    std::printf("start-up, median of %d fresh processes (ms from main() to the end of the first paint;\n"
                "cpu: processor time used by then, which a loaded machine does not stretch)\n", rounds);
    std::printf("  %-34s %8.1f ms  cpu %6.1f ms  peak %7.1f MB\n", "bare Qt + Scintilla window", bareMs, bareCpu,
                bareKb / 1024);
    for (const char* k : {"empty", "panes"}) {
        const bool empty = k == std::string("empty");
        std::printf("  %-34s %8.1f ms  cpu %6.1f ms  peak %7.1f MB   %.2fx time, %.2fx cpu, %.2fx memory%s\n",
                    empty ? "editor, no document" : "editor, every pane shown", fig(k, "shown"), fig(k, "cpu"),
                    fig(k, "peak") / 1024, fig(k, "shown") / bareMs, fig(k, "cpu") / bareCpu, fig(k, "peak") / bareKb,
                    empty ? " (goals 1.5x, 1.3x)" : "");
    }
    std::printf("  %-34s Qt %.1f, settings and languages %.1f, frame %.1f, modules %.1f ms\n", "  of which (empty start)",
                fig("empty", "app"), fig("empty", "config"), fig("empty", "frame"), fig("empty", "modules"));
    const double emptyMs = fig("empty", "shown");
    std::printf("  %-34s %8.1f ms  all in %7.1f ms (%.1f ms per file over the empty start, goal < 15)\n"
                "  %-34s longest stall after the window appeared %.1f ms (goal < 50)\n",
                "restored session of 30 files", fig("session", "shown"), fig("session", "loaded"),
                (fig("session", "loaded") - emptyMs) / 30, "", fig("session", "stall"));
    std::printf("  %-34s %8.1f ms  all in %7.1f ms\n"
                "  %-34s longest stall after the window appeared %.1f ms (goal < 50)\n",
                "45 MB log on the command line", fig("big", "shown"), fig("big", "loaded"), "",
                fig("big", "stall"));
    return 0;
}
