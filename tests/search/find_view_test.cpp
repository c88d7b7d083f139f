// The result pane: line format, parsing, scroll extent, buttons and
// navigation.
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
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

// Lines added one at a time join the last batch; a line's path, number and
// attached window stay its own whatever batch it ended up in.
TEST(ResultStore, LinesKeepTheirTextLocationAndDocumentAcrossBatches)
{
    QWidget untitled;
    ResultStore store;
    ResultBatch message;
    message.AddPlain("Cannot open file: /x(1): y error:1");
    store.Append(std::move(message));
    for (int i = 1; i <= 300; ++i) {
        ResultBatch one;
        one.AddResult(i % 2 ? "/a/f(1).c" : "<new 1>", i, QStringLiteral("text %1\n").arg(i));
        if (i == 200)
            one.AttachDocument(&untitled);
        store.Append(std::move(one));
    }
    ResultBatch bulk;
    const QString longPath = "/" + QString(600, QChar(0x00E9));
    for (int i = 0; i < 3; ++i)
        bulk.AddResult(longPath, 42, std::string_view("same line"));
    bulk.AddFileResult("/b/\xff.c", 9, "t\xc3\xa9");
    store.Append(std::move(bulk));
    ASSERT_EQ(store.Count(), 305);

    struct Case { int row; QString text; bool located; QString path; int line; bool document; };
    const Case cases[] = {
        {0, "Cannot open file: /x(1): y error:1", false, "", 0, false},
        {1, "/a/f(1).c(1): text 1\n", true, "/a/f(1).c", 1, false},
        {200, "<new 1>(200): text 200\n", true, "<new 1>", 200, true},
        {201, "/a/f(1).c(201): text 201\n", true, "/a/f(1).c", 201, false},
        {303, FormatResultLine(longPath, 42, "same line"), true, longPath, 42, false},
        {304, QFile::decodeName("/b/\xff.c") + QString::fromUtf8("(9): t\xc3\xa9"), true,
         QFile::decodeName("/b/\xff.c"), 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(store.Text(c.row), c.text);
        QString path;
        int line = 0;
        EXPECT_EQ(store.Location(c.row, &path, &line), c.located);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(store.Document(c.row) == &untitled, c.document);
        EXPECT_EQ(store.Line(c.row).pathLength, c.located ? std::min<int>(c.path.size(), 511) : -1);
    }
    EXPECT_EQ(store.Text(303).size(), 511);
    EXPECT_EQ(store.Text(302), store.Text(303));
    EXPECT_TRUE(store.Text(305).isEmpty());
    EXPECT_TRUE(store.Text(-1).isEmpty());
}

TEST_F(FindViewTest, CopyPutsTheCurrentLineOnTheClipboard)
{
    CFindView pane(host, 1);
    pane.AddResultLine("/p/a.c", 3, "one\ttwo\r\n");
    pane.AddPlainLine("message");
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(pane.List(), Qt::Key_C, Qt::ControlModifier);   // no current line: nothing
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    pane.List()->SetCurrentRow(0);
    QTest::keyClick(pane.List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/p/a.c(3): one    two");
}

// A cleared list of many lines is freed on a worker; the list takes new
// lines at once.
TEST_F(FindViewTest, ClearingManyLinesLeavesAnEmptyListThatTakesNewOnes)
{
    CFindView pane(host, 1);
    for (int round = 0; round < 2; ++round) {
        ResultBatch many;
        for (int i = 0; i < 50000; ++i)
            many.AddFileResult("/p/f" + std::to_string(i / 100) + ".c", i % 100 + 1, "hit");
        EXPECT_EQ(pane.AppendBatch(std::move(many)), 49999);
        EXPECT_EQ(pane.List()->Line(49999).text, "/p/f499.c(100): hit");
        pane.Clear();
        EXPECT_EQ(pane.List()->Count(), 0);
        pane.AddPlainLine("x");
        EXPECT_EQ(pane.List()->Line(0).text, "x");
        pane.Clear();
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

// The horizontal extent must cover the real (fractional) width of the widest
// line in whatever font the list has, or the end of a long line cannot be
// scrolled into view. Several fonts and sizes are tried so that at least one
// has a fractional advance on any machine (DejaVu Sans Mono 9 pt: 7.22 px).
TEST_F(FindViewTest, WidestLineSetsTheHorizontalExtent)
{
    CFindView pane(host, 2);
    pane.resize(300, 200);
    pane.show();
    ResultList* list = pane.List();
    QList<QFont> fonts{list->font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont)};
    for (int size : {7, 9, 10, 11, 13}) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSize(size);
        fonts.append(fixed);
    }
    const QString lines[] = {QString(400, 'w'), QString(350, 'M') + "\t\tend", QString(300, QChar(0x00FC)),
                             QString(200, QChar(0x4E2D))};
    for (const QFont& font : fonts) {
        for (const QString& line : lines) {
            SCOPED_TRACE(font.toString().toStdString() + " / " + line.left(3).toStdString());
            pane.Clear();
            list->setFont(font);
            pane.AddPlainLine("short");
            const int narrow = list->Widest();
            pane.AddPlainLine(line);
            QString shown = line;
            shown.replace('\t', "    ");
            const qreal real = QFontMetricsF(list->font()).horizontalAdvance(shown);
            EXPECT_GT(list->Widest(), narrow);
            EXPECT_GE(list->Widest(), real);
            EXPECT_LE(list->Widest(), real + 1);
            // The last pixel of the line can be scrolled to.
            QScrollBar* h = list->horizontalScrollBar();
            EXPECT_GE(h->maximum() + list->viewport()->width(), real);
            const int wide = list->Widest();
            pane.AddPlainLine("tiny");
            EXPECT_EQ(list->Widest(), wide);
            // A font change measures again in the new font.
            QFont larger = list->font();
            larger.setPointSizeF(larger.pointSizeF() * 2);
            list->setFont(larger);
            EXPECT_GE(list->Widest(), QFontMetricsF(larger).horizontalAdvance(shown));
        }
    }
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

// A shown line is cut at 511 characters, so a file whose path is longer
// cannot be found again from the line's text: the line keeps its path.
TEST_F(FindViewTest, NavigateReachesAFileWhosePathIsLongerThanALine)
{
    QString relative;
    for (int i = 0; i < 6; ++i)
        relative += QString(100, QChar('a' + i)) + "/";
    const QString path = WriteFile(relative + "f.txt", "one\ntwo\nthree\n");
    ASSERT_GT(path.size(), 511);
    QString parsed;
    int line = 0;
    ASSERT_FALSE(ParseResultLine(FormatResultLine(path, 3, "three"), 511, &parsed, &line));
    CFindView pane(host, 1);
    pane.AddResultLine(path, 3, "three");
    pane.Navigate(0);
    ASSERT_EQ(host.opened, QStringList{path});
    CTextView* v = host.active->textView;
    EXPECT_EQ(v->Send(B::SCI_LINEFROMPOSITION, v->Send(B::SCI_GETCURRENTPOS)), 2);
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

// Screen readers see each row on screen as a list item named by its text,
// and hear which row became current.
TEST_F(FindViewTest, RowsOnScreenAreAccessibleListItems)
{
    static QList<std::pair<QAccessible::Event, int>> events;
    events.clear();
    ResultList::accessibilityEventHook = [](QAccessibleEvent* e) {
        // What the reader bridge would be handed: the event resolves to the row.
        ASSERT_TRUE(e->accessibleInterface());
        events.append({e->type(), e->child()});
    };

    CFindView pane(host, 1);
    pane.resize(400, 200);
    pane.show();
    ResultList* list = pane.List();
    for (int i = 0; i < 100; ++i)
        pane.AddResultLine("/p/f.c", i + 1, QStringLiteral("text\t%1\n").arg(i));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::List);
    const int onScreen = iface->childCount();
    EXPECT_GT(onScreen, 0);
    EXPECT_LT(onScreen, 100);   // only the rows on screen
    QAccessibleInterface* first = iface->child(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("/p/f.c(1): text    0"));
    EXPECT_EQ(iface->child(0), first);   // the same row, the same interface
    EXPECT_EQ(iface->indexOfChild(first), 0);
    EXPECT_EQ(first->parent(), iface);
    const QRect r = first->rect();
    EXPECT_EQ(iface->childAt(r.center().x(), r.center().y()), first);

    // As a table it reaches every row, also those off screen.
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 100);
    EXPECT_EQ(table->cellAt(0, 0), first);
    ASSERT_TRUE(table->cellAt(99, 0));
    EXPECT_EQ(table->cellAt(99, 0)->text(QAccessible::Name), QStringLiteral("/p/f.c(100): text    99"));
    EXPECT_FALSE(table->cellAt(100, 0));

    // The current row is selected, scrolled into view, and announced.
    list->setFocus();
    events.clear();
    list->SetCurrentRow(50);
    const int index = 50 - list->FirstVisibleRow();
    QAccessibleInterface* current = iface->child(index);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text(QAccessible::Name), QStringLiteral("/p/f.c(51): text    50"));
    EXPECT_TRUE(current->state().selected);
    EXPECT_EQ(table->selectedRows(), QList<int>{50});
    EXPECT_FALSE(first->state().selected);
    EXPECT_TRUE(first->state().offscreen);   // scrolled away
    EXPECT_TRUE(events.contains(std::make_pair(QAccessible::Selection, index)));
    if (list->hasFocus())
        EXPECT_TRUE(events.contains(std::make_pair(QAccessible::Focus, index)));
    // Scrolling changes the rows on screen: readers are told to look again.
    events.clear();
    list->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(events.contains(std::make_pair(QAccessible::VisibleDataChanged, -1)));

    // After Clear the old rows are gone.
    pane.Clear();
    EXPECT_EQ(iface->childCount(), 0);

    ResultList::accessibilityEventHook = nullptr;
}
