// CTextView driven through its commands and the component's notifications.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "config/CommandIds.h"
#include "editor/TextView.h"

namespace {

using B = QsciScintillaBase;

// Each test builds its own view with a tab width of 4 and LF line ends, so the expected texts in
// the tables below do not depend on the view's defaults.
struct ViewFixture {
    CTextView view;
    ViewFixture()
    {
        view.Send(B::SCI_SETTABWIDTH, 4);
        view.Send(B::SCI_SETEOLMODE, B::SC_EOL_LF);
    }
    // Loads text without history: the undo buffer is emptied and a save point is set, so each test
    // starts with CanUndo() false and IsModified() false, and a single Undo returns exactly to
    // this text.
    void SetText(const QByteArray& text)
    {
        view.Send(B::SCI_SETTEXT, 0, reinterpret_cast<intptr_t>(text.constData()));
        view.Send(B::SCI_EMPTYUNDOBUFFER);
        view.Send(B::SCI_SETSAVEPOINT);
    }
    // The whole document as raw bytes, from position 0 to the text length.
    QByteArray Text() const { return view.TextRange(0, view.TextLength()); }
    // Zero-based line of the caret, found from the current position.
    long CaretLine() const { return view.Send(B::SCI_LINEFROMPOSITION, view.Send(B::SCI_GETCURRENTPOS)); }
    void Select(long anchor, long caret)
    {
        view.Send(B::SCI_SETSEL, anchor, caret);
    }
    void CaretToLine(long line) { view.Send(B::SCI_GOTOLINE, line); }
    // Value of an indicator at a byte position; the tests read 1 as marked and 0 as unmarked.
    int Indicator(int indicator, long pos) const { return int(view.Send(B::SCI_INDICATORVALUEAT, indicator, pos)); }
};

// One row of the line-command table: the text before, how to place the caret or selection, the
// command, and the text and caret line expected after it.
struct LineCase {
    const char* name;
    const char* before;
    long selAnchor;   // position; selCaret < 0: caret goes to line selAnchor instead
    long selCaret;
    int command;
    const char* after;
    long caretLineAfter;  // -1: not checked
};

} // namespace

// Every line command: the text it produces, where the caret ends, and that a
// single Undo restores the text (each command is one undo action).
TEST(ViewCommands, LineCommandsTable)
{
    // Worked row: "spaces to tabs" with width 4 turns 10 leading spaces into two tabs (columns 0
    // to 8) plus 2 spaces, leaves "   y" alone because 3 spaces never reach a tab stop, and turns
    // "\t    z" into "\t\tz" because the 4 spaces fill the next stop. Only leading white space is
    // converted: the inner tab of "x\ty" survives "tabs to spaces". Lines holding only spaces or
    // tabs count as empty for "delete empty lines", and "trim trailing" keeps the "\r\n" of the
    // middle line.
    const LineCase cases[] = {
        {"move up", "a\nb\nc", 1, -1, cmd::EditMoveLineUp, "b\na\nc", 0},
        {"move up last line", "a\nb\nc", 2, -1, cmd::EditMoveLineUp, "a\nc\nb", 1},
        {"move down", "a\nb\nc", 0, -1, cmd::EditMoveLineDown, "b\na\nc", 1},
        {"move down to last", "a\nb\nc", 1, -1, cmd::EditMoveLineDown, "a\nc\nb", 2},
        {"delete empty lines", "a\n\n  \t\nb\n\n", 3, -1, cmd::EditDeleteEmptyLines, "a\nb\n", 1},
        {"delete empty keeps caret line", "\n\nx\n \ny", 4, -1, cmd::EditDeleteEmptyLines, "x\ny", 1},
        {"blank last line cleared", "a\n \t ", 0, -1, cmd::EditDeleteEmptyLines, "a\n", 0},
        {"trim trailing", "a  \nb\t\t\r\nc \t", 0, -1, cmd::EditTrimTrailingSpace, "a\nb\r\nc", -1},
        {"tabs to spaces", "  \t\tx\ty\n\tz", 0, -1, cmd::EditTabsToSpaces, "          x\ty\n    z", -1},
        {"spaces to tabs", "          x\n   y\n\t    z\n    \t    w", 0, -1, cmd::EditSpacesToTabs, "\t\t  x\n   y\n\t\tz\n\t\t\tw", -1},
        {"duplicate line", "a\nb", 0, -1, cmd::EditDuplicate, "a\na\nb", -1},
        {"duplicate selection", "ab", 0, 1, cmd::EditDuplicate, "aab", -1},
        {"delete line", "a\nb\nc", 1, -1, cmd::EditDeleteLine, "a\nc", -1},
        {"cut line", "a\nb\nc", 1, -1, cmd::EditCutLine, "a\nc", -1},
        {"join lines", "a\nb\nc", 0, 3, cmd::EditJoinLines, "a b\nc", -1},
        {"uppercase", "abc", 0, 2, cmd::EditUppercase, "ABc", -1},
        {"lowercase", "ABC", 1, 3, cmd::EditLowercase, "Abc", -1},
        {"delete selection", "abc", 0, 2, cmd::EditDelete, "c", -1},
        {"indent lines", "a\nb\n", 0, 3, cmd::EditIndent, "\ta\n\tb\n", -1},
        {"outdent lines", "\ta\n\tb\n", 0, 5, cmd::EditOutdent, "a\nb\n", -1},
    };
    // A new fixture per row keeps undo history, selection and caret from leaking between rows;
    // SCOPED_TRACE adds the row's name to any failure.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        f.SetText(c.before);
        // A negative selCaret means the row only places the caret on line selAnchor; otherwise
        // both values are positions.
        if (c.selCaret < 0)
            f.CaretToLine(c.selAnchor);
        else
            f.Select(c.selAnchor, c.selCaret);
        // OnCommand returns true for commands the view handles itself.
        EXPECT_TRUE(f.view.OnCommand(c.command));
        EXPECT_EQ(f.Text(), QByteArray(c.after));
        if (c.caretLineAfter >= 0)
            EXPECT_EQ(f.CaretLine(), c.caretLineAfter);
        // Because SetText emptied the undo buffer, the only undo step available is the command's
        // own, so this checks that it was recorded as one action.
        f.view.OnCommand(cmd::EditUndo);
        EXPECT_EQ(f.Text(), QByteArray(c.before)) << "one undo step restores the text";
    }
}

