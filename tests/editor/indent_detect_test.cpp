// A document's own indentation: read from its lines, used on Enter, and
// overruled by EditorConfig and by the user's choice in the options.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>

#include "config/AppSettings.h"
#include "editor/IndentDetect.h"
#include "typing_fixture.h"

using namespace typing;

namespace {

void WriteFile(const QString& path, const std::string& bytes)
{
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

IndentStyle Spaces(int n) { return IndentStyle{true, false, n}; }
const IndentStyle kTabs{true, true, 0};
const IndentStyle kNothing{};

std::ostream& operator<<(std::ostream& os, const IndentStyle& s)
{
    return os << (!s.found ? "nothing" : s.tabs ? "tabs" : std::to_string(s.width) + " spaces");
}

} // namespace

TEST(IndentDetect, FindsTheFilesOwnStyle)
{
    struct Case {
        const char* name;
        std::string text;
        IndentStyle want;
    } cases[] = {
        {"4 spaces", "int f()\n{\n    if (x) {\n        y();\n    }\n}\n", Spaces(4)},
        {"2 spaces, CR LF", "a:\r\n  b:\r\n    c: 1\r\n  d: 2\r\n", Spaces(2)},
        {"tabs", "int f()\n{\n\tif (x) {\n\t\ty();\n\t}\n}\n", kTabs},
        {"mostly tabs, one space line", "f\n\ta\n\tb\n  c\n\td\n", kTabs},
        // a block comment's " * " lines and one-space alignment are not indentation
        {"comment stars", "/*\n * one\n * two\n */\nvoid f()\n{\n    g();\n}\n", Spaces(4)},
        {"blank lines between", "def f():\n\n    x = 1\n\n\n    if x:\n\n        y()\n", Spaces(4)},
        // dedents and two-level jumps do not outvote the common step
        {"deep jumps", "a\n    b\n        c\n            d\nx\n        y\nz\n    w\n", Spaces(4)},
        {"nothing indented", "one\ntwo\nthree\n", kNothing},
        {"empty", "", kNothing},
        {"only blank lines", "   \n\t\n  \n", kNothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(indentdetect::Detect(c.text), c.want) << c.name;
}

TEST(IndentDetect, OpeningAFileIndentedBySpacesMakesEnterIndentBySpaces)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ShippedLanguages shipped;
    CTextView& view = shipped.view;
    const std::string source = "int f(void)\n{\n    return 0;\n}\n";
    WriteFile(dir.filePath("four.c"), source);
    QSignalSpy notes(&view, &CTextView::statusNote);
    ASSERT_TRUE(view.OpenDocument(dir.filePath("four.c"), EncodingDetect));
    EXPECT_EQ(view.Send(Sci::SCI_GETUSETABS), 0);
    EXPECT_EQ(view.Send(Sci::SCI_GETINDENT), 4);
    ASSERT_EQ(notes.count(), 1);
    EXPECT_EQ(notes.at(0).at(0).toString(), "Indentation: 4 spaces");
    // Enter after "    return 0;" keeps the four spaces, no tab.
    view.Send(Sci::SCI_GOTOPOS, view.Send(Sci::SCI_GETLINEENDPOSITION, 2));
    Type(view, "\nx");
    EXPECT_EQ(Text(view), "int f(void)\n{\n    return 0;\n    x\n}\n");
    // A change of language keeps it.
    view.ReapplyLanguage(view.LanguageIndex());
    EXPECT_EQ(view.Send(Sci::SCI_GETUSETABS), 0);
    EXPECT_EQ(view.Send(Sci::SCI_GETINDENT), 4);

    // A file indented by tabs in a language that asks for spaces gets tabs.
    WriteFile(dir.filePath("tabs.py"), "def f():\n\treturn 1\n");
    ASSERT_TRUE(view.OpenDocument(dir.filePath("tabs.py"), EncodingDetect));
    EXPECT_EQ(view.Send(Sci::SCI_GETUSETABS), 1);
}

TEST(IndentDetect, EditorConfigAndTheUsersChoiceComeFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ShippedLanguages shipped;
    CTextView& view = shipped.view;
    const std::string fourSpaces = "int f(void)\n{\n    return 0;\n}\n";

    // EditorConfig's indent style for the file wins.
    QDir(dir.path()).mkdir("ec");
    WriteFile(dir.filePath("ec/.editorconfig"), "root = true\n[*]\nindent_style = tab\n");
    WriteFile(dir.filePath("ec/a.c"), fourSpaces);
    QSignalSpy notes(&view, &CTextView::statusNote);
    ASSERT_TRUE(view.OpenDocument(dir.filePath("ec/a.c"), EncodingDetect));
    EXPECT_EQ(view.Send(Sci::SCI_GETUSETABS), 1);
    view.ReapplyLanguage(view.LanguageIndex());
    EXPECT_EQ(view.Send(Sci::SCI_GETUSETABS), 1);
    EXPECT_EQ(notes.count(), 0);

    // The user's "tabs" in the options wins.
    QTemporaryDir settingsDir;
    AppSettings settings(settingsDir.path());
    ScopedSettings scoped(settings);
    settings.editorMask |= 2u << mask::IndentCharsShift;
    WriteFile(dir.filePath("b.c"), fourSpaces);
    ASSERT_TRUE(view.OpenDocument(dir.filePath("b.c"), EncodingDetect));
    EXPECT_EQ(view.Send(Sci::SCI_GETUSETABS), 1);
}
