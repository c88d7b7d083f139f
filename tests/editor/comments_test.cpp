// Block, box and stream comments on a real view, with hand-made markers and
// with the shipped languages.
#include <gtest/gtest.h>

#include <string>

#include "config/CommandIds.h"
#include "editor/Comments.h"
#include "typing_fixture.h"

using namespace typing;

namespace {

// A C-like language whose markers the tests choose.
struct CommentView : ::testing::Test {
    GlobalConfig global;
    CTextView view;
    void Configure(const std::string& extra = std::string())
    {
        global.cfg->props.ParseText("menu.language=Text|*.txt|C|*.c|\n"
                                    "lexer.*.c=cpp\n"
                                    "comment.block.cpp=//~\n"
                                    "comment.box.start.cpp=/*\n"
                                    "comment.box.middle.cpp= *\n"
                                    "comment.box.end.cpp= */\n"
                                    "comment.stream.start.cpp=/*\n"
                                    "comment.stream.end.cpp=*/\n"
                                    + extra);
        global.cfg->BuildLanguageTable();
        view.SetViewFlag(CTextView::FlagSyntax, true);
        view.ApplyLanguage(1, "x.c");
    }
    void SetUp() override { Configure(); }
    // Sets the text and the selection (anchor, caret).
    void Prepare(const std::string& text, long anchor, long caret)
    {
        SetText(view, text);
        view.Send(Sci::SCI_SETSEL, anchor, caret);
    }
    long Pos(long line, long column) const { return view.Send(Sci::SCI_POSITIONFROMLINE, line) + column; }
    std::string Selected() const { return view.SelectedText().toStdString(); }
};

} // namespace

