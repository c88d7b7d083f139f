// Loading and saving files through a real text view, next to a bare read
// and write of the same file, with the peak memory each step needed:
// a 48 MB ASCII log, a 40 MB UTF-8 text, a 9.4 MB C source and a 40 MB
// UTF-16 file. Each load is also put next to the least any load can cost:
// the whole file read into memory and handed to the component with one
// SCI_ADDTEXT (goal: OpenDocument within 1.15 times of that).
//
// Then a 200 MB server log opened as text the way the editor opens files
// over 50 MiB (in blocks, without highlighting): time to the first paint,
// to fully loaded, the longest stall of the event loop meanwhile, peak
// memory (goal: within 1.6x the file), scrolling to the end and a search
// for its last line; next to the bare component loading it whole and to
// `less` showing its first screen and its end in a pseudo-terminal.
// LS_LARGE_MB sets the log's size (0 skips this part); LS_SMALL=0 skips the
// smaller files.
#include "ProcStatus.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <vector>
#include <string>

#include "editor/FileText.h"
#include "editor/TextView.h"

namespace {

constexpr qint64 kFileBytes = 40LL << 20;

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Resets the peak-RSS mark to the current RSS so each step reports its own.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Step {
    double ms;
    long rssBeforeKb;
    long peakKb;
};

template <class F> Step Measure(F&& f)
{
    ResetPeak();
    Step s{0, StatusKb("VmRSS:"), 0};
    QElapsedTimer t;
    t.start();
    f();
    s.ms = t.nsecsElapsed() / 1e6;
    s.peakKb = StatusKb("VmHWM:");
    return s;
}

void Print(const char* what, const Step& s, qint64 fileBytes)
{
    const double mb = fileBytes / 1048576.0;
    const double extraMb = (s.peakKb - s.rssBeforeKb) / 1024.0;
    std::printf("  %-34s %8.1f ms %8.1f MB/s   peak +%7.1f MB (%.2fx file)\n", what, s.ms, mb / (s.ms / 1000.0),
                extraMb, extraMb / mb);
}

QByteArray MakeUtf8Text(qint64 bytes)
{
    const QByteArray line = "int value_\xC3\xA9t\xC3\xA9 = compute(\"\xE2\x82\xAC 12\", \xE6\x97\xA5\xE6\x9C\xAC); // plain ascii comment\n";
    QByteArray text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    text.truncate(int(bytes));
    // Do not end inside a character.
    while (!text.isEmpty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.chop(1);
    if (!text.isEmpty() && static_cast<unsigned char>(text.back()) >= 0xC0)
        text.chop(1);
    return text;
}

QByteArray Repeat(const QByteArray& line, qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    text.truncate(int(bytes));
    return text;
}

// A server log: ASCII only, lines of varying content.
QByteArray MakeAsciiLog(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes + 256);
    for (int i = 0; text.size() < bytes; ++i)
        text += QByteArray("2026-12-12 18:") + QByteArray::number(10 + i % 50) + ":" + QByteArray::number(10 + i % 49)
              + ".123 INFO  [worker-" + QByteArray::number(i % 8) + "] request " + QByteArray::number(i)
              + " served in " + QByteArray::number(i % 97) + " ms from 10.0.0." + QByteArray::number(i % 250) + "\n";
    text.truncate(int(bytes));
    return text;
}

// C source: functions, comments and preprocessor lines, ASCII only.
QByteArray MakeCSource(qint64 bytes)
{
    return Repeat("#ifdef CONFIG_FEATURE\n"
                  "/* Computes the checksum of a block; returns 0 when it is empty. */\n"
                  "static unsigned int checksum_block(const unsigned char *data, size_t length)\n"
                  "{\n"
                  "\tunsigned int sum = 0;\n"
                  "\tfor (size_t i = 0; i < length; ++i)\n"
                  "\t\tsum = (sum << 5) + sum + data[i];  // djb2\n"
                  "\treturn length ? sum : 0;\n"
                  "}\n"
                  "#endif\n\n",
                  bytes);
}

QByteArray MakeUtf16File(qint64 bytes)
{
    const QString line = QString::fromUtf8(MakeUtf8Text(4096));
    QByteArray out("\xFF\xFE", 2);
    out.reserve(bytes + line.size() * 2);
    while (out.size() < bytes)
        out.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);  // little-endian host
    return out;
}

// The least a load can cost: read the file whole, one SCI_ADDTEXT.
void BareComponentLoad(QsciScintillaBase* view, const QString& path)
{
    view->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray all = f.readAll();
    view->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, (unsigned long)all.size(), all.constData());
}

