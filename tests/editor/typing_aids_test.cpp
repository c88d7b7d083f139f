// Typing aids on a real view driven by key presses: indentation, call tips,
// completion, closing tags and braces; the api list's search.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "config/CommandIds.h"
#include "editor/TypingAids.h"
#include "in_child.h"
#include "typing_fixture.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace typing;

namespace {

// Writes the bytes in binary mode, so line ends are not translated; the temporary stream truncates
// an existing file and is closed at the end of the statement.
void WriteFile(const QString& path, const std::string& bytes)
{
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// The typing aids of a view, found or made.
CTypingAids& AidsOf(CTextView& view)
{
    // Returns the view's existing CTypingAids child; otherwise one is made with the view as
    // parent, so Qt deletes it with the view, and later calls find and reuse it.
    if (auto* aids = view.findChild<CTypingAids*>())
        return *aids;
    return *new CTypingAids(&view);
}

// A C-like language with an api file in a temporary properties folder.
struct AidsView : ::testing::Test {
    // Holds c.api; the properties directory is pointed at it.
    QTemporaryDir dir;
    GlobalConfig global;
    CTextView view;
    // Clears the api store first, because it hands back a cached list for names it has loaded
    // before. Then it parses the C and XML properties plus any extra text, rebuilds the language
    // table, turns on syntax styling and makes sure the view has its typing aids.
    void Configure(const std::string& extra = std::string())
    {
        apistore::Clear();
        global.cfg->propertiesDirectory = dir.path().toStdString();
        global.cfg->props.ParseText("menu.language=Text|*.txt|C|*.c|XML|*.xml|\n"
                                    "lexer.*.c=cpp\n"
                                    "lexer.*.xml=xml\n"
                                    "api.*.c=c.api\n"
                                    "indent.automatic=1\n"
                                    "indent.size.*.c=4\n"
                                    "use.tabs.*.c=0\n"
                                    "statement.indent.*.c=5 if else for while\n"
                                    "statement.end.*.c=10 ;\n"
                                    "statement.lookback.*.c=20\n"
                                    "block.start.*.c=10 {\n"
                                    "block.end.*.c=10 }\n"
                                    "braces.cpp.style=10\n"
                                    "keywords.*.c=if else for while int return\n"
                                    "calltip.cpp.word.characters=_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n"
                                    "calltip.cpp.parameters.separators=,\n"
                                    "calltip.cpp.end.definition=)\n"
                                    "autocomplete.cpp.start.characters=.\n"
                                    "xml.auto.close.tags=1\n"
                                    + extra);
        global.cfg->BuildLanguageTable();
        view.SetViewFlag(CTextView::FlagSyntax, true);
        AidsOf(view);
    }
    // c.api holds two overloads of "max", a name with no parameters ("maximum") and "odd((x)",
    // whose parentheses are unbalanced. The fixture starts with an empty C file.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WriteFile(dir.filePath("c.api"), "printf(const char *format, ...)\n"
                                         "max(int a, int b)\n"
                                         "max(double a, double b) two doubles\n"
                                         "maximum\n"
                                         "puts(const char *s)\n"
                                         "odd((x)\n");
        Configure();
        Open("x.c");
    }
    // Applies the language the configuration picks for the file name, loads the text and puts the
    // caret at the end, so Type appends.
    void Open(const char* name, const std::string& text = std::string())
    {
        view.ApplyLanguage(global.cfg->LanguageForFile(name), name);
        SetText(view, text);
        view.Send(Sci::SCI_DOCUMENTEND);
    }
    CTypingAids& Aids() { return AidsOf(view); }
    // The text of one line without its line end.
    std::string Line(long line) const
    {
        return view.TextRange(view.Send(Sci::SCI_POSITIONFROMLINE, line), view.Send(Sci::SCI_GETLINEENDPOSITION, line))
            .toStdString();
    }
    // Accepts the shown completion list and returns the text.
    std::string Complete()
    {
        // Fails the test when no completion list is shown.
        EXPECT_TRUE(view.Send(Sci::SCI_AUTOCACTIVE));
        view.Send(Sci::SCI_AUTOCCOMPLETE);
        return Text(view);
    }
};

} // namespace