TEST_F(CommentView, BlockCommentTogglesEachLine)
{
    struct Case {
        const char* text;
        long anchorLine, anchorColumn, caretLine, caretColumn;
        const char* expected;
    } cases[] = {
        {"int a;", 0, 2, 0, 2, "//~ int a;"},
        {"//~ int a;", 0, 0, 0, 0, "int a;"},
        {"//~int a;", 0, 0, 0, 0, "int a;"},                       // marker without the space
        {"    x = 1;", 0, 5, 0, 5, "    //~ x = 1;"},               // after the indentation
        {"a\n\nb\n", 0, 0, 2, 1, "//~ a\n\n//~ b\n"},                 // empty lines stay empty
        {"a\n//~ b\nc\n", 0, 0, 2, 1, "//~ a\nb\n//~ c\n"},           // mixed: each line on its own
        // From the middle of line 3 to the very start of line 6: lines 3 to 5.
        {"1\n2\nthree\n4\n5\n6\n", 2, 2, 5, 0, "1\n2\n//~ three\n//~ 4\n//~ 5\n6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetText(view, c.text);
        view.Send(Sci::SCI_SETSEL, Pos(c.anchorLine, c.anchorColumn), Pos(c.caretLine, c.caretColumn));
        comments::BlockComment(view);
        EXPECT_EQ(Text(view), c.expected);
        view.Send(Sci::SCI_UNDO);  // one undo action
        EXPECT_EQ(Text(view), c.text);
    }
}

TEST_F(CommentView, BlockCommentKeepsTheSelectionOnTheText)
{
    // Caret at the front (selected upward): it stays at the front, after
    // the first line's marker, and the selection grows with the markers.
    Prepare("a\nb\nc", 5, 0);
    comments::BlockComment(view);
    EXPECT_EQ(Text(view), "//~ a\n//~ b\n//~ c");
    EXPECT_EQ(view.Send(Sci::SCI_GETCURRENTPOS), 4);
    EXPECT_EQ(Selected(), "a\n//~ b\n//~ c");
    // Uncommenting moves the start back to the line start, never before it.
    comments::BlockComment(view);
    EXPECT_EQ(Text(view), "a\nb\nc");
    EXPECT_EQ(Selected(), "a\nb\nc");
    EXPECT_EQ(view.Send(Sci::SCI_GETCURRENTPOS), 0);
}

TEST_F(CommentView, BlockCommentAtLineStartWhenAsked)
{
    Configure("comment.block.at.line.start.cpp=1\n");
    Prepare("    x;\n", 5, 5);
    comments::BlockComment(view);
    EXPECT_EQ(Text(view), "//~     x;\n");
}

TEST_F(CommentView, BoxComment)
{
    Prepare("x", 0, 1);
    comments::BoxComment(view);
    EXPECT_EQ(Text(view), "/* x */");

    // Three lines, the selection ending at the start of the fourth.
    Prepare("a\nb\nc\nd", 0, 6);
    comments::BoxComment(view);
    EXPECT_EQ(Text(view), "/* a\n * b\n * c\n */\nd");
    // Running it again on the finished box changes nothing.
    comments::BoxComment(view);
    EXPECT_EQ(Text(view), "/* a\n * b\n * c\n */\nd");
    view.Send(Sci::SCI_UNDO);
    EXPECT_EQ(Text(view), "a\nb\nc\nd");

    // The last line of the text: the end marker still gets a line of its own.
    Prepare("a\nb", 0, 3);
    comments::BoxComment(view);
    EXPECT_EQ(Text(view), "/* a\n * b\n */");

    // A CR LF document keeps its line ends.
    Prepare("a\r\nb\r\nc", 0, 4);
    view.Send(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
    comments::BoxComment(view);
    EXPECT_EQ(Text(view), "/* a\r\n * b\r\n */\r\nc");
}

TEST_F(CommentView, StreamComment)
{
    // Caret inside a word: the word is wrapped and selected.
    Prepare("x = value;", 6, 6);
    EXPECT_TRUE(comments::StreamComment(view));
    EXPECT_EQ(Text(view), "x = /*value*/;");
    EXPECT_EQ(Selected(), "value");

    // Caret just before the word, after it, or on a blank line: nothing.
    for (long caret : {4L, 9L, 10L}) {
        Prepare("x = value;", caret, caret);
        EXPECT_FALSE(comments::StreamComment(view));
        EXPECT_EQ(Text(view), "x = value;");
    }
    Prepare("a\n   \nb", 4, 4);
    EXPECT_FALSE(comments::StreamComment(view));

    // A selection is wrapped as it stands.
    Prepare("f(a, b);", 2, 6);
    comments::StreamComment(view);
    EXPECT_EQ(Text(view), "f(/*a, b*/);");
    EXPECT_EQ(Selected(), "a, b");
}

TEST_F(CommentView, MissingMarkersAndReadOnlyDoNothing)
{
    view.ApplyLanguage(0, "x.txt");  // no lexer, no markers
    Prepare("value", 2, 2);
    EXPECT_FALSE(comments::BlockComment(view));
    EXPECT_FALSE(comments::BoxComment(view));
    EXPECT_FALSE(comments::StreamComment(view));
    EXPECT_EQ(Text(view), "value");

    view.ApplyLanguage(1, "x.c");
    view.SetReadOnly(true);
    EXPECT_FALSE(comments::BlockComment(view));
    EXPECT_EQ(Text(view), "value");
    view.SetReadOnly(false);
    // Empty document, caret at the start: no crash, nothing changes.
    Prepare("", 0, 0);
    EXPECT_FALSE(comments::BlockComment(view));
    EXPECT_FALSE(comments::StreamComment(view));
}

TEST(ShippedComments, CtrlQInEverydayLanguages)
{
    ShippedLanguages shipped;
    struct Case {
        const char* file;
        const char* commented;
    } cases[] = {
        {"main.c", "// int a;"},  {"tool.py", "# int a;"},  {"run.sh", "# int a;"},
        {"q.sql", "-- int a;"},   {"app.js", "// int a;"},  {"lib.rs", "// int a;"},
        {"init.lua", "-- int a;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        shipped.Open(c.file, "int a;");
        EXPECT_TRUE(shipped.view.OnCommand(cmd::BlockComment));
        EXPECT_EQ(Text(shipped.view), c.commented);
    }
}

TEST(ShippedComments, EveryLanguageWithCommentsHasItsMarkers)
{
    ShippedLanguages shipped;
    const LanguageConfig& cfg = *shipped.global.cfg;
    const PropSetFile& props = cfg.props;
    // Languages whose files have no comment syntax.
    const std::string without = ";Text;Diff;";
    for (int i = 0; i < cfg.LanguageCount(); ++i) {
        const LanguageEntry& e = cfg.Language(i);
        if (without.find(";" + e.name + ";") != std::string::npos)
            continue;
        SCOPED_TRACE(e.name + " (" + e.lexer + ")");
        const bool block = !props.Lookup("comment.block." + e.lexer).empty();
        const bool stream = !props.Lookup("comment.stream.start." + e.lexer).empty()
            && !props.Lookup("comment.stream.end." + e.lexer).empty();
        EXPECT_TRUE(block || stream);
        // A box has both ends or none.
        EXPECT_EQ(props.Lookup("comment.box.start." + e.lexer).empty(), props.Lookup("comment.box.end." + e.lexer).empty());
    }
}
