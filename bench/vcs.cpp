// Change markers and .gitignore-aware Find in Files, next to git and ripgrep.
//
//   markers  a committed 10,000-line file opened unchanged, then 1,000 of its
//            lines edited in the view one by one (and a committed
//            1,000,000-line file whose every line is replaced in one edit):
//            the copy of the text on the interface thread, the worker's
//            comparison, the longest single turn spent laying the marks
//            (goal under 16 ms), the longest gap between ticks of a 1 ms
//            timer while all that happens, and `git diff --no-color` of the
//            same edited file.
//   search   Find in Files with .gitignore honoured over a real work tree
//            ($SV_BENCH_REPO, default: this source tree; $SV_BENCH_FIND, the
//            text to find, default two words of this tree) next to `rg -j1`
//            told to read the same ignore files (.gitignore and
//            info/exclude), and whether both found the same (file, line)
//            pairs. "n/a" when rg is not installed.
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

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// lines: the file's length; every: one line in `every` is changed;
// lineByLine: each changed line is its own edit in the view (as typing
// makes them), else the whole text is replaced in one edit.
void MarkerRow(int lines, int every, bool lineByLine)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/file.txt";
    QByteArray committed, edited;
    for (int i = 0; i < lines; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + " of the committed text\n";
        committed += line;
        edited += (i % every == 0) ? "changed " + QByteArray::number(i) + "\n" : line;
    }
    WriteFile(file, committed);
    Git(dir.path(), {"init", "-q"});
    Git(dir.path(), {"add", "file.txt"});
    Git(dir.path(), {"commit", "-q", "-m", "c"});

    FakeHost host;
    FakeDocument* doc = host.AddDocument(file);
    CTextView* view = doc->textView;
    view->OpenDocument(file, EncodingDetect);
    doc->Widget()->resize(800, 600);
    doc->Widget()->show();
    vcs::TrackerOptions options;
    options.addedColor = 0x00A000;
    options.modifiedColor = 0xA06000;
    options.deletedColor = 0x0000C0;
    vcs::ChangeTracker tracker(doc, view, options);
    auto settle = [&] {
        while (!tracker.Fresh())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    settle();

    // The edits, made in the view for real.
    if (lineByLine) {
        for (int i = 0; i < lines; i += every) {
            const QByteArray text = "changed " + QByteArray::number(i);
            view->Send(Sci::SCI_SETTARGETRANGE, uintptr_t(view->Send(Sci::SCI_POSITIONFROMLINE, uintptr_t(i))),
                       view->Send(Sci::SCI_GETLINEENDPOSITION, uintptr_t(i)));
            view->SendStr(Sci::SCI_REPLACETARGET, uintptr_t(text.size()), text.constData());
        }
    } else {
        view->Send(Sci::SCI_SETTARGETRANGE, 0, view->TextLength());
        view->SendStr(Sci::SCI_REPLACETARGET, uintptr_t(edited.size()), edited.constData());
    }
    if (view->TextRange(0, view->TextLength()) != edited) {
        std::fprintf(stderr, "the edited text is not the expected one\n");
        std::exit(1);
    }

    // From here the interface thread is timed by a 1 ms heartbeat while the
    // change reaches the tracker as typing does (a content update, then the
    // pause) and the marks are laid.
    double longestGapMs = 0;
    QElapsedTimer tick, clock;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, tick.nsecsElapsed() / 1e6);
        tick.restart();
    });
    clock.start();
    tick.start();
    beat.start();
    while (clock.elapsed() < 120000 && !(tracker.Fresh() && !tracker.Hunks().empty() && tracker.MarksLaid()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double toMarksMs = clock.nsecsElapsed() / 1e6;
    // Anything the marks set off afterwards (the component reports them as
    // a change of content) belongs to the stall as well.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    beat.stop();
    const int expected = lines / every + (lines % every ? 1 : 0);
    int shown = 0;
    for (long line = 0, count = view->Send(Sci::SCI_GETLINECOUNT); line < count; ++line)
        if (view->Send(Sci::SCI_MARKERGET, uintptr_t(line)) & vcs::kChangeMarkerMask)
            ++shown;
    const vcs::ChangeTracker::Timings t = tracker.LastTimings();

    WriteFile(file, edited);
    double gitSeconds = 0;
    Git(dir.path(), {"diff", "--no-color"}, &gitSeconds);   // warm
    const QByteArray diff = Git(dir.path(), {"diff", "--no-color"}, &gitSeconds);

    std::printf("markers %7d lines, %7d changed %s: copy %6.1f ms + worker %7.1f ms, longest turn laying marks "
                "%6.1f ms (goal < 16), longest gap %6.1f ms, edit to marks %7.1f ms, %d of %d lines marked "
                "| git diff --no-color %7.1f ms (%d bytes)\n",
                lines, expected, lineByLine ? "line by line" : "in one edit ", t.copyMs, t.workMs,
                t.longestApplyMs, longestGapMs, toMarksMs, shown, expected, gitSeconds * 1000, int(diff.size()));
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
        // The same rules as the walk: .gitignore files and info/exclude only
        // (no .ignore files, no global excludes, no configuration), hidden
        // names skipped, files up to 1 MiB, every byte searched.
        p.start("rg", {"-j1", "-nFa", "--no-heading", "--no-config", "--no-ignore-dot", "--no-ignore-global",
                       "--max-filesize", "1M", "--no-messages", "--", find, root});
        p.waitForFinished(-1);
        rgSeconds = c.nsecsElapsed() / 1e9;
        static const QRegularExpression rgRe(QStringLiteral("^(.*?):(\\d+):"));
        theirs = Pairs(p.readAllStandardOutput(), rgRe);
    }
    if (rgSeconds < 0) {
        std::printf("search \"%s\" in %s: %7.1f ms, %d lines, %d entries skipped by .gitignore | rg -j1 n/a "
                    "(not installed), same lines: n/a\n",
                    qPrintable(find), qPrintable(root), seconds * 1000, int(ours.size()), result.skippedIgnored);
        std::fflush(stdout);
        return;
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
            MarkerRow(10000, 10, true);
            MarkerRow(1000000, 1, false);
        } else if (row == "search") {
            const QString repo = qEnvironmentVariable("SV_BENCH_REPO", QStringLiteral(SV_SOURCE_DIR));
            const QString find = qEnvironmentVariable("SV_BENCH_FIND");
            if (!find.isEmpty()) {
                SearchRow(repo, find);
            } else {
                SearchRow(repo, "Worker");
                SearchRow(repo, "include");
            }
        }
    }
    return 0;
}