TEST(ApiListSearch, PrefixesCutsAndExactLength)
{
    // Eleven lines, one of them empty: the list keeps 10 entries, so the empty line is dropped and
    // the "\r\n" line still counts as one entry.
    ApiList list("Sleep(int ms)\nsleep_ms(int)\nsleep(unsigned s)\nsleep(double)\r\nEOF\n\n"
                 "setvbuf (FILE*, char*)  \nbroken((a)\nbroken2)(\nns.call(x)\nns.cons");
    EXPECT_EQ(list.Size(), 10u);
    // Search returns the matching names joined by spaces and sorted, each cut at the separator,
    // with one word for each matching entry. exact keeps only names equal to the prefix, and
    // ignoreCase compares without case.
    struct Case {
        const char* prefix;
        bool ignoreCase;
        char separator;
        bool exact;
        const char* words;
    } cases[] = {
        {"sleep", false, '(', false, "sleep sleep sleep_ms"},
        {"sleep", false, '(', true, "sleep sleep"},             // overloads of one name
        {"sleep", true, '(', true, "sleep Sleep sleep"},       // "sleep(d" < "Sleep(i" < "sleep(u"
        {"SLEEP", false, '(', false, ""},
        {"setvbuf", false, '(', true, "setvbuf"},               // white space before "(" dropped
        {"broken", false, '(', false, "broken broken2)"},       // unbalanced parentheses are harmless
        {"E", false, '(', false, "EOF"},                        // an entry without parameters
        {"ns.", false, '(', false, "ns.call ns.cons"},
        {"ns.call", false, '.', true, ""},                      // cut at the separator: "ns"
        {"zzz", false, '(', false, ""},
        {"", false, '(', true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(list.Search(c.prefix, c.ignoreCase, c.separator, c.exact), c.words);
    }
    // A default-constructed list finds nothing.
    EXPECT_EQ(ApiList().Search("a", false, '(', false), "");
}

TEST(ApiStore, FilesJoinedOnceAndShared)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("a.api"), "alpha(x)\nbeta");  // no final line end: joins "gamma"
    WriteFile(dir.filePath("b.api"), "gamma(y)\n");
    WriteFile(dir.filePath("empty.api"), "");
    apistore::Clear();
    const std::string d = dir.path().toStdString();
    // Names are separated by ";", and a missing file is skipped while the others still load.
    auto list = apistore::Get(d, "a.api;missing.api;b.api");
    EXPECT_EQ(list->Search("", false, '(', false), "alpha betagamma");
    // The same names return the same shared list, not a new load.
    EXPECT_EQ(apistore::Get(d, "a.api;missing.api;b.api"), list);  // loaded once
    EXPECT_TRUE(apistore::Get(d, "missing.api;empty.api")->Empty());
    EXPECT_TRUE(apistore::Get(d, "")->Empty());
    // Names are relative to the properties folder, also when they look absolute.
    EXPECT_TRUE(apistore::Get(d, "/etc/passwd")->Empty());
}

// A FIFO or a device among the api files (directly or through a link) is
// skipped at once; the others still load.
TEST(ApiStore, PipesAndDevicesAreSkippedWithoutBlocking)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("a.api"), "alpha\n");
    // A FIFO named like an api file; opening it for reading would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.api")).constData(), 0600), 0);
    // A link to /dev/zero, whose reads never reach the end of the file.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir.filePath("zero.api")).constData()), 0);
    // A directory named like an api file.
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.api"));
    const std::string d = dir.path().toStdString();
    // The check holds only if the call returns and a.api alone supplies the list: "alpha".
    EXPECT_TRUE(testutil::InChild([&] {
        return apistore::Load(d, "fifo.api;zero.api;folder.api;a.api")->Search("", false, '(', false) == "alpha";
    }));
}

TEST_F(AidsView, EnterKeepsAndAddsIndentationAndBraceOutdents)
{
    // No indentation is typed. The aids indent each line inside "{" by 4 spaces (size 4, no tabs),
    // indent the line after "if" or "while" once more, and move a typed "}" back out. Example:
    // "return 1;" after "if (a)" at level 1 lands at 8 spaces.
    Type(view, "int f()\n{\nint a;\nif (a)\nreturn 1;\nwhile (a) {\nx;\n}\n}");
    EXPECT_EQ(Text(view), "int f()\n"
                          "{\n"
                          "    int a;\n"
                          "    if (a)\n"
                          "        return 1;\n"
                          "    while (a) {\n"
                          "        x;\n"
                          "    }\n"
                          "}");
    // Enter in the middle of an indented line keeps the caret before the rest.
    SetText(view, "{\n    call(a, b);");
    // TextLength - 3 is just before "b);".
    view.Send(Sci::SCI_GOTOPOS, view.TextLength() - 3);
    Type(view, "\n");
    EXPECT_EQ(Line(2), "    b);");
    // The split line gets "    " before "b);", and the caret stays before "b", again 3 bytes from
    // the end.
    EXPECT_EQ(view.Send(Sci::SCI_GETCURRENTPOS), view.TextLength() - 3);
}

