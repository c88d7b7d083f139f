/*
 * Tests exporter behaviour shared by the HTML, RTF, PDF and LaTeX writers through the ExportTest
 * fixture: style lookup from properties, refusal of unwritable targets, valid output from hostile
 * bytes and styles, code page handling for ANSI documents, and text that crosses the reader's
 * chunk boundaries. Each test sets properties and document text on the fixture, runs a writer with
 * Run or Export, and searches the bytes written; the xmllint and qpdf checks run only when those
 * tools are installed.
 */
#include <QFileInfo>
#include "export_fixture.h"
#include "platform/CodePage.h"

TEST_F(ExportTest, StyleLookupLayersTheLexerStyleOverTheCommonOne)
{
    // The lexer entry style.cpp.5 is layered over style.*.5. Its $(colour.keyword) reference is
    // assigned after it and still expands, so fore is #0000ff; notbold clears bold yet sets
    // hasBold; "A|B" becomes "A,B"; back and size come from the common entry.
    props.Assign("style.*.5", "fore:#111111,back:#222222,bold,size:9");
    props.Assign("style.cpp.5", "$(colour.keyword),notbold,font:A|B");
    props.Assign("colour.keyword", "fore:#0000ff");
    src.lexerName = "cpp";
    ExportStyle st = ExportStyleLookup(src, 5);
    EXPECT_TRUE(st.specified);
    EXPECT_EQ(st.fore, "#0000ff");
    EXPECT_EQ(st.back, "#222222");
    EXPECT_FALSE(st.bold);
    EXPECT_TRUE(st.hasBold);
    EXPECT_EQ(st.font, "A,B");
    EXPECT_EQ(st.size, 9);

    // A style with no entry falls back to black on white with size 0 and is not marked specified.
    ExportStyle none = ExportStyleLookup(src, 6);
    EXPECT_FALSE(none.specified);
    EXPECT_EQ(none.fore, "#000000");
    EXPECT_EQ(none.back, "#FFFFFF");
    EXPECT_EQ(none.size, 0);
    // Only recognised words mark a style specified: "Bold" with a capital and "unknown" do not,
    // while "eolfilled" alone does.
    props.Assign("style.*.7", "Bold,unknown");
    EXPECT_FALSE(ExportStyleLookup(src, 7).specified);
    props.Assign("style.*.7", "eolfilled");
    EXPECT_TRUE(ExportStyleLookup(src, 7).specified);
}

TEST_F(ExportTest, UnwritableTargetFailsAndKeepsNothingHalfWritten)
{
    SetPlain("text");
    // A path inside a missing folder, the scratch folder itself, and an empty path; every writer
    // must refuse each of them.
    const QString targets[] = {
        "/nonexistent-folder/out.x",
        dir.path(),  // a folder
        QString(),
    };
    for (Format f : {Format::Html, Format::Rtf, Format::Pdf, Format::Tex}) {
        for (const QString& target : targets)
            EXPECT_FALSE(Export(f, target)) << int(f) << " " << target.toStdString();
    }
    // A failed export must not create the missing folder on the way.
    EXPECT_FALSE(QFileInfo::exists("/nonexistent-folder"));
}

