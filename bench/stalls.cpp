// The window's stalls around big documents, in the editor as main() builds
// it (settings, languages, frame, every module), window shown:
//
//  - open:    a 45 MB log (coloured) and a 200 MB log (plain) opened as the
//             File Open command does, until loaded and the turns after it
//  - reload:  Reload from Disk of the 200 MB log
//  - close:   closing each of them
//  - find:    Find All and Replace All on a document with 100,000 matches
//
// For each: the time of the call that starts it, the time until it is done,
// and the longest gap between turns of the event loop (a 1 ms timer) with
// the processor time the interface thread spent in that gap (a gap with
// little of it was a wait for a core on a busy machine, not work of ours).
// The reference, in the same run: a bare read of the same file on a worker
// thread with the same meter running (what the machine itself stalls while
// the bytes go by). Goal: longest stall under 50 ms. Peak memory of the
// 200 MB open is printed as a multiple of the file.
// ST_LARGE_MB sets the large log's size (default 200; 0 skips it); ST_MID=0
// skips the 45 MB log, ST_FIND=0 the find part.
#include "ProcStatus.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <time.h>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/Modules.h"
#include "config/AppSettings.h"
#include "config/CharClassTable.h"
#include "config/SettingKeys.h"
#include "config/LanguageConfig.h"
#include "editor/TextView.h"
#include "host/AppDialogs.h"
#include "options/Translation.h"
#include "platform/Paths.h"
#include "search/DocumentSearch.h"
#include "search/FindView.h"

namespace {

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Longest gap between two ticks of a 1 ms timer, and the interface thread's
// processor time within that gap.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        timer.setInterval(1);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
    }
    void Start()
    {
        clock.start();
        last = 0;
        lastCpu = ThreadCpuMs();
        longest = longestCpu = 0;
        timer.start();
    }
    void Stop()
    {
        Tick();
        timer.stop();
    }
    void Tick()
    {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = ThreadCpuMs();
        if ((now - last) / 1e6 > longest) {
            longest = (now - last) / 1e6;
            longestCpu = cpu - lastCpu;
        }
        last = now;
        lastCpu = cpu;
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    double lastCpu = 0;
    double longest = 0, longestCpu = 0;
};