TEST_F(AidsView, MaintainedIndentationFollowsTheLineAbove)
{
    // indent.maintain copies the indentation of an earlier line; the caret goes to byte 5, the end
    // of "    a".
    Configure("indent.maintain.*.c=1\n");
    Open("x.c", "    a\n");
    view.Send(Sci::SCI_GOTOPOS, 5);
    Type(view, "\n\nb");
    // The empty line is skipped when looking for the indentation.
    EXPECT_EQ(Text(view), "    a\n    \n    b\n");
}

TEST_F(AidsView, CallTipWithOverloadsAndParameters)
{
    Type(view, "x = printf(");
    ASSERT_TRUE(view.Send(Sci::SCI_CALLTIPACTIVE));
    EXPECT_EQ(Aids().CallTipText(), "printf(const char *format, ...)");
    // CallTipHighlight gives a half-open byte range [a, b) into the tip text, and highlighted()
    // cuts that range out.
    const std::string& tip = Aids().CallTipText();
    auto highlighted = [&] {
        auto [a, b] = Aids().CallTipHighlight();
        return tip.substr(a, b - a);
    };
    EXPECT_EQ(highlighted(), "const char *format");
    Type(view, "\"%d\", g(1, 2)");
    // The highlight covers the second parameter with its leading space, because the tip is split
    // at ",".
    EXPECT_EQ(highlighted(), " ...");  // the comma inside g( ) does not count
    Type(view, ")");
    // The closing ")" of the call removes the tip.
    EXPECT_FALSE(view.Send(Sci::SCI_CALLTIPACTIVE));

    // Two overloads: arrows, and the end of the definition starts a new line.
    SetText(view, "");
    // A space between the name and "(" still finds the function.
    Type(view, "max (");
    ASSERT_TRUE(view.Send(Sci::SCI_CALLTIPACTIVE));
    // Sorted: the "double" overload comes first.
    EXPECT_EQ(Aids().CallTipText(), "\001max(double a, double b)\n\002 two doubles");
    // A click at position 2 is on the down arrow and shows the next overload.
    Aids().OnCallTipClick(2);
    EXPECT_EQ(Aids().CallTipText(), "\001max(int a, int b)\n\002");
    Aids().OnCallTipClick(2);  // already the last
    EXPECT_EQ(Aids().CallTipText(), "\001max(int a, int b)\n\002");

    // Ctrl+Shift+Space inside the parentheses of a call on the line.
    SetText(view, "y = puts(s, t) + 1;");
    // Byte 11 is inside "(s, t)", after "s,".
    view.Send(Sci::SCI_GOTOPOS, 11);
    // The tip is cancelled first, so an active tip afterwards comes from the command.
    view.Send(Sci::SCI_CALLTIPCANCEL);
    Aids().OnCommand(cmd::ShowCalltip);
    EXPECT_TRUE(view.Send(Sci::SCI_CALLTIPACTIVE));
    EXPECT_EQ(Aids().CallTipText(), "puts(const char *s)");
}

TEST_F(AidsView, NoCallTipWithoutAFunctionBefore)
{
    for (const char* text : {"(", "  (", "unknown(", "1 + (", "odd(("}) {
        SCOPED_TRACE(text);
        SetText(view, "");
        view.Send(Sci::SCI_CALLTIPCANCEL);
        Type(view, text);
        // "odd((" is typed to exercise the unbalanced api entry; no expectation is made about its
        // tip.
        if (std::string(text) != "odd((")
            EXPECT_FALSE(view.Send(Sci::SCI_CALLTIPACTIVE));
    }
    // At the very start of an empty document nothing happens either.
    SetText(view, "");
    // With the caret at 0 in an empty document each command has nothing before it to look at.
    Aids().OnCommand(cmd::ShowCalltip);
    Aids().OnCommand(cmd::AutoComplete);
    Aids().OnCommand(cmd::CompleteWord);
    Aids().OnCommand(cmd::MatchBrace);
    EXPECT_FALSE(view.Send(Sci::SCI_CALLTIPACTIVE));
}

