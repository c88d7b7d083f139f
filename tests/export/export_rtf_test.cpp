#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include "export_fixture.h"
#include "platform/CodePage.h"
#include "editor/ExportCommands.h"

namespace {
// "Courier New" is named as the views name it, as a fixed-width family.
const char kHeader[] = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl{\\f0\\fmodern\\fcharset1 Monospace;}";
// Index 0 is black, 1 white and 2 red, so a red style writes \cf2.
const char kThreeColours[] =
    "}{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}\r\n";
} // namespace

TEST_F(ExportTest, RtfOneStyleDocumentExact)
{
    // \fs counts half-points, so the 10 pt default is \fs20; style 0 then adds only what differs
    // from it, \cf2\b.
    props.Assign("style.*.0", "fore:#FF0000,bold");
    SetPlain("ab");
    EXPECT_EQ(Str(Run(Format::Rtf)),
              std::string(kHeader) + kThreeColours + "\\f0\\fs20\\cf0 \\cf2\\b ab}");
}

TEST_F(ExportTest, RtfStyleDelta)
{
    // Only the control words that change are written, ending in a space so the next text is not
    // read as part of the last word; equal styles give an empty string, and in the third case \b0
    // is left out because it is unchanged.
    struct Case { const char* last; const char* next; const char* delta; } cases[] = {
        {"\\f0\\fs20\\cf0\\highlight1\\b0\\i0", "\\f0\\fs20\\cf2\\highlight1\\b\\i0", "\\cf2\\b "},
        {"\\f0\\fs20\\cf0\\highlight1\\b0\\i0", "\\f0\\fs20\\cf0\\highlight1\\b0\\i0", ""},
        {"\\f0\\fs20\\cf1\\highlight1\\b0\\i0", "\\f1\\fs24\\cf10\\highlight3\\b0\\i", "\\f1\\fs24\\cf10\\highlight3\\i "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleDelta(c.last, c.next), c.delta) << c.next;
}

TEST_F(ExportTest, RtfTablesAndSettings)
{
    // Size 9 becomes \fs18 and 14 becomes \fs28; the background colour of style 3 is red, so
    // \highlight reuses red's entry 2 in the colour table.
    props.Assign("style.*.32", "font:Mono|Bold,size:9");
    props.Assign("style.*.1", "fore:#ff0000,font:Serif");
    props.Assign("style.*.2", "fore:#FF0000,font:serif,size:14,italics");
    props.Assign("style.*.3", "back:#ff0000");
    SetStyled("abc", QByteArray("\1\2\3", 3));
    std::string s = Str(Run(Format::Rtf));
    // Fonts and colours are shared regardless of letter case.
    EXPECT_EQ(s.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl{\\f0\\fmodern\\fcharset1 Mono,Bold;}"
                      "{\\f1\\fnil\\fcharset1 Serif;}}{\\colortbl\\red0\\green0\\blue0;"
                      "\\red255\\green255\\blue255;\\red255\\green0\\blue0;}\r\n\\f0\\fs18\\cf0 ", 0), 0u) << s;
    // Style 3 names no font or size, so it returns to the default's \f0\fs18\cf0 before adding
    // \highlight2.
    EXPECT_NE(s.find("\\f1\\cf2 a\\fs28\\i b\\f0\\fs18\\cf0\\highlight2\\i0 c}"), std::string::npos) << s;

    // With wysiwyg off every style takes the default font and the size set here: 12 pt is \fs24.
    props.Assign("export.rtf.font.size", "12");
    props.Assign("export.rtf.font.face", "Courier");
    props.Assign("export.rtf.wysiwyg", "0");
    s = Str(Run(Format::Rtf));
    EXPECT_EQ(s.find("{\\f1"), std::string::npos) << s;
    EXPECT_NE(s.find("{\\f0\\fmodern\\fcharset1 Monospace;}"), std::string::npos) << s;
    // Every style in the default font and size; colours and italics still apply.
    EXPECT_NE(s.find("\\f0\\fs24\\cf0 \\cf2 a\\i b\\cf0\\highlight2\\i0 c}"), std::string::npos) << s;
}

TEST_F(ExportTest, RtfTextEscapesTabsAndLineEnds)
{
    // Tab size 4: the first tab at column 0 fills to column 4 with four spaces, then 'x' ends at 5
    // and the next tab fills to 8 with three.
    props.Assign("tabsize", "4");
    struct Case { const char* name; QByteArray text; const char* body; } cases[] = {
        {"braces and backslash", "{a}\\b", "\\{a\\}\\\\b"},
        {"CR LF", "a\r\nb", "a\\par\r\nb"},
        {"CR", "a\rb", "a\\par\r\nb"},
        {"LF", "a\nb", "a\\par\r\nb"},
        {"tab stops", "\tx\ty", "    x   y"},
    };
    for (const Case& c : cases) {
        SetPlain(c.text);
        std::string s = Str(Run(Format::Rtf));
        std::string start = "\\f0\\fs20\\cf0 ";
        size_t at = s.find(start);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(s.substr(at + start.size()), std::string(c.body) + "}") << c.name;
    }
    // With export.rtf.tabs set, a tab is written as \tab instead of spaces.
    props.Assign("export.rtf.tabs", "1");
    SetPlain("\tx");
    EXPECT_NE(Str(Run(Format::Rtf)).find("\\tab x}"), std::string::npos);
}

