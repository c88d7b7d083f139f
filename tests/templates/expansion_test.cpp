// Template text going into a real text view: line ends, indentation, the
// caret marker and undo.
#include <gtest/gtest.h>

#include "editor/TextView.h"
#include "templates/Expansion.h"

namespace {

using B = QsciScintillaBase;

// A real text view set to UTF-8 with a tab width of 4, plus a MacroContext with a document path
// and a fixed time, so macros such as FILENAME and YEAR give known text.
struct ViewFixture {
    CTextView view;
    MacroContext context;
    ViewFixture()
    {
        view.Send(B::SCI_SETCODEPAGE, B::SC_CP_UTF8);
        view.Send(B::SCI_SETTABWIDTH, 4);
        context.hasDocument = true;
        context.path = QStringLiteral("/src/main.cpp");
        context.now = QDateTime(QDate(2026, 12, 9), QTime(10, 0));
    }
    // Sets the text; "^" marks the caret and is removed.
    void SetText(const QByteArray& marked, int eolMode = B::SC_EOL_CRLF, bool tabs = false)
    {
        QByteArray text = marked;
        // The caret is the byte offset of "^" before it is removed. SCI_GOTOPOS takes byte
        // positions, which match this offset in UTF-8.
        const int caret = text.indexOf('^');
        text.remove(caret, 1);
        view.Send(B::SCI_SETEOLMODE, eolMode);
        view.Send(B::SCI_SETUSETABS, tabs ? 1 : 0);
        view.SendStr(B::SCI_SETTEXT, 0, text.constData());
        // Emptying the undo buffer makes a later SCI_UNDO undo only the insertion, not the text
        // set here.
        view.Send(B::SCI_EMPTYUNDOBUFFER);
        view.Send(B::SCI_GOTOPOS, caret);
    }
    QByteArray Text() const { return view.TextRange(0, view.TextLength()); }
    long Caret() const { return view.Send(B::SCI_GETCURRENTPOS); }
    // Expansion comes first, adapting line ends and indentation to the view; InsertTemplateText
    // then places the result.
    void Insert(const QString& content) { InsertTemplateText(&view, ExpandTemplate(content, &view, context)); }
};

TEST(ExpandTemplate, LineEndsAndIndentation)
{
    // In the expected results CR LF, LF and CR each count as one line end and become the
    // document's end, except a CR document, which gets LF. Each later line gets the caret line's
    // leading whitespace, such as "\t  ". A final line end gets none, and a macro split across
    // lines stays literal.
    struct Case {
        const char* name;
        const char* text;  // "^" = caret
        int eol;
        bool tabs;
        const char* content;
        const char* expected;
    } cases[] = {
        {"CR LF document", "    ^", B::SC_EOL_CRLF, false, "if (|) {\r\n}", "if (|) {\r\n    }"},
        {"LF document", "    ^", B::SC_EOL_LF, false, "if (|) {\r\n}", "if (|) {\n    }"},
        {"CR document uses LF", "^", B::SC_EOL_CR, false, "a\rb", "a\nb"},
        {"tabs of 4 and 6 columns", "\t  ^", B::SC_EOL_LF, true, "a\nb\nc", "a\n\t  b\n\t  c"},
        {"mixed line ends count once", "  ^", B::SC_EOL_LF, false, "a\r\n\r\nb\rc\n", "a\n  \n  b\n  c\n"},
        {"final line end gets no indentation", "  x^", B::SC_EOL_CRLF, false, "a\r\n", "a\r\n"},
        {"macros expanded per line", "^", B::SC_EOL_LF, false, "$(FILENAME)\n$(LOWER(FILE_EXT))$(YEAR\n)",
         "main.cpp\ncpp$(YEAR\n)"},
        {"empty content", "^", B::SC_EOL_LF, false, "", ""},
    };
    for (const auto& k : cases) {
        ViewFixture f;
        f.SetText(k.text, k.eol, k.tabs);
        EXPECT_EQ(ExpandTemplate(QString::fromUtf8(k.content), &f.view, f.context), QString::fromUtf8(k.expected))
            << k.name;
    }
}

TEST(InsertTemplateText, CaretMarkerAndOneUndo)
{
    ViewFixture f;
    f.SetText("int f()\r\n{\r\n    ^\r\n}");
    f.Insert(QStringLiteral("if (|) {\r\n}"));
    EXPECT_EQ(f.Text(), QByteArray("int f()\r\n{\r\n    if () {\r\n    }\r\n}"));
    // The caret lands where the "|" stood, and the bar itself is not in the text.
    EXPECT_EQ(f.Caret(), QByteArray("int f()\r\n{\r\n    if (").size());

    f.view.Send(B::SCI_UNDO);
    // One SCI_UNDO restores the earlier text, indentation line included, so the whole insertion is
    // a single undo step.
    EXPECT_EQ(f.Text(), QByteArray("int f()\r\n{\r\n    \r\n}"));
}

TEST(InsertTemplateText, OnlyTheFirstBarMovesTheCaretAndNonAsciiIsExact)
{
    ViewFixture f;
    f.SetText("x^y", B::SC_EOL_LF);
    f.Insert(QStringLiteral("é→|a || b"));
    EXPECT_EQ(f.Text(), QByteArray("x\xc3\xa9\xe2\x86\x92" "a || by"));
    // The caret is counted in bytes. Only the first bar is a marker; the "||" stays as typed.
    EXPECT_EQ(f.Caret(), 1 + 2 + 3);  // after "x", "é" and "→" in bytes

    // Without a marker the caret stays at the start of the insertion.
    f.SetText("ab^", B::SC_EOL_LF);
    f.Insert(QStringLiteral("$(YEAR)"));
    EXPECT_EQ(f.Text(), QByteArray("ab2026"));
    // With no marker the caret is 2, the insertion's start, and no selection is left.
    EXPECT_EQ(f.Caret(), 2);
    EXPECT_EQ(f.view.Send(B::SCI_GETSELECTIONSTART), f.view.Send(B::SCI_GETSELECTIONEND));
}

TEST(InsertTemplateText, ReplacesTheSelectionAndUndoBringsItBack)
{
    ViewFixture f;
    f.SetText("keep selected text^", B::SC_EOL_LF);
    f.view.Send(B::SCI_SETSEL, 5, 13);  // "selected"
    f.Insert(QStringLiteral("[|]"));
    EXPECT_EQ(f.Text(), QByteArray("keep [] text"));
    // The selection from 5 to 13 is replaced, and the caret is 6, right after "keep [".
    EXPECT_EQ(f.Caret(), 6);
    f.view.Send(B::SCI_UNDO);
    EXPECT_EQ(f.Text(), QByteArray("keep selected text"));

    // An empty expansion leaves the selection and the text alone.
    f.view.Send(B::SCI_SETSEL, 5, 13);
    f.Insert(QString());
    EXPECT_EQ(f.Text(), QByteArray("keep selected text"));
    // An empty expansion keeps the 8-byte selection and changes no text.
    EXPECT_EQ(f.view.Send(B::SCI_GETSELECTIONEND) - f.view.Send(B::SCI_GETSELECTIONSTART), 8);
}

TEST(InsertTemplateText, ReadOnlyViewStaysUnchanged)
{
    ViewFixture f;
    f.SetText("abc^", B::SC_EOL_LF);
    f.view.Send(B::SCI_SETREADONLY, 1);
    f.Insert(QStringLiteral("x|y"));
    // The read-only view keeps "abc" unchanged.
    EXPECT_EQ(f.Text(), QByteArray("abc"));
}

} // namespace