TEST_F(AidsView, ApiCompletion)
{
    Type(view, "ma");
    Aids().OnCommand(cmd::AutoComplete);
    ASSERT_TRUE(view.Send(Sci::SCI_AUTOCACTIVE));
    // "max" appears once although it has two overloads.
    view.Send(Sci::SCI_AUTOCSELECT, 0, reinterpret_cast<intptr_t>("maxi"));
    EXPECT_EQ(Complete(), "maximum");
    SetText(view, "");
    Type(view, "pr");
    Aids().OnCommand(cmd::AutoComplete);
    // Completion inserts the name without its parameters.
    EXPECT_EQ(Complete(), "printf");
}

TEST_F(AidsView, WordCompletion)
{
    // Automatic word completion offers words found in the document as the user types.
    Configure("autocompleteword.automatic=1\n");
    struct Case {
        const char* text;
        const char* typed;
        bool offered;
    } cases[] = {
        {"abc abd\n", "ab", false},   // two longer words: nothing offered
        {"abc\n", "ab", true},        // exactly one: offered
        {"123 1234\n", "12", false},  // digits never
        {"ab\n", "ab", false},        // nothing longer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Open("x.c", c.text);
        // Cancels any list left from loading, so the check sees only what typing offers.
        view.Send(Sci::SCI_AUTOCCANCEL);
        Type(view, c.typed);
        EXPECT_EQ(view.Send(Sci::SCI_AUTOCACTIVE) != 0, c.offered);
    }
    Open("x.c", "abc\n");
    Type(view, "ab");
    // The document's "abc" supplies the word; the typed "ab" on the second line becomes "abc".
    EXPECT_EQ(Complete(), "abc\nabc");

    // Ctrl with the keypad's Enter is Complete Word.
    Open("x.c", "alpha\n");
    Type(view, "al");
    view.Send(Sci::SCI_AUTOCCANCEL);
    // The key press goes to the view itself, not to a command call.
    QTest::keyClick(&view, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Complete(), "alpha\nalpha");

    // Complete Word lists every longer word, sorted.
    // (Digits are no word characters unless the language says so.)
    Open("x.c", "values val valor valid values2\n");
    Type(view, "val");
    view.Send(Sci::SCI_AUTOCCANCEL);
    Aids().OnCommand(cmd::CompleteWord);
    ASSERT_TRUE(view.Send(Sci::SCI_AUTOCACTIVE));
    // AUTOCSELECT with "valo" picks "valor" from the list.
    view.Send(Sci::SCI_AUTOCSELECT, 0, reinterpret_cast<intptr_t>("valo"));
    EXPECT_EQ(Complete(), "values val valor valid values2\nvalor");
}

TEST_F(AidsView, XmlClosingTags)
{
    struct Case {
        const char* typed;
        const char* text;
    } cases[] = {
        {"<item>", "<item></item>"},
        {"<br/>", "<br/>"},
        {"<a href=\"x\">", "<a href=\"x\"></a>"},
        {"<ns:tag-1>", "<ns:tag-1></ns:tag-1>"},
        {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>"},
        {"<!-- c -->", "<!-- c -->"},
        {"a > b", "a > b"},
    };
    // The caret must end just after the typed text, so a closing tag goes in behind the caret.
    // Self-closing tags, the processing instruction, the comment and a bare ">" get nothing added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Open("x.xml");
        Type(view, c.typed);
        EXPECT_EQ(Text(view), c.text);
        EXPECT_EQ(view.Send(Sci::SCI_GETCURRENTPOS), long(std::string(c.typed).size()));
    }
    // "</" names the innermost element still open.
    struct Slash {
        const char* lexerFile;
        const char* before;
        const char* text;
    } slashes[] = {
        {"x.xml", "<a><b x=\"1\"></b><c/>\n<!-- <d> -->", "<a><b x=\"1\"></b><c/>\n<!-- <d> --></a>"},
        {"x.xml", "<a></a>", "<a></a></"},
        {"x.xml", "", "</"},
    };
    for (const Slash& c : slashes) {
        SCOPED_TRACE(c.before);
        Open(c.lexerFile, c.before);
        Type(view, "</");
        EXPECT_EQ(Text(view), c.text);
    }
    // In C nothing is closed.
    Open("x.c");
    // The C language has no tag closing, so the text stays as typed.
    Type(view, "<item>");
    EXPECT_EQ(Text(view), "<item>");
}