TEST_F(ExportTest, RtfCharactersAbove127AreUnicodeEscapes)
{
    cp::SetProcessCodePage(1252);
    struct Case { const char* name; QByteArray text; const char* body; } cases[] = {
        {"Latin-1 letter with its code page byte", "caf\xC3\xA9", "caf\\u233\\'e9"},
        {"euro sign: code page byte 0x80", "\xE2\x82\xAC", "\\u8364\\'80"},
        {"not in the code page", "\xE4\xB8\xAD\xD0\x96", "\\u20013?\\u1046?"},
        {"above U+FFFF: a surrogate pair", "\xF0\x9F\x98\x80!", "\\u-10179?\\u-8704?!"},
        {"byte that is not UTF-8", "a\xFF" "b", "a\\u-3?b"},
    };
    for (const Case& c : cases) {
        SetPlain(c.text);
        std::string s = Str(Run(Format::Rtf));
        std::string start = "\\f0\\fs20\\cf0 ";
        size_t at = s.find(start);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(s.substr(at + start.size()), std::string(c.body) + "}") << c.name;
    }
    // A double-byte code page announces two fallback bytes, then one again.
    cp::SetProcessCodePage(932);
    SetPlain("\xE3\x81\x82\xC3\xA9");
    std::string s = Str(Run(Format::Rtf));
    EXPECT_NE(s.find("{\\rtf1\\ansi\\ansicpg932\\"), std::string::npos) << s;
    EXPECT_NE(s.find("\\uc2\\u12354\\'82\\'a0\\uc1\\u233?}"), std::string::npos) << s;
    // The code page is process-wide, so it is put back for the tests that follow.
    cp::SetProcessCodePage(1252);
}

TEST_F(ExportTest, RtfTextComesBackThroughUnrtf)
{
    if (!HaveTool("unrtf"))
        GTEST_SKIP() << "unrtf not installed";
    SetCpp("int main() {\n  return 0; // {done} \\ ok caf\xC3\xA9 \xD0\x96\xE4\xB8\xAD\n}\n");
    Run(Format::Rtf);
    ToolResult r = RunTool("unrtf", {"--text", PathFor(Format::Rtf)});
    ASSERT_EQ(r.exitCode, 0) << Str(r.err);
    std::string text = Str(r.out);
    EXPECT_NE(text.find("int main() {"), std::string::npos) << text;
    EXPECT_NE(text.find("return 0; // {done} \\ ok caf"), std::string::npos) << text;
    // Non-ASCII text comes back as the same characters (unrtf's HTML names
    // them), not as UTF-8 bytes read in the code page.
    r = RunTool("unrtf", {"--html", PathFor(Format::Rtf)});
    EXPECT_NE(Str(r.out).find("caf&eacute; &#1046;&#20013;"), std::string::npos) << Str(r.out);
    EXPECT_NE(Str(r.out).find("<font face=\"Monospace\">"), std::string::npos) << Str(r.out);
}

TEST_F(ExportTest, CopyAsRtfPutsTheSelectionOnTheClipboard)
{
    props.Assign("style.*.0", "fore:#FF0000,bold");
    SetPlain("hello\nworld");
    // Offsets 6 to 11 select "world", after the six bytes of "hello\n".
    sci::Send(view.get(), QsciScintillaBase::SCI_SETSEL, 6, 11);
    ASSERT_TRUE(CopyAsRTF(src));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    std::string rtf = Str(data->data("text/rtf"));
    EXPECT_EQ(rtf, std::string(kHeader) + kThreeColours + "\\f0\\fs20\\cf0 \\cf2\\b world}");
    // The same bytes are offered under both RTF MIME names, and no plain text is put on the
    // clipboard.
    EXPECT_EQ(Str(data->data("Rich Text Format")), rtf);
    EXPECT_FALSE(data->hasText());

    // Empty selection: a header-only document.
    sci::Send(view.get(), QsciScintillaBase::SCI_SETSEL, 3, 3);
    ASSERT_TRUE(CopyAsRTF(src));
    EXPECT_EQ(Str(QApplication::clipboard()->mimeData()->data("text/rtf")),
              std::string(kHeader) + kThreeColours + "\\f0\\fs20\\cf0 }");

    // The selection's line ends are CR LF too.
    sci::Send(view.get(), QsciScintillaBase::SCI_SETSEL, 3, 8);
    ASSERT_TRUE(CopyAsRTF(src));
    EXPECT_NE(Str(QApplication::clipboard()->mimeData()->data("text/rtf")).find("lo\\par\r\nwo}"),
              std::string::npos);
}

TEST_F(ExportTest, ExportCommandEntryPoint)
{
    SetPlain("abc");
    sci::Send(view.get(), QsciScintillaBase::SCI_SETSEL, 0, 2);
    QApplication::clipboard()->clear();
    // Command 207 copies the selection, "ab", as RTF; the other ids checked below return false
    // with no path and no parent.
    EXPECT_TRUE(RunExportCommand(view.get(), 207, QString(), nullptr));
    EXPECT_NE(Str(QApplication::clipboard()->mimeData()->data("text/rtf")).find("ab}"), std::string::npos);
    for (int id : {111, 116, 206, 208})
        EXPECT_FALSE(RunExportCommand(view.get(), id, QString(), nullptr)) << id;
}
