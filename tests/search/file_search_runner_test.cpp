// Find in Files on its worker: results reach the pane in order and in
// batches, a second search replaces the first cleanly, Abort still ends with
// the completion line.
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "search/FileSearchRunner.h"
#include "search/FindView.h"
#include "search_fixture.h"

using namespace search;
using namespace searchtest;

namespace {

// The pane is declared before the runner, so it is constructed first and its address is ready when
// the runner receives it.
struct RunnerTest : SearchFixture {
    CFindView pane{host, 1};
    FileSearchRunner runner{&pane};

    // files x lines, every line "hit <file> <line>" and, on every third
    // file, "other" instead.
    void MakeTree(int files, int lines)
    {
        // The files are spread over folders d0 to d6; every third file (f % 3 == 2) holds other
        // instead of hit, so 30 files give 20 files with hits.
        for (int f = 0; f < files; ++f) {
            QByteArray text;
            for (int l = 1; l <= lines; ++l)
                text += (f % 3 == 2 ? "other " : "hit ") + QByteArray::number(f) + " " + QByteArray::number(l) + "\n";
            WriteFile(QStringLiteral("d%1/f%2.txt").arg(f % 7).arg(f), text);
        }
    }
    FileSearchRequest Request(const QString& find)
    {
        FileSearchRequest r;
        r.findText = find;
        r.folder = temp.path();
        r.includeSubfolders = true;
        return r;
    }
    // Waits until the spy has seen count emissions, and gives up when a single 20-second wait
    // passes without a new one.
    bool WaitFinished(QSignalSpy& spy, int count = 1)
    {
        while (spy.count() < count)
            if (!spy.wait(20000))
                return false;
        return true;
    }
};

} // namespace

TEST_F(RunnerTest, LinesArriveInScanOrderWithTheCompletionLine)
{
    MakeTree(30, 400);   // 20 files with 400 hits each
    QSignalSpy done(&runner, &FileSearchRunner::finished);
    // Start returns at once, and the Abort button stays enabled while the worker runs.
    runner.Start(Request("hit"), &Options());
    EXPECT_TRUE(pane.AbortButton()->isEnabled());
    ASSERT_TRUE(WaitFinished(done));
    // 400 hits in each of 20 files make 8000; the runner also copies the totals into the shared
    // options.
    EXPECT_EQ(runner.LastOccurrences(), 8000);
    EXPECT_EQ(runner.LastFiles(), 20);
    EXPECT_EQ(Options().occurrences, 8000);
    EXPECT_EQ(Options().files, 20);
    ResultList* list = pane.List();
    ASSERT_EQ(list->Count(), 8000);
    // Within each file the line numbers run 1..400 without a gap.
    QString lastPath;
    int expected = 0;
    // Checks that each file's lines arrive together and are numbered 1 to 400, which fails if
    // batches from different files interleave or arrive out of order.
    for (int i = 0; i < list->Count(); ++i) {
        QString path;
        int line = 0;
        ASSERT_TRUE(ParseResultLine(list->Line(i).text, list->Line(i).pathLength, &path, &line));
        if (path != lastPath) {
            EXPECT_EQ(expected, lastPath.isEmpty() ? 0 : 400);
            lastPath = path;
            expected = 0;
        }
        EXPECT_EQ(line, ++expected);
    }
    EXPECT_TRUE(host.status.startsWith(QStringLiteral("Find 'hit' completed: 8000 occurrences in 20 files, ")));
    EXPECT_TRUE(host.status.endsWith(QStringLiteral(" second consumed.")));
    EXPECT_FALSE(pane.AbortButton()->isEnabled());
    EXPECT_TRUE(pane.ClearButton()->isEnabled());
}

TEST_F(RunnerTest, SecondSearchReplacesTheFirst)
{
    // Of 300 files with 100 lines each, the 100 with f % 3 == 2 hold other.
    MakeTree(300, 100);
    QSignalSpy done(&runner, &FileSearchRunner::finished);
    runner.Start(Request("hit"), &Options());
    // The short pause lets the first search get going before the second one replaces it.
    QTest::qWait(5);
    runner.Start(Request("other"), &Options());
    ASSERT_TRUE(WaitFinished(done));
    QTest::qWait(50);
    EXPECT_EQ(done.count(), 1);   // the first never reports
    ResultList* list = pane.List();
    // Only the second search's lines remain: 100 files with 100 other lines each.
    EXPECT_EQ(list->Count(), 100 * 100);
    for (int i = 0; i < list->Count(); ++i)
        ASSERT_TRUE(list->Line(i).text.contains(QStringLiteral("): other "))) << list->Line(i).text.toStdString();
}

TEST_F(RunnerTest, AbortEndsWithTheCountsReached)
{
    MakeTree(300, 100);
    QSignalSpy done(&runner, &FileSearchRunner::finished);
    runner.Start(Request("hit"), &Options());
    // Clicking Abort right away stops the walk early, so the count reached stays below the full
    // 20000.
    pane.AbortButton()->click();
    ASSERT_TRUE(WaitFinished(done));
    EXPECT_LT(runner.LastOccurrences(), 200 * 100);
    // After an abort the pane lines and the occurrence count still agree, so no batch is lost or
    // added.
    EXPECT_EQ(pane.List()->Count(), runner.LastOccurrences());
    EXPECT_TRUE(host.status.startsWith(QStringLiteral("Find 'hit' completed: %1 occurrences").arg(runner.LastOccurrences())));
}

TEST_F(RunnerTest, InvalidFolder)
{
    QSignalSpy done(&runner, &FileSearchRunner::finished);
    FileSearchRequest r = Request("x");
    // The leading space is trimmed, as the message below shows the path without it.
    r.folder = QStringLiteral(" /no/such/place");
    // Start clears the earlier line even though this search fails.
    pane.AddPlainLine("old");
    runner.Start(r, &Options());
    ASSERT_TRUE(WaitFinished(done));
    EXPECT_EQ(host.status, QStringLiteral("Invalid search path: /no/such/place"));
    EXPECT_EQ(pane.List()->Count(), 0);
    EXPECT_FALSE(pane.AbortButton()->isEnabled());
}

TEST_F(RunnerTest, CompletionLineReportsSkippedFilesAndInvalidExpressions)
{
    // The 1,100,001-byte file is over the 1 MiB default, so only small.txt is searched, and the
    // skipped file is added to the completion line.
    WriteFile("big.log", QByteArray(1100000, 'a') + "\nhit\n");
    WriteFile("small.txt", "hit\n");
    QSignalSpy done(&runner, &FileSearchRunner::finished);
    runner.Start(Request("hit"), &Options());
    ASSERT_TRUE(WaitFinished(done));
    EXPECT_TRUE(host.status.startsWith("Find 'hit' completed: 1 occurrences in 1 files, "));
    EXPECT_TRUE(host.status.endsWith(" second consumed. 1 files over 1 MiB skipped.")) << host.status.toStdString();

    FileSearchRequest r = Request("(hit");
    r.regularExpression = true;
    runner.Start(r, &Options());
    // On the second finished emission, the pattern error becomes both the status text and the
    // single pane line.
    ASSERT_TRUE(WaitFinished(done, 2));
    EXPECT_EQ(host.status, "Invalid regular expression: missing closing parenthesis at character 5.");
    ASSERT_EQ(pane.List()->Count(), 1);
    EXPECT_EQ(pane.List()->Line(0).text, host.status);
}