TEST_F(ExportTest, HostileInputGivesValidOutput)
{
    // Every byte value 0 to 255 as text, paired with styles running 255 down to 0.
    QByteArray allBytes;
    QByteArray allStyles;
    for (int i = 0; i < 256; ++i) {
        allBytes += char(i);
        allStyles += char(255 - i);
    }
    // One line of 3 * 1024 * 1024 = 3145728 bytes with no line end.
    QByteArray hugeLine(3 * 1024 * 1024, 'x');
    for (int i = 0; i < hugeLine.size(); i += 7)
        hugeLine[i] = "<&({\\ \t"[i % 7];
    struct Case { const char* name; QByteArray text; QByteArray styles; } cases[] = {
        {"empty", "", ""},
        {"every byte, high styles", allBytes, allStyles},
        {"one huge line", hugeLine, QByteArray(hugeLine.size(), '\x05')},
    };
    // Style 5 matches the huge line's style bytes, style 200 falls in the high range of the byte
    // case, and folding makes the HTML writer emit its fold code.
    props.Assign("style.*.5", "fore:#FF0000");
    props.Assign("style.*.200", "bold");
    props.Assign("export.html.folding", "1");
    const bool xmllint = HaveTool("xmllint"), qpdf = HaveTool("qpdf");
    for (const Case& c : cases) {
        SetStyled(c.text, c.styles);
        for (Format f : {Format::Html, Format::Rtf, Format::Pdf, Format::Tex}) {
            QByteArray out = Run(f);
            // Even the empty document must give a non-empty file in every format.
            EXPECT_FALSE(out.isEmpty()) << c.name;
        }
        if (xmllint) {
            Run(Format::Html);
            std::string messages;
            EXPECT_TRUE(XmlWellFormed(PathFor(Format::Html), messages)) << c.name << ": " << messages.substr(0, 500);
        }
        if (qpdf) {
            ToolResult r = RunTool("qpdf", {"--check", PathFor(Format::Pdf)});
            EXPECT_EQ(r.exitCode, 0) << c.name << ": " << Str(r.out).substr(0, 500);
        }
    }
}

TEST_F(ExportTest, AnsiDocumentsAreWrittenInTheAnsiCodePage)
{
    // In code page 1252, é is 0xE9 and € is 0x80, while 中 has no byte there and so becomes "?" in
    // the HTML.
    cp::SetProcessCodePage(1252);
    props.Assign("style.*.0", "fore:#000000");
    src.ansi = true;
    // The UTF-8 path must reach the title as the code page bytes 0xE9 and 0xE0.
    src.documentPath = QString::fromUtf8("/tmp/d\xC3\xA9j\xC3\xA0.txt");
    SetPlain("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD");
    std::string html = Str(Run(Format::Html));
    EXPECT_NE(html.find("caf\xE9 \x80 ?"), std::string::npos);
    EXPECT_NE(html.find("<title>d\xE9j\xE0.txt</title>"), std::string::npos);
    EXPECT_EQ(html.find("charset=utf-8"), std::string::npos);
    // RTF names every character by its Unicode value, with the code page
    // byte for older readers; LaTeX is always UTF-8 (what pdflatex reads),
    // with "?" for what its fonts cannot show.
    const char rtf[] = "caf\\u233\\'e9 \\u8364\\'80 \\u20013?}";
    const char tex[] = "caf\xC3\xA9 \xE2\x82\xAC ?}";
    EXPECT_NE(Str(Run(Format::Rtf)).find(rtf), std::string::npos);
    EXPECT_NE(Str(Run(Format::Tex)).find(tex), std::string::npos);

    // Clearing ansi leaves the RTF and LaTeX output unchanged.
    src.ansi = false;
    EXPECT_NE(Str(Run(Format::Rtf)).find(rtf), std::string::npos);
    EXPECT_NE(Str(Run(Format::Tex)).find(tex), std::string::npos);
}

TEST_F(ExportTest, LongDocumentsCrossReadChunksIntact)
{
    // Multi-byte characters and CR LF pairs straddling the reader's chunks.
    QByteArray text;
    // Each repeat is 8 bytes (3 for €, 2 for é, z, CR, LF), so the loop stops at exactly 37500
    // repeats, 300000 bytes.
    while (text.size() < 300000)
        text += "\xE2\x82\xAC\xC3\xA9z\r\n";
    SetPlain(text);
    src.ansi = true;
    cp::SetProcessCodePage(1252);
    std::string tex = Str(Run(Format::Tex));
    size_t lines = 0;
    const char line[] = "\xE2\x82\xAC\xC3\xA9z} \\\\\r\n";
    for (size_t p = tex.find(line); p != std::string::npos; p = tex.find(line, p + 1))
        ++lines;
    // 300000 / 8 = 37500 intact lines are expected, and no "?" may appear.
    EXPECT_EQ(lines, size_t(text.size() / 8));
    EXPECT_EQ(tex.find('?'), std::string::npos);
}
