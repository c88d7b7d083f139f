// Change markers and .gitignore-aware Find in Files, next to git and ripgrep.
//
//   markers  a committed 10,000-line file with 1,000 lines changed (and one
//            of 1,000,000 lines, all changed): the comparison on the worker
//            (copy of the text to marks handed over), the longest stall of
//            the interface thread while the marks are laid, and the time of
//            `git diff --no-color` on the same file.
//   search   Find in Files with .gitignore honoured over a real work tree
//            ($SV_BENCH_REPO, default: this source tree) next to `rg -j1`,
//            and whether both found the same (file, line) pairs.
//
// Usage: bench/vcs [markers|search]...
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "search/FileSearch.h"
#include "vcs/ChangeTracker.h"
#include "../tests/fake_host.h"

namespace {

using Sci = QsciScintillaBase;

QByteArray Git(const QString& dir, const QStringList& args, double* seconds = nullptr)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GIT_CONFIG_NOSYSTEM", "1");
    env.insert("GIT_CONFIG_GLOBAL", "/dev/null");
    env.insert("GIT_AUTHOR_NAME", "b");
    env.insert("GIT_AUTHOR_EMAIL", "b@b");
    env.insert("GIT_COMMITTER_NAME", "b");
    env.insert("GIT_COMMITTER_EMAIL", "b@b");
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start("git", args);
    p.waitForFinished(-1);
    if (seconds)
        *seconds = clock.nsecsElapsed() / 1e9;
    return p.readAllStandardOutput();
}

void MarkerRow(int lines, int every)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/file.txt";
    QByteArray committed, edited;
    for (int i = 0; i < lines; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + " of the committed text\n";
        committed += line;
        edited += (i % every == 0) ? "changed " + QByteArray::number(i) + "\n" : line;
    }
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(committed);
    }
    Git(dir.path(), {"init", "-q"});
    Git(dir.path(), {"add", "file.txt"});
    Git(dir.path(), {"commit", "-q", "-m", "c"});
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(edited);
    }
    double gitSeconds = 0;
    Git(dir.path(), {"diff", "--no-color"}, &gitSeconds);   // warm
    const QByteArray diff = Git(dir.path(), {"diff", "--no-color"}, &gitSeconds);

    FakeHost host;
    FakeDocument* doc = host.AddDocument(file);
    doc->textView->OpenDocument(file, EncodingDetect);
    doc->Widget()->resize(800, 600);
    doc->Widget()->show();
    vcs::TrackerOptions options;
    options.addedColor = 0x00A000;
    options.modifiedColor = 0xA06000;
    options.deletedColor = 0x0000C0;
    vcs::ChangeTracker tracker(doc, doc->textView, options);
    QEventLoop wait;
    auto settle = [&] {
        while (!tracker.Fresh())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    settle();

    // Measure one full comparison after an edit: from the request to the
    // marks shown, with a 1 ms heartbeat timing the interface thread.
    double longestStallMs = 0;
    QElapsedTimer tick;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, tick.nsecsElapsed() / 1e6);
        tick.restart();
    });
    doc->textView->Send(Sci::SCI_SETTARGETRANGE, 0, 0);
    doc->textView->SendStr(Sci::SCI_REPLACETARGET, 0, "");
    QElapsedTimer clock;
    clock.start();
    tick.start();
    beat.start();
    tracker.CompareNow();
    settle();
    // The marks of a large result go in over several turns.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    beat.stop();
    const double seconds = clock.nsecsElapsed() / 1e9 - 0.2;

    int marked = 0;
    for (long line = 0, n = doc->textView->Send(Sci::SCI_GETLINECOUNT); line < n; ++line)
        if (doc->textView->Send(Sci::SCI_MARKERGET, line) & vcs::kChangeMarkerMask)
            ++marked;
    std::printf("markers %8d lines %7d changed: %8.1f ms to marks, longest stall %6.1f ms (goal < 16), "
                "%d lines marked, %zu hunks | git diff --no-color %8.1f ms (%d bytes)\n",
                lines, lines / every, seconds * 1000, longestStallMs, marked, tracker.Hunks().size(),
                gitSeconds * 1000, int(diff.size()));
    std::fflush(stdout);
}

QSet<QString> Pairs(const QByteArray& out, QRegularExpression re)
{
    QSet<QString> pairs;
    for (const QByteArray& line : out.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(line));
        if (m.hasMatch())
            pairs.insert(m.captured(1) + ':' + m.captured(2));
    }
    return pairs;
}

void SearchRow(const QString& root, const QString& find)
{
    QSet<QString> ours;
    search::FileSearchRequest r;
    r.findText = find;
    r.folder = root;
    r.includeSubfolders = true;
    r.matchCase = true;
    r.honourGitIgnore = true;
    search::FileSearchCallbacks cb;
    static const QRegularExpression oursRe(QStringLiteral("^(.*)\\((\\d+)\\): "));
    cb.line = [&](search::FileSearchLine&& l) {
        const QRegularExpressionMatch m = oursRe.match(l.text);
        if (m.hasMatch())
            ours.insert(m.captured(1) + ':' + m.captured(2));
    };
    search::RunFileSearch(r, cb);   // warm the page cache
    ours.clear();
    QElapsedTimer clock;
    clock.start();
    const search::FileSearchResult result = search::RunFileSearch(r, cb);
    const double seconds = clock.nsecsElapsed() / 1e9;

    double rgSeconds = -1;
    QSet<QString> theirs;
    if (!QStandardPaths::findExecutable("rg").isEmpty()) {
        QProcess p;
        QElapsedTimer c;
        c.start();
        p.start("rg", {"-j1", "-nFa", "--no-heading", "--max-filesize", "1M", "--no-messages", "--", find, root});
        p.waitForFinished(-1);
        rgSeconds = c.nsecsElapsed() / 1e9;
        static const QRegularExpression rgRe(QStringLiteral("^(.*?):(\\d+):"));
        theirs = Pairs(p.readAllStandardOutput(), rgRe);
    }
    std::printf("search \"%s\" in %s: %7.1f ms, %d lines, %d entries skipped by .gitignore | rg -j1 %7.1f ms, "
                "%d lines, same lines: %s (%d only ours, %d only rg)\n",
                qPrintable(find), qPrintable(root), seconds * 1000, int(ours.size()), result.skippedIgnored,
                rgSeconds * 1000, int(theirs.size()), ours == theirs ? "yes" : "no",
                int((ours - theirs).size()), int((theirs - ours).size()));
    for (const QString& s : (ours - theirs).values().mid(0, 5))
        std::printf("  only ours: %s\n", qPrintable(s));
    for (const QString& s : (theirs - ours).values().mid(0, 5))
        std::printf("  only rg:   %s\n", qPrintable(s));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList rows = app.arguments().mid(1);
    if (rows.isEmpty())
        rows = {"markers", "search"};
    for (const QString& row : rows) {
        if (row == "markers") {
            MarkerRow(10000, 10);
            MarkerRow(1000000, 1);
        } else if (row == "search") {
            const QString repo = qEnvironmentVariable("SV_BENCH_REPO", QStringLiteral(SV_SOURCE_DIR));
            SearchRow(repo, "Worker");
            SearchRow(repo, "include");
        }
    }
    return 0;
}