TEST_F(AidsView, MatchAndSelectToBrace)
{
    // Positions: "(" at 1, "(" at 5, ")" at 7, ")" at 8, "{" at 10, "[" at 13, "]" at 15, "}" at
    // 18.
    const std::string text = "f(a, (b)) { x[1]; }";
    struct Case {
        long caret;
        bool select;
        long anchor, expectedCaret;
    } cases[] = {
        {9, false, 1, 1},    // just after ")": just before "("
        {9, true, 9, 1},     // selects "(a, (b))"
        {1, false, 9, 9},    // just before "(": just after ")"
        {2, false, 8, 8},    // just inside "(": just inside ")"
        {2, true, 2, 8},
        {15, true, 15, 14},   // just inside "]" (after "1"): to just inside "["
        {3, false, 3, 3},    // no brace: nothing moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        SetText(view, text);
        view.Send(Sci::SCI_GOTOPOS, c.caret);
        Aids().OnCommand(c.select ? cmd::SelectToBrace : cmd::MatchBrace);
        // MatchBrace leaves anchor and caret together, while SelectToBrace keeps the anchor where
        // the caret was.
        EXPECT_EQ(view.Send(Sci::SCI_GETANCHOR), c.anchor);
        EXPECT_EQ(view.Send(Sci::SCI_GETCURRENTPOS), c.expectedCaret);
    }
    // A brace inside a string is not in the brace style: not matched.
    SetText(view, "s = \")\"; (x)");
    // Byte 6 is just after the ")" inside the string.
    view.Send(Sci::SCI_GOTOPOS, 6);
    Aids().OnCommand(cmd::MatchBrace);
    EXPECT_EQ(view.Send(Sci::SCI_GETCURRENTPOS), 6);
}

