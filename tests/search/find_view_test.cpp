// The result pane: line format, parsing, scroll extent, buttons and
// navigation.
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "search/FindView.h"
#include "search_fixture.h"

using namespace search;
using namespace searchtest;

namespace {
using FindViewTest = SearchFixture;
}

TEST(ResultLineFormat, FormatAndParse)
{
    EXPECT_EQ(FormatResultLine("/a/b.c", 12, "text"), QStringLiteral("/a/b.c(12): text"));
    EXPECT_EQ(FormatResultLine("/p", 1, QString(600, 'x')).size(), 511);
    struct Case { QString text; int pathLength; bool ok; QString path; int line; };
    const Case cases[] = {
        {"/a/b.c(12): text", -1, true, "/a/b.c", 12},
        {"/a/f (copy)/x(3): y", -1, true, "/a/f (copy)/x", 3},          // "(" in the path
        {"/a/x(1).txt(7): z(2): w", 13, true, "/a/x(1).txt", 7},        // known path length
        {"/a/x(1).txt(7): z", -1, true, "/a/x(1).txt", 7},
        {"Cannot open file: /x error:1", -1, false, "", 0},
        {"/a(): t", -1, false, "", 0},
    };
    for (const Case& c : cases) {
        QString path;
        int line = -1;
        EXPECT_EQ(ParseResultLine(c.text, c.pathLength, &path, &line), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(path, c.path) << c.text.toStdString();
            EXPECT_EQ(line, c.line) << c.text.toStdString();
        }
    }
}

TEST_F(FindViewTest, ButtonsFollowTheSearch)
{
    CFindView pane(host, 1);
    EXPECT_FALSE(pane.AbortButton()->isEnabled());
    EXPECT_FALSE(pane.ClearButton()->isEnabled());
    EXPECT_TRUE(pane.OpenAllButton()->isEnabled());
    host.status = "old";
    pane.BeginSearch(true);
    EXPECT_TRUE(pane.AbortButton()->isEnabled());
    EXPECT_TRUE(pane.ClearButton()->isEnabled());
    EXPECT_TRUE(host.status.isEmpty());
    bool aborted = false;
    pane.onAbort = [&] { aborted = true; };
    pane.AbortButton()->click();
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(pane.AbortRequested());
    EXPECT_FALSE(pane.AbortButton()->isEnabled());
    pane.EndSearch("done");
    EXPECT_EQ(host.status, QStringLiteral("done"));
    pane.AddPlainLine("x");
    pane.ClearButton()->click();
    EXPECT_EQ(pane.List()->Count(), 0);
    EXPECT_FALSE(pane.ClearButton()->isEnabled());
    EXPECT_TRUE(host.status.isEmpty());
    pane.BeginSearch(false);
    EXPECT_FALSE(pane.AbortRequested());
    EXPECT_TRUE(pane.ClearButton()->isEnabled());
}

TEST_F(FindViewTest, WidestLineSetsTheHorizontalExtent)
{
    CFindView pane(host, 2);
    pane.resize(300, 200);
    pane.show();
    ResultList* list = pane.List();
    pane.AddPlainLine("short");
    const int narrow = list->Widest();
    pane.AddPlainLine(QString(400, 'w'));
    EXPECT_GT(list->Widest(), narrow);
    EXPECT_EQ(list->Widest(), list->fontMetrics().horizontalAdvance(QString(400, 'w')));
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    pane.AddPlainLine("tiny");
    EXPECT_EQ(list->Widest(), list->fontMetrics().horizontalAdvance(QString(400, 'w')));
    pane.Clear();
    EXPECT_EQ(list->Widest(), 0);
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
}

TEST_F(FindViewTest, NavigateOpensTheFileAtTheLine)
{
    QByteArray text;
    for (int i = 1; i <= 50; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    const QString path = WriteFile("dir (1)/f(2).txt", text);
    CFindView pane(host, 1);
    pane.AddPlainLine("Cannot open file: /x error:1");
    pane.AddResultLine(path, 20, "line 20");
    pane.AddResultLine("/no/such/file", 3, "x");
    pane.Navigate(0);   // a message line: nothing
    EXPECT_TRUE(host.opened.isEmpty());
    // Enter on the selected line is a double click.
    pane.List()->SetCurrentRow(1);
    QTest::keyClick(pane.List(), Qt::Key_Return);
    ASSERT_EQ(host.opened, QStringList{path});
    CTextView* v = host.active->textView;
    EXPECT_EQ(v->Send(B::SCI_LINEFROMPOSITION, v->Send(B::SCI_GETCURRENTPOS)), 19);
    pane.Navigate(2);
    EXPECT_EQ(host.status, QStringLiteral("Cannot locate file /no/such/file."));
}

TEST_F(FindViewTest, UnsavedDocumentIsReachedThroughItsWindow)
{
    FakeDocument* untitled = host.AddDocument(QStringLiteral("<new>"));
    SetText(untitled->textView, "a\nb\nfind me\n");
    host.AddDocument(QStringLiteral("/tmp/other.txt"));
    CFindView pane(host, 1);
    pane.AddDocumentResultLine(untitled, 3, "find me\n");
    pane.Navigate(0);
    EXPECT_EQ(untitled->activations, 1);
    EXPECT_EQ(untitled->textView->Send(B::SCI_LINEFROMPOSITION, untitled->textView->Send(B::SCI_GETCURRENTPOS)), 2);
    // Once the window is gone the line leads nowhere.
    host.documents.erase(host.documents.begin());
    pane.Navigate(0);
    EXPECT_EQ(host.status, QStringLiteral("Cannot locate file <new>."));
}
