// Find in Files against GNU grep and ripgrep on the same trees, with the same
// semantics: fixed string, hidden names skipped, files of at most 1 MiB,
// every file of the tree (no filter). For each row it prints the time until
// the completion line reaches the pane (the search runs on its worker and
// hands its lines to a real result pane, as in the program), the times of
// `grep -rnF`, `rg -j1 -nF` and `rg -nF` (all cores), whether the same
// (file, line) pairs were found, the longest interface stall (the longest
// gap between ticks of a 1 ms timer), the longest single event the
// interface thread handled (the program's own part of a stall when the
// machine is loaded and the thread waits for a core), and what the result
// pane keeps per line. Regular expression rows compare with `grep -rnE` and
// `rg -j1 -n` the same way.
//
// Trees (made once under $SV_BENCH_DIR, default /tmp/scrivlet-bench):
//   include   a copy of /usr/include (regular files up to 1 MiB, no links)
//   generated $SV_BENCH_FILES files (default 50,000) of 10 KB plain text
//   many      200 files of 1,000 matching lines: 200,000 result lines
//   million   1,000 files of 1,000 matching lines: 1,000,000 result lines
//             (goal: within grep's time, longest stall under 16 ms)
//
// Usage: bench/find_in_files [include|generated|many|million]...
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <random>

#include "config/AppSettings.h"
#include "search/FileSearchRunner.h"
#include "search/FindView.h"
#include "../tests/fake_host.h"

using namespace search;

namespace {

QString BenchDir()
{
    const QString dir = qEnvironmentVariable("SV_BENCH_DIR", QStringLiteral("/tmp/scrivlet-bench"));
    QDir().mkpath(dir);
    return dir;
}

bool Exists(const QString& path) { return QFileInfo::exists(path + QStringLiteral("/.complete")); }

void MarkComplete(const QString& path)
{
    QFile f(path + QStringLiteral("/.complete"));
    f.open(QIODevice::WriteOnly);
}

QString MakeIncludeTree()
{
    const QString root = BenchDir() + QStringLiteral("/include");
    if (Exists(root))
        return root;
    std::printf("copying /usr/include ...\n");
    std::fflush(stdout);
    QProcess::execute(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("rm -rf '%1' && mkdir -p '%1' && cd /usr/include && "
                                      "find . -type f -size -1025k ! -empty ! -path '*/.*' -print0 | "
                                      "tar --null -T - -cf - | tar -xf - -C '%1'").arg(root)});
    MarkComplete(root);
    return root;
}

QString MakeGeneratedTree()
{
    const int files = qEnvironmentVariableIntValue("SV_BENCH_FILES") > 0 ? qEnvironmentVariableIntValue("SV_BENCH_FILES")
                                                                          : 50000;
    const QString root = BenchDir() + QStringLiteral("/generated2-%1").arg(files);
    if (Exists(root))
        return root;
    std::printf("writing %d files of 10 KB ...\n", files);
    std::fflush(stdout);
    static const char* words[] = {"alpha", "beta", "gamma", "delta", "value", "index", "buffer", "return",
                                  "static", "const", "struct", "window", "noodle", "haystack", "search",
                                  "result", "line", "count", "pointer", "string", "needy", "thread"};
    std::mt19937 rng(42);
    for (int f = 0; f < files; ++f) {
        const QString dir = root + QStringLiteral("/d%1/e%2").arg(f % 50).arg((f / 50) % 20);
        QDir().mkpath(dir);
        QByteArray text;
        text.reserve(10300);
        while (text.size() < 10240) {
            QByteArray line;
            while (line.size() < 60) {
                const unsigned r = rng();
                // Rare plain, capitalised and longer forms, so the case and
                // whole-word rows differ.
                if (r % 3000 == 0)
                    line += "needle ";
                else if (r % 3000 == 1)
                    line += "Needle ";
                else if (r % 3000 == 2)
                    line += "needles ";
                else
                    line += QByteArray(words[r % (sizeof words / sizeof *words)]) + ' ';
            }
            text += line + '\n';
        }
        QFile out(dir + QStringLiteral("/f%1.txt").arg(f));
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }
    MarkComplete(root);
    return root;
}

QString MakeManyTree(const QString& name, int files)
{
    const QString root = BenchDir() + QLatin1Char('/') + name;
    if (Exists(root))
        return root;
    QDir().mkpath(root);
    for (int f = 0; f < files; ++f) {
        QByteArray text;
        for (int l = 1; l <= 1000; ++l)
            text += "a needle on line " + QByteArray::number(l) + " of file " + QByteArray::number(f) + '\n';
        QFile out(root + QStringLiteral("/f%1.txt").arg(f, 4, 10, QLatin1Char('0')));
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }
    MarkComplete(root);
    return root;
}

double ThreadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The most processor time the interface thread spent handling one event
// (the outermost of nested ones): what the program itself holds the window
// up, apart from waiting for a core on a loaded machine.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    double longestEventMs = 0;
    QString longestEvent;   // its type and receiver
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth++ > 0) {
            const bool r = QApplication::notify(receiver, event);
            --depth;
            return r;
        }
        const double start = ThreadCpuMs();
        const bool r = QApplication::notify(receiver, event);
        const double ms = ThreadCpuMs() - start;
        if (ms > longestEventMs) {
            longestEventMs = ms;
            longestEvent = QStringLiteral("%1 to %2").arg(int(event->type())).arg(QString::fromLatin1(receiver->metaObject()->className()));
        }
        --depth;
        return r;
    }

private:
    int depth = 0;
};

double CpuSeconds(int who)
{
    rusage u;
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Timed {
    double seconds = -1;
    double cpuSeconds = -1;   // user and system time of the tool
    QSet<QString> pairs;   // "path:line"
    int lines = 0;
};

// grep/rg output "path:line:text" -> "path:line".
Timed RunTool(const QString& program, const QStringList& args)
{
    Timed t;
    if (QStandardPaths::findExecutable(program).isEmpty())
        return t;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    p.start(program, args);
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    t.seconds = clock.elapsed() / 1000.0;
    t.cpuSeconds = CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    static const QRegularExpression re(QStringLiteral("^(.*?):(\\d+):"));
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        ++t.lines;
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(line));
        if (m.hasMatch())
            t.pairs.insert(m.captured(1) + QLatin1Char(':') + m.captured(2));
    }
    return t;
}

struct Ours {
    double seconds = 0;
    double cpuSeconds = 0;   // all threads of this process
    double longestStallMs = 0;
    double longestEventMs = 0;
    QString longestEvent;
    int lines = 0;
    double bytesPerLine = 0;
    bool ordered = true;
    QSet<QString> pairs;
};

Ours RunOurs(FakeHost& host, const QString& root, const QString& find, bool matchCase, bool whole, bool regex)
{
    static CFindView* pane = nullptr;
    static FileSearchRunner* runner = nullptr;
    if (!pane) {
        pane = new CFindView(host, 1);
        pane->resize(900, 300);
        pane->show();
        runner = new FileSearchRunner(pane);
    }
    FileSearchRequest r;
    r.findText = find;
    r.folder = root;
    r.includeSubfolders = true;
    r.matchCase = matchCase;
    r.wholeWord = whole;
    r.regularExpression = regex;
    Ours o;
    QEventLoop loop;
    QObject::connect(runner, &FileSearchRunner::finished, &loop, &QEventLoop::quit);
    QElapsedTimer tick;
    QTimer stall;
    stall.setTimerType(Qt::PreciseTimer);
    stall.setInterval(1);
    QObject::connect(&stall, &QTimer::timeout, [&] {
        o.longestStallMs = std::max(o.longestStallMs, double(tick.nsecsElapsed()) / 1e6);
        tick.restart();
    });
    QElapsedTimer clock;
    clock.start();
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    tick.start();
    stall.start();
    app->longestEventMs = 0;
    app->longestEvent.clear();
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    runner->Start(r, nullptr);
    loop.exec();
    o.seconds = clock.elapsed() / 1000.0;
    o.cpuSeconds = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    o.longestEventMs = app->longestEventMs;
    o.longestEvent = app->longestEvent;
    stall.stop();
    ResultList* list = pane->List();
    o.lines = list->Count();
    o.bytesPerLine = o.lines ? double(list->Store().MemoryBytes()) / o.lines : 0;
    QString lastPath;
    int lastLine = 0;
    for (int i = 0; i < list->Count(); ++i) {
        QString path;
        int line = 0;
        if (!ParseResultLine(list->Line(i).text, list->Line(i).pathLength, &path, &line))
            continue;
        if (path == lastPath && line < lastLine)
            o.ordered = false;
        lastPath = path;
        lastLine = line;
        o.pairs.insert(path + QLatin1Char(':') + QString::number(line));
    }
    return o;
}