// Runs the event loop until done() holds (checked every millisecond), then
// for `after` ms more so deferred work is seen; false on timeout.
template <class F> bool SpinUntil(F done, int after = 300, int timeoutMs = 300000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    QElapsedTimer a;
    a.start();
    while (a.elapsed() < after) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

struct Figures {
    double call = 0;    // the starting call itself (also a stall)
    double done = 0;    // until finished
    double stall = 0, stallCpu = 0;
};

void Print(const char* what, const Figures& f, const Figures* ref)
{
    const double worst = std::max(f.call, f.stall);
    std::printf("  %-18s call %7.1f ms, then longest stall %6.1f ms (%6.1f on cpu), done %8.1f ms%s\n", what, f.call,
                f.stall, f.stallCpu, f.done, worst < 50 ? "" : "  (goal < 50)");
    if (ref)
        std::printf("  %-18s bare read on a worker %7.1f ms, longest stall meanwhile %5.1f ms (%4.1f on cpu)\n", "",
                    ref->done, ref->stall, ref->stallCpu);
    std::fflush(stdout);
}

// The reference: the file read in 1 MiB blocks on a worker while the
// meter runs on the interface thread.
Figures BareRead(const QString& path)
{
    Figures f;
    StallMeter meter;
    QElapsedTimer t;
    t.start();
    meter.Start();
    std::atomic<bool> finished{false};
    QThread* reader = QThread::create([&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        static char buf[1 << 20];
        while (file.read(buf, sizeof buf) > 0) {
        }
        finished = true;
    });
    reader->start();
    SpinUntil([&] { return finished.load(); }, 0);
    f.done = t.nsecsElapsed() / 1e6;
    meter.Stop();
    reader->wait();
    delete reader;
    f.stall = meter.longest;
    f.stallCpu = meter.longestCpu;
    return f;
}

template <class Start, class Done> Figures Measure(Start start, Done done)
{
    Figures f;
    StallMeter meter;
    QElapsedTimer t;
    t.start();
    start();
    f.call = t.nsecsElapsed() / 1e6;
    meter.Start();
    SpinUntil(done, 0);
    f.done = t.nsecsElapsed() / 1e6;
    SpinUntil([] { return true; }, 300);
    meter.Stop();
    f.stall = meter.longest;
    f.stallCpu = meter.longestCpu;
    return f;
}

QString MakeProgramDir(const QTemporaryDir& root)
{
    const QString dir = root.filePath("program");
    QDir().mkpath(dir);
    const QString bin = QStringLiteral(SV_BIN_DIR);
    for (const char* name : {"properties", "language", "sql"})
        QFile::link(bin + '/' + name, dir + '/' + name);
    QFile::copy(bin + QStringLiteral("/scrivlet.db"), dir + QStringLiteral("/scrivlet.db"));
    QFile ini(dir + QStringLiteral("/scrivlet.ini"));
    ini.open(QIODevice::WriteOnly);
    // Large text files open as text without a question.
    ini.write("[EDITOR]\nAllowMultipleInstances=1\nLargeTextFiles=1\n");
    return dir;
}

void WriteLog(const QString& path, qint64 megabytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i)
        block += "2026-12-12 18:10:" + QByteArray::number(10 + i % 49) + ".123 INFO  [worker-"
               + QByteArray::number(i % 8) + "] request " + QByteArray::number(i) + " served in "
               + QByteArray::number(i % 97) + " ms\n";
    for (qint64 i = 0; i < megabytes; ++i)
        f.write(block);
}

CChildFrame* Find(CMainFrame* frame, const QString& path)
{
    for (CChildFrame* c : frame->Documents())
        if (QFileInfo(c->FilePath()) == QFileInfo(path))
            return c;
    return nullptr;
}

void OpenReloadClose(CMainFrame* frame, const QString& path, qint64 mb, bool reload)
{
    const double fileMb = QFileInfo(path).size() / 1048576.0;
    std::printf("%lld MB log (%s)\n", (long long)mb,
                fileMb > Settings().Get(setting::HighlightLimitMB) ? "plain" : "coloured");
    const Figures ref = BareRead(path);
    CChildFrame* child = nullptr;
    ResetPeak();
    const long before = StatusKb("VmRSS:");
    const Figures open = Measure([&] { child = frame->OpenFile(path, EncodingDetect, false); },
                                 [&] { return child && !child->IsLoading(); });
    const double peak = (StatusKb("VmHWM:") - before) / 1024.0;
    Print("open", open, &ref);
    std::printf("  %-30s peak +%.1f MB (%.2fx the file), %ld lines\n", "", peak, peak / fileMb,
                child && child->TextView() ? child->TextView()->Send(QsciScintillaBase::SCI_GETLINECOUNT) : -1L);
    if (reload && child && child->TextView()) {
        CTextView* view = child->TextView();
        view->Send(QsciScintillaBase::SCI_GOTOLINE, 1000);
        ResetPeak();
        const long rb = StatusKb("VmRSS:");
        const Figures again = Measure([&] { child->Reload(); }, [&] { return !child->IsLoading(); });
        const double rpeak = (StatusKb("VmHWM:") - rb) / 1024.0;
        Print("reload from disk", again, &ref);
        std::printf("  %-30s peak +%.1f MB (%.2fx the file), caret on line %ld\n", "", rpeak, rpeak / fileMb,
                    view->Send(QsciScintillaBase::SCI_LINEFROMPOSITION, view->Send(QsciScintillaBase::SCI_GETCURRENTPOS)));
    }
    const Figures close = Measure([&] { if (child) child->CloseWithoutAsking(); },
                                  [&] { return Find(frame, path) == nullptr; });
    Print("close", close, &ref);
}