// Commands that find nothing to change must not record an undo action. The buffer is empty after
// SetText, so CanUndo() false proves nothing was pushed. Example: "   a" has 3 spaces, below one
// tab stop of 4, and "\t b" ends at column 5, off a stop, so "spaces to tabs" leaves both alone.
TEST(ViewCommands, NoOpCommandsLeaveNoUndoStep)
{
    const struct { const char* name; const char* text; long line; int command; } cases[] = {
        {"move up on line 0", "a\nb", 0, cmd::EditMoveLineUp},
        {"move down on last line", "a\nb", 1, cmd::EditMoveLineDown},
        {"delete empty without blanks", "a\nb\n", 0, cmd::EditDeleteEmptyLines},
        {"trim without trailing blanks", "a\nb", 0, cmd::EditTrimTrailingSpace},
        {"tabs to spaces without tabs", " a\nb\tc", 0, cmd::EditTabsToSpaces},
        {"spaces to tabs with short runs", "   a\n\t b", 0, cmd::EditSpacesToTabs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        f.SetText(c.text);
        f.CaretToLine(c.line);
        f.view.OnCommand(c.command);
        EXPECT_EQ(f.Text(), QByteArray(c.text));
        EXPECT_FALSE(f.view.CanUndo());
    }
}

// With the tab width raised to 300, "tabs to spaces" leaves "\tx" unchanged.
TEST(ViewCommands, TabWidthLimits)
{
    ViewFixture f;
    f.SetText("\tx");
    f.view.Send(B::SCI_SETTABWIDTH, 300);
    f.view.OnCommand(cmd::EditTabsToSpaces);
    EXPECT_EQ(f.Text(), QByteArray("\tx"));
}

// modifiedChanged is sent only when the state flips: the first append sends 1, the second sends
// nothing, and undoing back to the save point sends 0.
TEST(ViewCommands, SavePointReportsModifiedState)
{
    ViewFixture f;
    f.SetText("abc");
    QSignalSpy spy(&f.view, &CTextView::modifiedChanged);
    f.view.Send(B::SCI_APPENDTEXT, 1, reinterpret_cast<intptr_t>("d"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(f.view.IsModified());
    f.view.Send(B::SCI_APPENDTEXT, 1, reinterpret_cast<intptr_t>("e"));
    EXPECT_EQ(spy.count(), 1) << "no repeat while already modified";
    f.view.OnCommand(cmd::EditUndo);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 0);
    EXPECT_FALSE(f.view.IsModified());
}

// Bookmarks are read through SCI_MARKERGET, which returns a bit set of the markers on a line, so
// the test masks it with the bit of BookmarkMarker.
TEST(ViewCommands, BookmarksToggleAndWrap)
{
    ViewFixture f;
    f.SetText("0\n1\n2\n3\n4\n5");
    f.CaretToLine(1);
    f.view.OnCommand(cmd::BookmarkToggle);
    f.CaretToLine(4);
    f.view.OnCommand(cmd::BookmarkToggle);
    const int bookmark = 1 << CTextView::BookmarkMarker;
    EXPECT_TRUE(f.view.Send(B::SCI_MARKERGET, 1) & bookmark);
    EXPECT_TRUE(f.view.Send(B::SCI_MARKERGET, 4) & bookmark);

    f.view.OnCommand(cmd::BookmarkNext);  // next from the last bookmark wraps to the first
    EXPECT_EQ(f.CaretLine(), 1);
    f.view.OnCommand(cmd::BookmarkPrev);  // previous from the first wraps to the last
    EXPECT_EQ(f.CaretLine(), 4);
    f.CaretToLine(2);
    f.view.OnCommand(cmd::BookmarkNext);
    EXPECT_EQ(f.CaretLine(), 4);

    // A click in the bookmark margin toggles the clicked line.
    emit f.view.SCN_MARGINCLICK(int(f.view.Send(B::SCI_POSITIONFROMLINE, 1)), 0, 1);
    EXPECT_FALSE(f.view.Send(B::SCI_MARKERGET, 1) & bookmark);

    // A single bookmark on the caret's line: nothing moves.
    f.CaretToLine(4);
    const long pos = f.view.Send(B::SCI_GETCURRENTPOS) + 1;
    f.view.Send(B::SCI_GOTOPOS, pos);
    f.view.OnCommand(cmd::BookmarkNext);
    EXPECT_EQ(f.view.Send(B::SCI_GETCURRENTPOS), pos);
    f.view.OnCommand(cmd::BookmarkPrev);
    EXPECT_EQ(f.view.Send(B::SCI_GETCURRENTPOS), pos);

    f.view.OnCommand(cmd::BookmarkClearAll);
    // SCI_MARKERNEXT returns -1 when no line from 0 onward carries the bookmark bit.
    EXPECT_EQ(f.view.Send(B::SCI_MARKERNEXT, 0, bookmark), -1);
}

namespace {

// Two top-level folds, the first holding an inner one.
const char kFoldText[] = "a {\n  b {\n    c\n  }\n}\nd {\n  e\n}\n";

// Lines of kFoldText: 0 "a {", 1 "  b {", 2 "    c", 3 "  }", 4 "}", 5 "d {", 6 "  e", 7 "}". The
// headers are 0, 1 and 5.
void SetUpFolding(ViewFixture& f)
{
    f.view.SendStr(B::SCI_SETLEXERLANGUAGE, 0, "cpp");
    f.view.SendStr(B::SCI_SETPROPERTY, reinterpret_cast<uintptr_t>("fold"), "1");
    f.SetText(kFoldText);
    // Styling the whole document (0 to -1) lets the lexer set fold levels before any test reads
    // them; before that, no line carries the header flag.
    f.view.Send(B::SCI_COLOURISE, 0, -1);
}

// Whether the fold headed by this line is open.
bool Expanded(ViewFixture& f, long line) { return f.view.Send(B::SCI_GETFOLDEXPANDED, line) != 0; }
// Whether the line is shown rather than hidden inside a closed fold.
bool Visible(ViewFixture& f, long line) { return f.view.Send(B::SCI_GETLINEVISIBLE, line) != 0; }

} // namespace

TEST(ViewFolding, LevelsAndAll)
{
    ViewFixture f;
    SetUpFolding(f);
    ASSERT_TRUE(f.view.Send(B::SCI_GETFOLDLEVEL, 0) & B::SC_FOLDLEVELHEADERFLAG);

    f.view.OnCommand(cmd::FoldCollapseLevel1);  // Collapse Level 1: only the top-level folds
    EXPECT_FALSE(Expanded(f, 0));
    EXPECT_TRUE(Expanded(f, 1));
    EXPECT_FALSE(Expanded(f, 5));
    EXPECT_FALSE(Visible(f, 2));

    f.view.OnCommand(cmd::FoldExpandLevel1);  // Expand Level 1
    EXPECT_TRUE(Expanded(f, 0));
    EXPECT_TRUE(Visible(f, 2));

    f.view.OnCommand(cmd::FoldCollapseLevel1 + 1);  // Collapse Level 2: only the inner fold
    EXPECT_TRUE(Expanded(f, 0));
    EXPECT_FALSE(Expanded(f, 1));
    EXPECT_FALSE(Visible(f, 2));
    EXPECT_TRUE(Visible(f, 1));

    f.view.OnCommand(cmd::FoldCollapseAll);
    EXPECT_FALSE(Expanded(f, 0));
    EXPECT_FALSE(Expanded(f, 5));
    f.view.OnCommand(cmd::FoldExpandAll);
    // The three fold headers of kFoldText.
    for (long line : {0L, 1L, 5L})
        EXPECT_TRUE(Expanded(f, line)) << line;
    for (long line = 0; line < 8; ++line)
        EXPECT_TRUE(Visible(f, line)) << line;

    // Collapse/Expand on a line inside a fold acts on its fold parent.
    f.CaretToLine(6);
    f.view.OnCommand(cmd::FoldToggle);
    EXPECT_FALSE(Expanded(f, 5));
}

// Clicks in margin 2 with different modifier keys, each aimed at the position where a line starts.
TEST(ViewFolding, MarginClickModifiers)
{
    ViewFixture f;
    SetUpFolding(f);
    const int line0 = 0;
    auto click = [&](long line, int modifiers) {
        emit f.view.SCN_MARGINCLICK(int(f.view.Send(B::SCI_POSITIONFROMLINE, line)), modifiers, 2);
    };
    click(line0, B::SCMOD_CTRL);  // contract with every inner header
    EXPECT_FALSE(Expanded(f, 0));
    EXPECT_FALSE(Expanded(f, 1));
    EXPECT_FALSE(Visible(f, 1));
    EXPECT_FALSE(Visible(f, 4));
    EXPECT_TRUE(Visible(f, 5));

    click(line0, B::SCMOD_SHIFT);  // expand everything below
    EXPECT_TRUE(Expanded(f, 0));
    EXPECT_TRUE(Expanded(f, 1));
    for (long line = 1; line <= 4; ++line)
        EXPECT_TRUE(Visible(f, line)) << line;

    click(5, 0);  // plain click toggles
    EXPECT_FALSE(Expanded(f, 5));
    click(6, 0);  // not a header: nothing
    EXPECT_FALSE(Expanded(f, 5));

    click(1, B::SCMOD_SHIFT | B::SCMOD_CTRL);  // collapse all
    EXPECT_FALSE(Expanded(f, 0));
    EXPECT_FALSE(Expanded(f, 1));
    EXPECT_FALSE(Expanded(f, 5));
}

// A contracted fold whose header stops being one must not leave lines hidden.
TEST(ViewFolding, RepairShowsLinesOfRemovedHeader)
{
    ViewFixture f;
    SetUpFolding(f);
    f.view.Send(B::SCI_TOGGLEFOLD, 5);
    ASSERT_FALSE(Visible(f, 6));
    // Remove the "{" that opens the fold on line 5.
    const long brace = f.view.Send(B::SCI_GETLINEENDPOSITION, 5) - 1;
    f.view.Send(B::SCI_DELETERANGE, brace, 1);
    f.view.Send(B::SCI_COLOURISE, 0, -1);
    EXPECT_FALSE(f.view.Send(B::SCI_GETFOLDLEVEL, 5) & B::SC_FOLDLEVELHEADERFLAG);
    EXPECT_TRUE(Visible(f, 6));
}

// The width the line-number margin needs for numbers of `digits` digits:
// the widest such number, the component's 3-pixel padding and a little air.
// (A digit's width is rounded: seven times the rounded width of "9" fell
// short of "9999999", and the first digit of a 7-digit number was cut off.)
static long MarginFor(CTextView& view, int digits)
{
    const std::string nines(size_t(digits), '9');
    // The 7 added to the text width is the 3 pixels of padding plus 4 more. Example: with 4 digits
    // the expected width is the width of "9999" plus 7.
    return view.SendStr(B::SCI_TEXTWIDTH, B::STYLE_LINENUMBER, nines.c_str()) + 7;
}

TEST(ViewDisplay, LineNumberMarginGrowsWithLineCount)
{
    ViewFixture f;
    QByteArray text;
    // Appends "x\n" 9998 times; after the last line end there is one empty line, so the document
    // has 9999 lines.
    for (int i = 1; i < 9999; ++i)
        text += "x\n";
    f.SetText(text);  // 9999 lines
    // ViewLineNumbers toggles, so if this call turned the numbers off, the second call turns them
    // on again; either way the margin is visible.
    f.view.OnCommand(cmd::ViewLineNumbers);
    if (!(f.view.ViewFlags() & CTextView::FlagLineNumbers))
        f.view.OnCommand(cmd::ViewLineNumbers);
    EXPECT_EQ(f.view.Send(B::SCI_GETMARGINWIDTHN, 0), MarginFor(f.view, 4));
    // One more line end gives 10000 lines, a five-digit count.
    f.view.Send(B::SCI_APPENDTEXT, 2, reinterpret_cast<intptr_t>("x\n"));  // 10000 lines
    // The margin width is recomputed explicitly here; the next test covers updates without this
    // call.
    f.view.SetLineNumberMarginWidth();
    EXPECT_EQ(f.view.Send(B::SCI_GETMARGINWIDTHN, 0), MarginFor(f.view, 5));
    // A million lines: every one of the seven digits stays inside the margin.
    const QByteArray more = QByteArray("x\n").repeated(1000000 - 10000);
    // Appends 990000 more lines to reach 1000000, a seven-digit count.
    f.view.Send(B::SCI_APPENDTEXT, more.size(), reinterpret_cast<intptr_t>(more.constData()));
    f.view.SetLineNumberMarginWidth();
    // At least the width of "9999999" plus the 3 pixels of padding, so the first digit is not
    // clipped.
    EXPECT_GE(f.view.Send(B::SCI_GETMARGINWIDTHN, 0),
              f.view.SendStr(B::SCI_TEXTWIDTH, B::STYLE_LINENUMBER, "9999999") + 3);
    // Toggling line numbers off sets the margin width to 0.
    f.view.OnCommand(cmd::ViewLineNumbers);
    EXPECT_EQ(f.view.Send(B::SCI_GETMARGINWIDTHN, 0), 0);
    f.view.SetLineNumberMarginWidth();  // hidden and not forced: stays hidden
    EXPECT_EQ(f.view.Send(B::SCI_GETMARGINWIDTHN, 0), 0);
}

// Zooming and typing past a power of ten keep every digit of the line
// numbers readable, without a reload.
TEST(ViewDisplay, LineNumberMarginFollowsZoomAndGrowth)
{
    // Unlike the test above, the width is never recomputed by hand: the view must follow zooming
    // and typing by itself.
    ViewFixture f;
    QByteArray text;
    for (int i = 1; i < 9999; ++i)
        text += "x\n";
    f.SetText(text);  // 9999 lines
    if (!(f.view.ViewFlags() & CTextView::FlagLineNumbers))
        f.view.OnCommand(cmd::ViewLineNumbers);
    // The view is sized and shown, and events are processed, so the margin is laid out as it would
    // be on screen.
    f.view.resize(400, 300);
    f.view.show();
    QApplication::processEvents();
    // expected() measures on each call, so it uses the current zoom; after zooming, the same digit
    // count gives a wider margin.
    auto expected = [&f](int digits) { return MarginFor(f.view, digits); };
    const long before = f.view.Send(B::SCI_GETMARGINWIDTHN, 0);
    EXPECT_EQ(before, expected(4));
    for (int i = 0; i < 6; ++i)
        f.view.OnCommand(cmd::ViewZoomIn);
    EXPECT_EQ(f.view.Send(B::SCI_GETMARGINWIDTHN, 0), expected(4));
    EXPECT_GT(f.view.Send(B::SCI_GETMARGINWIDTHN, 0), before);

    f.view.Send(B::SCI_DOCUMENTEND);
    // Inserted as typed text at the end of the document, taking the count to 10000 lines.
    f.view.SendStr(B::SCI_REPLACESEL, 0, "x\n");  // 10000 lines, as typed
    // QTRY_COMPARE_WITH_TIMEOUT processes events and retries for up to 2000 ms, so the width may
    // change after a queued update rather than at once.
    QTRY_COMPARE_WITH_TIMEOUT(f.view.Send(B::SCI_GETMARGINWIDTHN, 0), expected(5), 2000);

    f.view.OnCommand(cmd::ViewZoomDefault);
    // Back at the default zoom the margin is measured again for 5 digits.
    EXPECT_EQ(f.view.Send(B::SCI_GETMARGINWIDTHN, 0), expected(5));
}

TEST(ViewDisplay, TogglesAndZoom)
{
    ViewFixture f;
    // The flags before any toggle; each command below must flip exactly its own flag.
    const uint32_t before = f.view.ViewFlags();
    f.view.OnCommand(cmd::ViewWordWrap);
    EXPECT_EQ(f.view.Send(B::SCI_GETWRAPMODE) != 0, (f.view.ViewFlags() & CTextView::FlagWordWrap) != 0);
    f.view.OnCommand(cmd::ViewWhiteSpace);
    EXPECT_EQ(f.view.Send(B::SCI_GETVIEWWS) != 0, (f.view.ViewFlags() & CTextView::FlagWhiteSpace) != 0);
    f.view.OnCommand(cmd::ViewLineEnds);
    EXPECT_EQ(f.view.Send(B::SCI_GETVIEWEOL) != 0, (f.view.ViewFlags() & CTextView::FlagLineEnds) != 0);
    f.view.OnCommand(cmd::ViewIndentGuides);
    EXPECT_EQ(f.view.Send(B::SCI_GETINDENTATIONGUIDES) != 0, (f.view.ViewFlags() & CTextView::FlagIndentGuides) != 0);
    // XOR with the starting flags leaves exactly the bits that changed, so the four commands
    // flipped their four flags and nothing else.
    EXPECT_EQ(f.view.ViewFlags() ^ before, CTextView::FlagWordWrap | CTextView::FlagWhiteSpace
                                             | CTextView::FlagLineEnds | CTextView::FlagIndentGuides);

    // Zoom is tested on a shown view.
    f.view.resize(400, 300);
    f.view.show();
    const long zoom = f.view.Send(B::SCI_GETZOOM);
    f.view.OnCommand(cmd::ViewZoomIn);
    f.view.OnCommand(cmd::ViewZoomIn);
    // Each ZoomIn step adds 1 to the zoom level, and ZoomDefault restores the value read before.
    EXPECT_EQ(f.view.Send(B::SCI_GETZOOM), zoom + 2);
    f.view.OnCommand(cmd::ViewZoomDefault);
    EXPECT_EQ(f.view.Send(B::SCI_GETZOOM), zoom);
}

TEST(ViewDisplay, StatusTextAndShowLine)
{
    ViewFixture f;
    QByteArray text;
    for (int i = 0; i < 1000; ++i)
        text += "line\n";
    // 1000 lines ending in "\n" make 1001 lines, the last one empty.
    f.SetText(text);
    f.view.resize(400, 300);
    f.view.show();
    f.view.Send(B::SCI_SETSEL, f.view.Send(B::SCI_POSITIONFROMLINE, 1) + 1, f.view.Send(B::SCI_POSITIONFROMLINE, 1) + 3);
    EXPECT_EQ(f.view.PositionText(), QStringLiteral("Ln 2/1001  Col 4  Sel 2"));

    f.view.ShowLine(500);
    EXPECT_EQ(f.CaretLine(), 499);
    EXPECT_EQ(f.view.Send(B::SCI_GETFIRSTVISIBLELINE), 497) << "the line is the third visible one";
}

// With word wrap one document line fills several screen lines; the lines
// after it are still on screen and must be marked too.
TEST(ViewSmartHighlight, WrappedLineDoesNotHideTheRest)
{
    ViewFixture f;
    QByteArray text = "foo";
    for (int i = 0; i < 60; ++i)
        text += " wrapped";
    text += "\nfoo\nbar foo\n";
    const long second = text.indexOf("\nfoo") + 1;
    const long third = text.lastIndexOf("foo");
    f.SetText(text);
    f.view.Send(B::SCI_SETWRAPMODE, B::SC_WRAP_WORD);
    f.view.resize(300, 300);
    f.view.show();
    QApplication::processEvents();
    ASSERT_GT(f.view.Send(B::SCI_WRAPCOUNT, 0), 1) << "the first line must wrap for this test";
    // Selecting the first "foo" (bytes 0 to 3) starts the highlight.
    f.view.Send(B::SCI_SETSEL, 0, 3);
    QApplication::processEvents();
    // Events are processed on both sides of a synchronous repaint, so any update queued by the
    // selection change and any work done while painting have both run before the indicators are
    // read.
    f.view.repaint();
    QApplication::processEvents();
    EXPECT_EQ(f.Indicator(CTextView::SmartIndicator, second), 1);
    EXPECT_EQ(f.Indicator(CTextView::SmartIndicator, third), 1);
}

TEST(ViewSmartHighlight, WholeWordOnScreenOnly)
{
    ViewFixture f;
    QByteArray text = "foo bar foo\nfoo x\nxfoo fo\n";
    for (int i = 0; i < 300; ++i)
        text += "filler\n";
    text += "foo end\n";
    const long farFoo = text.lastIndexOf("foo end");
    f.SetText(text);
    // A height of 200 pixels keeps the "foo" after 300 filler lines below the screen.
    f.view.resize(400, 200);
    f.view.show();
    QApplication::processEvents();

    // Selects a range, then processes events and repaints so the highlight is up to date before
    // the indicators are read.
    auto selectAndUpdate = [&](long a, long b) {
        f.view.Send(B::SCI_SETSEL, a, b);
        QApplication::processEvents();
        f.view.repaint();
        QApplication::processEvents();
    };
    selectAndUpdate(0, 3);
    EXPECT_EQ(f.view.SelectionLength(), 3);
    // Position 0 is the selected "foo"; the matches at 8 and 12 are marked.
    EXPECT_EQ(f.Indicator(CTextView::SmartIndicator, 0), 0) << "the selection itself is not marked";
    EXPECT_EQ(f.Indicator(CTextView::SmartIndicator, 8), 1);
    EXPECT_EQ(f.Indicator(CTextView::SmartIndicator, 12), 1);
    EXPECT_EQ(f.Indicator(CTextView::SmartIndicator, farFoo), 0) << "below the screen";

    // Scrolling brings the far occurrence on screen and marks it.
    f.view.Send(B::SCI_SETFIRSTVISIBLELINE, 300);
    // Only after a repaint at the new scroll position is the far occurrence marked.
    QApplication::processEvents();
    f.view.repaint();
    QApplication::processEvents();
    EXPECT_EQ(f.Indicator(CTextView::SmartIndicator, farFoo), 1);
    // Scrolls back to the top for the cases below.
    f.view.Send(B::SCI_SETFIRSTVISIBLELINE, 0);

    // Part of a word ("fo" inside "foo") marks nothing.
    selectAndUpdate(0, 2);
    // "fo" is only part of "foo", so no occurrence is marked.
    EXPECT_EQ(f.Indicator(CTextView::SmartIndicator, 8), 0);
    EXPECT_EQ(f.Indicator(CTextView::SmartIndicator, 12), 0);
    // A selection with a non-word byte marks nothing either.
    selectAndUpdate(0, 5);
    // Bytes 0 to 5 are "foo b", which holds a space.
    EXPECT_EQ(f.Indicator(CTextView::SmartIndicator, 8), 0);
}

// With the caret inside "cat" and nothing selected, AddMark marks each whole "cat" at 0, 8 and 12
// and leaves "dog" at 4 unmarked; ClearMarks removes them.
TEST(ViewMarks, AddAndClearMark)
{
    ViewFixture f;
    f.SetText("cat dog cat\ncat");
    f.view.Send(B::SCI_GOTOPOS, 1);
    f.view.AddMark();
    EXPECT_EQ(f.Indicator(CTextView::MarkIndicator, 0), 1);
    EXPECT_EQ(f.Indicator(CTextView::MarkIndicator, 8), 1);
    EXPECT_EQ(f.Indicator(CTextView::MarkIndicator, 12), 1);
    EXPECT_EQ(f.Indicator(CTextView::MarkIndicator, 4), 0);
    f.view.ClearMarks();
    EXPECT_EQ(f.Indicator(CTextView::MarkIndicator, 8), 0);
}

// The command reads a quoted include name, or else the selected text, and emits openFileRequested
// with the full path. A relative name is resolved against the folder of the document path
// "/src/main.c", an absolute one is kept, and angle brackets, empty or unclosed names and
// selections over two lines emit nothing.
TEST(ViewOpenSelectedFile, IncludeLinesAndSelections)
{
    const struct { const char* name; const char* text; long selA, selB; const char* expected; } cases[] = {
        {"double quotes", "#include \"util.h\"\n", -1, -1, "/src/util.h"},
        {"single quotes after a tab", "#include\t'sub/a.h'\n", -1, -1, "/src/sub/a.h"},
        {"angle brackets", "#include <util.h>\n", -1, -1, nullptr},
        {"not an include", "int x; // \"util.h\"\n", -1, -1, nullptr},
        {"empty name", "#include \"\"\n", -1, -1, nullptr},
        {"unclosed quote", "#include \"util.h\n", -1, -1, nullptr},
        {"selection", "see lib/x.h here", 4, 11, "/src/lib/x.h"},
        {"absolute selection", "see /etc/hosts", 4, 14, "/etc/hosts"},
        {"selection over two lines", "a\nb", 0, 3, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        f.view.SetDocumentPath(QStringLiteral("/src/main.c"));
        f.SetText(c.text);
        if (c.selA >= 0)
            f.Select(c.selA, c.selB);
        // The spy is made after the text is loaded, so it counts only what the command emits.
        QSignalSpy spy(&f.view, &CTextView::openFileRequested);
        f.view.OnCommand(cmd::OpenSelectedFile);
        // A null expected path means the command must emit nothing.
        if (c.expected) {
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.at(0).at(0).toString(), QString::fromUtf8(c.expected));
        } else {
            EXPECT_EQ(spy.count(), 0);
        }
    }
}

TEST(ViewClipboard, SwapAndMonitor)
{
    ViewFixture f;
    QClipboard* clipboard = QApplication::clipboard();
    f.SetText("ab cd");
    clipboard->setText(QStringLiteral("XY"));
    f.Select(0, 2);
    // Swap puts the clipboard text in place of the selection and the old selection on the
    // clipboard.
    f.view.OnCommand(cmd::EditSwapClipboard);
    EXPECT_EQ(f.Text(), QByteArray("XY cd"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("ab"));

    // A selection made backwards swaps just the selected text.
    f.SetText("ab cd ef");
    clipboard->setText(QStringLiteral("XY"));
    // Anchor 5 and caret 3 select "cd" backwards; only those bytes are swapped.
    f.view.Send(B::SCI_SETSEL, 5, 3);
    f.view.OnCommand(cmd::EditSwapClipboard);
    EXPECT_EQ(f.Text(), QByteArray("ab XY ef"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("cd"));
    // Resets the text and its history for the monitor part.
    f.SetText("XY cd");

    // Caret at the end of "XY cd", where monitored text is inserted.
    f.view.Send(B::SCI_GOTOPOS, 5);
    // MonitorClipboard toggles; this first call turns it on.
    f.view.OnCommand(cmd::MonitorClipboard);
    EXPECT_TRUE(f.view.ClipboardMonitor());
    clipboard->setText(QStringLiteral("!?"));
    QApplication::processEvents();
    EXPECT_EQ(f.Text(), QByteArray("XY cd!?"));
    // The caret moves past the inserted text: 5 + 2 = 7.
    EXPECT_EQ(f.view.Send(B::SCI_GETCURRENTPOS), 7);
    f.view.OnCommand(cmd::EditUndo);
    EXPECT_EQ(f.Text(), QByteArray("XY cd")) << "one undo step per insertion";

    // The second toggle turns monitoring off, so later clipboard changes leave the text alone.
    f.view.OnCommand(cmd::MonitorClipboard);
    clipboard->setText(QStringLiteral("no"));
    QApplication::processEvents();
    EXPECT_EQ(f.Text(), QByteArray("XY cd"));
}

// CommandState returns true for the view's own commands and fills enabled and checked; either
// pointer may be null when the caller needs only one value.
TEST(ViewCommands, CommandStateFollowsSelectionAndFlags)
{
    ViewFixture f;
    f.SetText("abc");
    // Starting both values at true proves that CommandState writes false.
    bool enabled = true, checked = true;
    for (int id : {cmd::EditCut, cmd::EditCopy, cmd::EditDelete, cmd::EditLowercase, cmd::EditUppercase}) {
        ASSERT_TRUE(f.view.CommandState(id, &enabled, &checked)) << id;
        EXPECT_FALSE(enabled) << id << " needs a selection";
    }
    // Undo is disabled because SetText emptied the undo buffer.
    ASSERT_TRUE(f.view.CommandState(cmd::EditUndo, &enabled, nullptr));
    EXPECT_FALSE(enabled);
    f.view.Send(B::SCI_SETSEL, 0, 2);
    for (int id : {cmd::EditCut, cmd::EditCopy, cmd::EditDelete, cmd::EditLowercase, cmd::EditUppercase}) {
        f.view.CommandState(id, &enabled, nullptr);
        EXPECT_TRUE(enabled) << id;
    }
    // The uppercase edit gives Undo something to undo.
    f.view.OnCommand(cmd::EditUppercase);
    f.view.CommandState(cmd::EditUndo, &enabled, nullptr);
    EXPECT_TRUE(enabled);
    f.view.CommandState(cmd::ViewWordWrap, nullptr, &checked);
    const bool wrap = checked;
    f.view.OnCommand(cmd::ViewWordWrap);
    f.view.CommandState(cmd::ViewWordWrap, nullptr, &checked);
    EXPECT_NE(checked, wrap);
    const int notTheViews = cmd::SearchFind;  // the search module's command
    EXPECT_FALSE(f.view.CommandState(notTheViews, &enabled, &checked));
    EXPECT_FALSE(f.view.OnCommand(notTheViews));
}

// The context menu offers the bar commands only for hidden bars and hands
// the chosen command to the frame.
TEST(ViewContextMenu, BarEntriesAndFrameRouting)
{
    // Each case sets which bars the query reports as hidden: neither, the menubar only, or both.
    const struct { bool menuHidden, toolHidden; } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.menuHidden << c.toolHidden);
        ViewFixture f;
        f.SetText("abc");
        f.view.resize(300, 200);
        f.view.show();
        // SetBarHiddenQuery is static, and the lambda holds a reference to the loop's case; it is
        // reset after the loop so no later view calls it.
        CTextView::SetBarHiddenQuery([&c](int bar) { return bar == cmd::ViewMenuBar ? c.menuHidden : c.toolHidden; });
        QSignalSpy routed(&f.view, &CTextView::frameCommand);
        QStringList texts;
        bool deleteEnabled = true;
        // The context menu is open while the event below is handled; this zero-delay timer runs
        // inside that menu's event loop, records each entry's text and whether Delete is enabled,
        // activates the BookmarkToggle entry and presses Return to close the menu.
        QTimer::singleShot(0, [&]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions()) {
                texts << a->text();
                // Each menu action carries its command id in data().
                if (a->data().toInt() == cmd::EditDelete)
                    deleteEnabled = a->isEnabled();
            }
            for (QAction* a : menu->actions())
                if (a->data().toInt() == cmd::BookmarkToggle)
                    menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // A keyboard context-menu event at (5, 5) in view coordinates, with its global position
        // mapped from the view.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), f.view.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&f.view, &event);
        // deleteEnabled was set inside the timer while the menu was open; with no selection Delete
        // is disabled.
        EXPECT_FALSE(deleteEnabled) << "nothing selected";
        EXPECT_EQ(texts.contains(QStringLiteral("Show Menubar")), c.menuHidden);
        EXPECT_EQ(texts.contains(QStringLiteral("Show Toolbar")), c.toolHidden);
        // Choosing the entry emits frameCommand once, with the command id as the first argument.
        ASSERT_EQ(routed.count(), 1);
        EXPECT_EQ(routed.at(0).at(0).toInt(), 414);
    }
    // Clears the static query set inside the loop.
    CTextView::SetBarHiddenQuery({});
}