void Row(FakeHost& host, const QString& name, const QString& root, const QString& find, bool matchCase, bool whole,
         bool regex = false)
{
    QStringList grepArgs = {regex ? QStringLiteral("-rnEa") : QStringLiteral("-rnFa"), QStringLiteral("--exclude=.*"),
                            QStringLiteral("--exclude-dir=.*")};
    QStringList rgArgs = {regex ? QStringLiteral("-na") : QStringLiteral("-nFa"), QStringLiteral("--no-heading"),
                          QStringLiteral("--no-ignore"), QStringLiteral("--max-filesize"), QStringLiteral("1M"),
                          QStringLiteral("--no-messages")};
    if (!matchCase) {
        grepArgs << QStringLiteral("-i");
        rgArgs << QStringLiteral("-i");
    }
    if (whole) {
        grepArgs << QStringLiteral("-w");
        rgArgs << QStringLiteral("-w");
    }
    grepArgs << QStringLiteral("--") << find << root;
    QStringList rg1 = rgArgs;
    rg1 << QStringLiteral("-j1") << QStringLiteral("--") << find << root;
    rgArgs << QStringLiteral("--") << find << root;

    // Warm the page cache so every tool reads from memory.
    RunTool(QStringLiteral("grep"), grepArgs);
    const Ours ours = RunOurs(host, root, find, matchCase, whole, regex);
    // The walk alone, without the pane.
    double engineSeconds = 0;
    {
        FileSearchRequest r;
        r.findText = find;
        r.folder = root;
        r.includeSubfolders = true;
        r.matchCase = matchCase;
        r.wholeWord = whole;
        r.regularExpression = regex;
        int count = 0;
        FileSearchCallbacks cb;
        cb.line = [&](FileSearchLine&&) { ++count; };
        cb.hit = [&](const FileSearchHit&) { ++count; };
        QElapsedTimer clock;
        clock.start();
        RunFileSearch(r, cb);
        engineSeconds = clock.nsecsElapsed() / 1e9;
    }
    const Timed grep = RunTool(QStringLiteral("grep"), grepArgs);
    const Timed rgOne = RunTool(QStringLiteral("rg"), rg1);
    const Timed rgAll = RunTool(QStringLiteral("rg"), rgArgs);
    const QString opts = QStringLiteral("%1%2%3").arg(matchCase ? QStringLiteral("case") : QStringLiteral("nocase"),
                                                      whole ? QStringLiteral(",whole") : QString(),
                                                      regex ? QStringLiteral(",regex") : QString());
    auto fmt = [](double s) { return s < 0 ? QStringLiteral("   n/a") : QString::asprintf("%6.3f", s); };
    std::printf("%-10s %-13s %-14s scrivlet %s s (walk alone %s s) | grep -rn%s %s s | rg -j1 %s s | rg %s s | lines %7d | same as grep: %-3s | "
                "ordered: %-3s | longest stall %.1f ms (longest event %.1f ms of CPU) | %.0f bytes per line\n",
                qPrintable(name), qPrintable(opts), qPrintable("'" + find + "'"), qPrintable(fmt(ours.seconds)),
                qPrintable(fmt(engineSeconds)), regex ? "E" : "F", qPrintable(fmt(grep.seconds)), qPrintable(fmt(rgOne.seconds)), qPrintable(fmt(rgAll.seconds)),
                ours.lines, ours.pairs == grep.pairs ? "yes" : "NO", ours.ordered ? "yes" : "NO",
                ours.longestStallMs, ours.longestEventMs, ours.bytesPerLine);
    // On a loaded machine wall times follow the share of the cores each
    // process gets; processor times compare the work itself.
    std::printf("    processor time: scrivlet %.3f s (worker and interface) | grep %.3f s\n", ours.cpuSeconds,
                grep.cpuSeconds);
    if (qEnvironmentVariableIsSet("SV_BENCH_VERBOSE"))
        std::printf("    longest event: %s\n", qPrintable(ours.longestEvent));
    if (ours.pairs != grep.pairs) {
        int shown = 0;
        for (const QString& p : ours.pairs)
            if (!grep.pairs.contains(p) && shown++ < 3)
                std::printf("    only scrivlet: %s\n", qPrintable(p));
        shown = 0;
        for (const QString& p : grep.pairs)
            if (!ours.pairs.contains(p) && shown++ < 3)
                std::printf("    only grep: %s\n", qPrintable(p));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    AppSettings settings{AppSettings::InMemory{}};
    ScopedSettings scoped(settings);
    FakeHost host;
    QStringList which;
    for (int i = 1; i < argc; ++i)
        which << QString::fromLocal8Bit(argv[i]);
    if (which.isEmpty())
        which = {QStringLiteral("include"), QStringLiteral("generated"), QStringLiteral("many"),
                 QStringLiteral("million")};
    if (QStandardPaths::findExecutable(QStringLiteral("rg")).isEmpty())
        std::printf("ripgrep not installed (apt-get install ripgrep): its columns show n/a\n");
    for (const QString& w : which) {
        if (w == QLatin1String("include")) {
            const QString root = MakeIncludeTree();
            for (const QString& find : {QStringLiteral("printf"), QStringLiteral("unlikely_name_xyz")}) {
                Row(host, w, root, find, true, false);
                Row(host, w, root, find, false, false);
                Row(host, w, root, find, true, true);
            }
            // Regular expressions: alternation with a repeat, classes and
            // word edges, a counted repeat.
            for (const QString& find : {QStringLiteral("(NULL|module)+"), QStringLiteral("\\bstatic\\s+inline\\b"),
                                        QStringLiteral("[0-9]x{2}[a-f]")})
                Row(host, w, root, find, true, false, true);
        } else if (w == QLatin1String("generated")) {
            const QString root = MakeGeneratedTree();
            Row(host, w, root, QStringLiteral("needle"), true, false);
            Row(host, w, root, QStringLiteral("needle"), false, false);
            Row(host, w, root, QStringLiteral("needle"), true, true);
        } else if (w == QLatin1String("many")) {
            Row(host, w, MakeManyTree(w, 200), QStringLiteral("needle"), true, false);
        } else if (w == QLatin1String("million")) {
            Row(host, w, MakeManyTree(w, 1000), QStringLiteral("needle"), true, false);
        }
    }
    return 0;
}