void Run(const char* name, const QString& path, const QString& outPath)
{
    const qint64 size = QFile(path).size();
    std::printf("%s: %.1f MB\n", name, size / 1048576.0);

    Print("bare read (1 MB blocks)", Measure([&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        static char buf[1 << 20];
        while (f.read(buf, sizeof buf) > 0) {
        }
    }), size);
    {
        QByteArray all;
        {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            all = f.readAll();
        }
        Print("bare write (from memory)", Measure([&] {
            QFile f(outPath);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(all);
            f.flush();
            fsync(f.handle());
        }), size);
    }

    auto* view = new CTextView;
    view->resize(900, 700);
    view->show();
    QApplication::processEvents();
    bool ok = false;
    // The reference and our load alternate, best of five each, so that the
    // load of a shared machine weighs on both alike.
    auto* bareView = new QsciScintillaBase;
    bareView->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, 65001);
    bareView->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0ul);
    bareView->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0ul);
    Step bare = Measure([&] { BareComponentLoad(bareView, path); });
    Step open = Measure([&] { ok = view->OpenDocument(path, EncodingDetect); });
    for (int i = 1; i < 5; ++i) {
        const Step b = Measure([&] { BareComponentLoad(bareView, path); });
        const Step o = Measure([&] { ok = view->OpenDocument(path, EncodingDetect); });
        if (b.ms < bare.ms)
            bare = b;
        if (o.ms < open.ms)
            open = o;
    }
    delete bareView;
    Print("read + one SCI_ADDTEXT (reference)", bare, size);
    Print("OpenDocument (no undo)", open, size);
    std::printf("    %.2fx the reference (goal: 1.15x or less)\n", open.ms / bare.ms);
    std::printf("    ok=%d encoding=%s length=%ld lines=%ld\n", ok, filetext::EncodingStatusText(view->DocumentEncoding()),
                view->Send(QsciScintillaBase::SCI_GETLENGTH), view->Send(QsciScintillaBase::SCI_GETLINECOUNT));
    QApplication::processEvents();
    Print("SaveDocument", Measure([&] { ok = view->SaveDocument(outPath); }), size);
    std::printf("    ok=%d identical=%d\n", ok, [&] {
        QFile a(path), b(outPath);
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        return a.readAll() == b.readAll();
    }());
    Print("LoadDocument (reload, undoable)", Measure([&] { ok = view->LoadDocument(path, view->DocumentEncoding()); }), size);
    std::printf("    total RSS after both loads: %.1f MB\n", StatusKb("VmRSS:") / 1024.0);
    delete view;
    QApplication::processEvents();
}

// `less` in a pseudo-terminal of 40x120: milliseconds until its screen
// shows `needle`, then it is told to quit. -1 when it never does.
double LessShows(const QStringList& args, const QByteArray& needle)
{
    int master = -1;
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 120;
    QElapsedTimer t;
    t.start();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return -1;
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        setenv("LESS", "", 1);
        std::vector<QByteArray> storage;
        std::vector<char*> argv;
        storage.push_back("less");
        for (const QString& a : args)
            storage.push_back(a.toLocal8Bit());
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("less", argv.data());
        _exit(127);
    }
    QByteArray seen;
    double ms = -1;
    char buf[65536];
    while (t.elapsed() < 120000) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        seen.append(buf, int(n));
        if (seen.contains(needle)) {
            ms = t.nsecsElapsed() / 1e6;
            break;
        }
        if (seen.size() > (1 << 20))
            seen = seen.right(4096);
    }
    (void)!write(master, "q", 1);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(master);
    return ms;
}