void FindAndReplace(CMainFrame* frame, const QTemporaryDir& dir)
{
    const QString path = dir.filePath("matches.txt");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < 100000; ++i)
            f.write("line " + QByteArray::number(i) + " holds needle once and some more words\n");
    }
    CChildFrame* child = frame->OpenFile(path, EncodingDetect, false);
    SpinUntil([&] { return !child->IsLoading(); }, 100);
    std::printf("100,000 matches in %.1f MB\n", QFileInfo(path).size() / 1048576.0);
    search::CFindView pane(frame->Host(), 1);
    FindOptions o;
    o.findText = QStringLiteral("needle");
    o.replaceText = QStringLiteral("pin");
    o.flags = findflag::Wrap | findflag::Forward;
    int found = 0;
    const Figures all = Measure([&] { found = search::FindAllInDocument(child, o, &pane); }, [] { return true; });
    Print("Find All", all, nullptr);
    int replaced = 0;
    const Figures rep = Measure([&] { replaced = search::ReplaceAll(child->TextView(), o); }, [] { return true; });
    Print("Replace All", rep, nullptr);
    std::printf("  %d found, %d replaced\n", found, replaced);
    child->TextView()->Send(QsciScintillaBase::SCI_SETSAVEPOINT);
    child->CloseWithoutAsking();
    SpinUntil([] { return true; }, 100);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet"));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir root;
    const QString dir = MakeProgramDir(root);
    paths::OverrideProgramDir(dir);
    AppSettings settings(dir);
    ScopedSettings installed(settings);
    (void)g_charClasses();
    g_languageConfig = new LanguageConfig();
    g_languageConfig->Load(settings.Directory(AppSettings::PropertiesDir).toLocal8Bit().toStdString());
    mui::InstallFromSettings();
    ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
    auto* frame = new CMainFrame();
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    CreateModules(frame->Host(), frame);
    frame->BeginStartup(dir, {QStringLiteral("scrivlet")});
    frame->resize(1000, 700);
    frame->show();
    SpinUntil([&] { return !frame->startingUp; }, 500);

    // The 45 MB log is committed in a Git work tree, so the change markers
    // compare it as they would in a project.
    {
        // Stalls on a shared machine also come from waiting for a core.
        QFile load(QStringLiteral("/proc/loadavg"));
        if (load.open(QIODevice::ReadOnly))
            std::printf("machine load: %s", load.readLine().constData());
        std::printf("processors: %d\n", QThread::idealThreadCount());
    }
    const bool mid = !qEnvironmentVariableIsSet("ST_MID") || qEnvironmentVariableIntValue("ST_MID") != 0;
    const QString repo = root.filePath("repo");
    QDir().mkpath(repo);
    const QString midPath = repo + QStringLiteral("/mid.log");
    if (mid)
        WriteLog(midPath, 45);
    const bool git = mid && QProcess::execute("git", {"-C", repo, "init", "-q"}) == 0
        && QProcess::execute("git", {"-C", repo, "add", "mid.log"}) == 0
        && QProcess::execute("git", {"-C", repo, "-c", "user.name=b", "-c", "user.email=b@b", "commit", "-qm", "log"}) == 0;
    if (mid) {
        std::printf("(45 MB log %s a Git work tree)\n", git ? "committed in" : "NOT in");
        OpenReloadClose(frame, midPath, 45, false);
    }
    const qint64 large = qEnvironmentVariableIsSet("ST_LARGE_MB") ? qEnvironmentVariableIntValue("ST_LARGE_MB") : 200;
    if (large > 0) {
        const QString big = root.filePath("large.log");
        WriteLog(big, large);
        OpenReloadClose(frame, big, large, true);
        QFile::remove(big);
    }
    if (!qEnvironmentVariableIsSet("ST_FIND") || qEnvironmentVariableIntValue("ST_FIND") != 0)
        FindAndReplace(frame, root);
    std::_Exit(0);   // the figures are out; tearing down is not measured
}