TEST_F(AidsView, BraceHighlightFollowsTheCaret)
{
    SetText(view, "a(b[c]d)e{");
    struct Case {
        long caret, brace, partner;
    } cases[] = {{2, 1, 7}, {1, 1, 7}, {6, 5, 3}, {8, 7, 1}, {9, 9, -1}, {10, 9, -1}, {0, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        view.Send(Sci::SCI_GOTOPOS, c.caret);
        // OnUpdateUi is called directly, so the highlight is worked out without waiting for an
        // update notification.
        Aids().OnUpdateUi();
        EXPECT_EQ(Aids().HighlightedBraces(), std::make_pair(c.brace, c.partner));
    }
}

TEST_F(AidsView, FarPartnersAreNotCalledFaults)
{
    // The highlight looks at a window around the caret: a partner beyond it
    // is neither highlighted nor reported missing; Match Brace still finds it.
    const std::string text = "(" + std::string(100000, 'x') + ")";
    SetText(view, text);
    view.Send(Sci::SCI_GOTOPOS, 0);
    Aids().OnUpdateUi();
    // Neither brace is highlighted.
    EXPECT_EQ(Aids().HighlightedBraces(), std::make_pair(-1L, -1L));
    Aids().OnCommand(cmd::MatchBrace);
    // From just before "(", Match Brace goes to just after ")", at 100002.
    EXPECT_EQ(view.Send(Sci::SCI_GETCURRENTPOS), long(text.size()));
}

TEST_F(AidsView, LongLinesAndBadInputAreHarmless)
{
    std::string longLine(100000, 'x');
    // One line of 200001 bytes with a "(" in the middle.
    Open("x.c", longLine + "(" + longLine);
    Type(view, "\n(,)");
    Aids().OnCommand(cmd::ShowCalltip);
    Aids().OnCommand(cmd::AutoComplete);
    Aids().OnCommand(cmd::CompleteWord);
    Aids().OnCommand(cmd::SelectToBrace);
    Type(view, "}\n");
    // One line end typed in each Type call, and none added by the aids, gives three lines.
    EXPECT_EQ(view.Send(Sci::SCI_GETLINECOUNT), 3);
}

// Uses the configuration the program ships, through ShippedLanguages. Each language indents its
// own way: tabs in C, 4 spaces in Python and Rust, 2 in CSS.
TEST(ShippedTyping, EnterAndBracesIndentInEverydayLanguages)
{
    ShippedLanguages shipped;
    struct Case {
        const char* file;
        const char* typed;
        const char* text;
    } cases[] = {
        {"main.c", "int f() {\nreturn 0;\n}", "int f() {\n\treturn 0;\n}"},  // C indents with tabs
        {"main.c", "if (x)\ny();\nz();", "if (x)\n\ty();\nz();"},
        {"tool.py", "def f(x):\nif x:\nreturn 1\nreturn 2", "def f(x):\n    if x:\n        return 1\n        return 2"},
        {"lib.rs", "fn f() {\nlet a = 1;\n}", "fn f() {\n    let a = 1;\n}"},
        {"s.css", "a {\ncolor: red;\n}", "a {\n  color: red;\n}"},
        {"p.html", "<ul>\n  <li>", "<ul>\n  <li></li></ul>"},  // tags closed behind the caret
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        shipped.Open(c.file);
        // The aids are attached after each Open; later calls reuse the same object.
        AidsOf(shipped.view);
        Type(shipped.view, c.typed);
        EXPECT_EQ(Text(shipped.view), c.text);
    }
}

TEST(ShippedTyping, ApiNamesOfferedInEverydayLanguages)
{
    ShippedLanguages shipped;
    // Empties the store so each language's lists are loaded from the shipped configuration.
    apistore::Clear();
    struct Case {
        const char* file;
        const char* typed;
        const char* completed;
    } cases[] = {
        {"main.c", "pri", "printf"},     {"tool.py", "pri", "print"},
        {"init.lua", "string.fo", "string.format"},
        {"lib.rs", "Vec::ne", "Vec::new"},
        {"page.html", "<di", "<div"},   {"style.css", "backgr", "background"},
        {"app.js", "setTim", "setTimeout"}, {"run.sh", "ech", "echo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        shipped.Open(c.file);
        CTypingAids& aids = AidsOf(shipped.view);
        Type(shipped.view, c.typed);
        // Cancels any list opened while typing, so the list checked next comes from the
        // AutoComplete command.
        shipped.view.Send(Sci::SCI_AUTOCCANCEL);
        aids.OnCommand(cmd::AutoComplete);
        ASSERT_TRUE(shipped.view.Send(Sci::SCI_AUTOCACTIVE));
        shipped.view.SendStr(Sci::SCI_AUTOCSELECT, 0, c.completed);
        // Completion replaces the typed prefix, so the whole text equals the completed name,
        // including names with "." or "::".
        shipped.view.Send(Sci::SCI_AUTOCCOMPLETE);
        EXPECT_EQ(Text(shipped.view), c.completed);
    }
    // The call tip of printf from the C library's list.
    shipped.Open("main.c");
    Type(shipped.view, "printf(");
    EXPECT_TRUE(shipped.view.Send(Sci::SCI_CALLTIPACTIVE));
    // rfind from offset 0 returns 0 only when the tip starts with "printf(".
    EXPECT_EQ(AidsOf(shipped.view).CallTipText().rfind("printf(", 0), 0u);
}

TEST(ShippedTyping, ViewCarriesOutTheCommands)
{
    ShippedLanguages shipped;
    CTextView& view = shipped.view;
    shipped.Open("main.c", "f(a);");
    // Byte 4 is just after the ")" of "f(a);".
    view.Send(Sci::SCI_GOTOPOS, 4);
    bool enabled = false;
    // Each typing-aid command reports as the view's own and is enabled.
    for (int id : {cmd::BlockComment, cmd::BoxComment, cmd::StreamComment, cmd::ShowCalltip, cmd::AutoComplete,
                   cmd::CompleteWord, cmd::MatchBrace, cmd::SelectToBrace}) {
        EXPECT_TRUE(view.CommandState(id, &enabled, nullptr)) << id;
        EXPECT_TRUE(enabled) << id;
    }
    EXPECT_TRUE(view.OnCommand(cmd::SelectToBrace));
    // From just after ")", Select To Brace selects "(a)".
    EXPECT_EQ(view.SelectedText().toStdString(), "(a)");
    EXPECT_TRUE(view.OnCommand(cmd::BlockComment));
    EXPECT_EQ(Text(view), "// f(a);");
}