void RunLargeLog(const QTemporaryDir& dir, qint64 megabytes)
{
    const QString path = dir.filePath("large.log");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray block = MakeAsciiLog(4 << 20);
        for (qint64 done = 0; done + block.size() <= megabytes << 20; done += block.size())
            f.write(block);
        f.write("LAST LINE OF THE LOG\n");
    }
    const qint64 size = QFile(path).size();
    const double mb = size / 1048576.0;
    std::printf("\n%.0f MB log opened as text\n", mb);

    // The bare component: read whole, one SCI_ADDTEXT, painted.
    {
        auto* bare = new QsciScintillaBase;
        bare->resize(900, 700);
        bare->show();
        bare->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, 65001);
        bare->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0ul);
        // As in the smaller runs: no modification notices, whose
        // accessibility handling would copy the whole text once more.
        bare->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0ul);
        QApplication::processEvents();
        const Step s = Measure([&] {
            BareComponentLoad(bare, path);
            bare->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0ul);   // shown from its start
            bare->viewport()->repaint();
        });
        const double extra = (s.peakKb - s.rssBeforeKb) / 1024.0;
        std::printf("  %-40s first paint = loaded %8.1f ms   peak +%7.1f MB (%.2fx file)\n",
                    "bare component (read whole, SCI_ADDTEXT)", s.ms, extra, extra / mb);
        delete bare;
        QApplication::processEvents();
    }
    // The editor's view, in blocks, no highlighting.
    {
        auto* view = new CTextView;
        view->resize(900, 700);
        view->show();
        QApplication::processEvents();
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        double firstPaint = -1, longest = 0;
        // The window's latency as a user meets it: the longest gap between
        // ticks of a 1 ms timer while the text arrives (an event loop runs
        // as in the program, so a turn of the load is measured on its own,
        // with the events and paints between turns). On a shared machine a
        // gap can also be a wait for the processor: the CPU time the thread
        // spent in the longest gap tells that apart from work of its own.
        long stallAt = 0;
        double stallCpu = 0;
        qint64 last = t.nsecsElapsed();
        double lastCpu = ThreadCpuMs();
        QEventLoop loop;
        QObject::connect(view, &CTextView::loadFinished, &loop, &QEventLoop::quit);
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = t.nsecsElapsed();
            const double cpu = ThreadCpuMs();
            if ((now - last) / 1e6 > longest) {
                longest = (now - last) / 1e6;
                stallAt = view->TextLength();
                stallCpu = cpu - lastCpu;
            }
            if (firstPaint < 0 && view->TextLength() > 0) {
                view->viewport()->repaint();
                firstPaint = t.nsecsElapsed() / 1e6;
            }
            last = t.nsecsElapsed();
            lastCpu = ThreadCpuMs();
        });
        // The start (opening, room for the whole text in the component) is
        // one step of its own, reported apart.
        QElapsedTimer b;
        b.start();
        const bool begun = view->BeginOpenDocument(path, EncodingDetect, true);
        const double beginMs = b.nsecsElapsed() / 1e6;
        last = t.nsecsElapsed();
        lastCpu = ThreadCpuMs();
        probe.start();
        if (begun)
            loop.exec();
        probe.stop();
        const double loaded = t.nsecsElapsed() / 1e6;
        const double extra = (StatusKb("VmHWM:") - before) / 1024.0;
        QElapsedTimer e;
        e.start();
        view->Send(QsciScintillaBase::SCI_DOCUMENTEND);
        view->viewport()->repaint();
        const double toEnd = e.nsecsElapsed() / 1e6;
        e.restart();
        view->Send(QsciScintillaBase::SCI_SETTARGETSTART, 0);
        view->Send(QsciScintillaBase::SCI_SETTARGETEND, view->TextLength());
        view->Send(QsciScintillaBase::SCI_SETSEARCHFLAGS, 0);
        const char needle[] = "LAST LINE OF THE LOG";
        const long found = view->Send(QsciScintillaBase::SCI_SEARCHINTARGET, strlen(needle),
                                      reinterpret_cast<intptr_t>(needle));
        const double search = e.nsecsElapsed() / 1e6;
        std::printf("  %-40s first paint %8.1f ms, loaded %8.1f ms   peak +%7.1f MB (%.2fx file, goal 1.6x)\n",
                    "CTextView in blocks, no highlighting", firstPaint, loaded, extra, extra / mb);
        std::printf("  %-40s start %.1f ms; longest stall while loading %.1f ms (%.1f ms of it on the processor; "
                    "goal < 50) with %.1f MB in\n",
                    "", beginMs, longest, stallCpu, stallAt / 1048576.0);
        std::printf("  %-40s to the end %.1f ms; search for the last line %.1f ms (%s)\n", "", toEnd, search,
                    found >= 0 ? "found" : "NOT FOUND");
        delete view;
        QApplication::processEvents();
    }
    const double lessFirst = LessShows({path}, "served in");
    const double lessEnd = LessShows({"+G", path}, "LAST LINE OF THE LOG");
    std::printf("  %-40s first screen %8.1f ms, end (+G) %8.1f ms\n", "less", lessFirst, lessEnd);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString utf8Path = dir.filePath("utf8.txt"), utf16Path = dir.filePath("utf16.txt");
    const QString logPath = dir.filePath("server.log"), cPath = dir.filePath("big.c");
    for (auto [path, text] : {std::make_pair(logPath, MakeAsciiLog(48LL << 20)),
                              std::make_pair(cPath, MakeCSource(qint64(9.4 * 1048576)))}) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    {
        QFile f(utf8Path);
        f.open(QIODevice::WriteOnly);
        f.write(MakeUtf8Text(kFileBytes));
    }
    {
        QFile f(utf16Path);
        f.open(QIODevice::WriteOnly);
        f.write(MakeUtf16File(kFileBytes));
    }
    std::printf("process RSS at start: %.1f MB\n", StatusKb("VmRSS:") / 1024.0);
    if (!qEnvironmentVariableIsSet("LS_SMALL") || qEnvironmentVariableIntValue("LS_SMALL") != 0) {
        Run("ASCII log", logPath, dir.filePath("log-out.txt"));
        Run("UTF-8 without mark", utf8Path, dir.filePath("utf8-out.txt"));
        Run("C source (ASCII)", cPath, dir.filePath("c-out.txt"));
        Run("UTF-16 little endian", utf16Path, dir.filePath("utf16-out.txt"));
    }
    const qint64 large = qEnvironmentVariableIsSet("LS_LARGE_MB") ? qEnvironmentVariableIntValue("LS_LARGE_MB") : 200;
    if (large > 0)
        RunLargeLog(dir, large);
    return 0;
}
