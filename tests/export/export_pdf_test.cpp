/*
 * Checks the PDF export that uses only the standard Type 1 fonts, mostly by exact bytes: the
 * object layout of an empty document, page breaks, string escapes, wrapping, page settings, and
 * where colour and font operators are written. ExpectExactXref walks the cross-reference table so
 * every offset must land on its own object header. Where qpdf and pdftotext are installed, the
 * file is also checked by qpdf and its text is read back; without them those checks are skipped.
 */
#include <QRegularExpression>
#include "export_fixture.h"

namespace {

// The search resumes one byte after each match, so overlapping matches count: Count("aaa", "aa")
// is 2.
size_t Count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

// Every cross-reference entry points at its object's number line, and
// startxref at the table.
void ExpectExactXref(const std::string& pdf)
{
    // rfind takes the last startxref; the number after its 10 bytes is the table's byte offset,
    // which must start a subsection beginning at object 0.
    size_t sx = pdf.rfind("startxref\n");
    ASSERT_NE(sx, std::string::npos);
    size_t xref = std::stoul(pdf.substr(sx + 10));
    ASSERT_EQ(pdf.compare(xref, 7, "xref\n0 "), 0);
    // The count includes free entry 0, so real objects run from 1 to count - 1, and the trailer's
    // /Size must equal count.
    size_t count = std::stoul(pdf.substr(xref + 7));
    size_t entries = pdf.find('\n', xref + 7) + 1;
    ASSERT_EQ(pdf.compare(entries, 20, "0000000000 65535 f \n"), 0);
    for (size_t i = 1; i < count; ++i) {
        // Every entry is exactly 20 bytes, as the free entry checked above shows, so entry i
        // starts 20 * i bytes after the first.
        std::string entry = pdf.substr(entries + 20 * i, 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n");
        size_t offset = std::stoul(entry.substr(0, 10));
        std::string head = std::to_string(i) + " 0 obj\n";
        // The offset must hit the first byte of "i 0 obj\n" exactly; an offset that is off by one
        // fails here even if readers would repair it.
        EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << i;
    }
    EXPECT_NE(pdf.find("trailer\n<< /Size " + std::to_string(count) + " /Root "), std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
}

} // namespace

class PdfExportTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The expected streams' "/F1 10 Tf" and 12-point line steps rest on this default size.
        props.Assign("style.*.32", "size:10");
    }
    std::string Pdf() { return Str(Run(Format::Pdf)); }
    void ExpectReadersAccept()
    {
        // GTEST_SKIP inside a helper only leaves the helper, so callers test IsSkipped() before
        // reading text back.
        if (!HaveTool("qpdf") || !HaveTool("pdftotext"))
            GTEST_SKIP() << "qpdf or pdftotext not installed";
        ToolResult r = RunTool("qpdf", {"--check", PathFor(Format::Pdf)});
        EXPECT_EQ(r.exitCode, 0) << Str(r.out) << Str(r.err);
        EXPECT_EQ(Str(r.err), "");
    }
    std::string PdfText()
    {
        // -layout keeps horizontal spacing, so runs of spaces such as expanded tabs survive into
        // the compared text.
        ToolResult r = RunTool("pdftotext", {"-layout", PathFor(Format::Pdf), "-"});
        EXPECT_EQ(r.exitCode, 0) << Str(r.err);
        return Str(r.out);
    }
};

TEST_F(PdfExportTest, EmptyDocumentIsOneValidPage)
{
    SetPlain("");
    std::string pdf = Pdf();
    EXPECT_EQ(pdf.rfind("%PDF-1.3\n%\xC7\xEC\x8F\xA2\n1 0 obj\n<</Type/Font/Subtype/Type1/Name/F1/BaseFont/Helvetica"
                        "/Encoding/WinAnsiEncoding>>\nendobj\n", 0), 0u);
    std::vector<std::string> streams = Streams(pdf);
    ASSERT_EQ(streams.size(), 1u);
    // Even an empty document's stream holds one line step before ET.
    std::string content = "BT 1 0 0 1 72 712 Tm\n/F1 10 Tf 0 0 0 rg 0 -12.0 TD\nET";
    EXPECT_EQ(streams[0], content);
    EXPECT_NE(pdf.find("5 0 obj\n<</Length "), std::string::npos);
    EXPECT_NE(pdf.find("/Filter/FlateDecode>>\nstream\n"), std::string::npos);
    EXPECT_NE(pdf.find("<</Type/Page/Parent 8 0 R\n/MediaBox[ 0 0 612 792]\n/Contents 5 0 R\n"
                       "/Resources 6 0 R\n>>\n"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("<</Type/Pages/Kids[\n7 0 R\n]/Count 1\n>>\n"), std::string::npos);
    EXPECT_NE(pdf.find("<</Type/Catalog/Pages 8 0 R >>\n"), std::string::npos);
    ExpectExactXref(pdf);
    ExpectReadersAccept();
    if (IsSkipped())
        return;
}

TEST_F(PdfExportTest, HighlightedCodeReadsBackAndPagesBreak)
{
    QByteArray text;
    for (int i = 0; i < 130; ++i)
        text += "int line" + QByteArray::number(i) + " = f(x) + \"s\\\\t\"; // (c)\n";
    SetCpp(text);
    props.Assign("style.*.32", "size:10");
    std::string pdf = Pdf();
    ExpectExactXref(pdf);
    // 54 lines fit a Letter page at 10 pt with 1-inch margins.
    EXPECT_NE(pdf.find("]/Count 3\n"), std::string::npos);
    std::vector<std::string> streams = Streams(pdf);
    ASSERT_EQ(streams.size(), 3u);
    // 130 lines at 54 per page give 54, 54 and 22, and all three pages share one resources object
    // and one Pages object.
    EXPECT_EQ(Count(pdf, "/Resources 8 0 R\n"), 3u);
    EXPECT_EQ(Count(pdf, "/Parent 12 0 R\n"), 3u);
    for (const std::string& s : streams)
        EXPECT_EQ(s.rfind("BT 1 0 0 1 72 712 Tm\n/F1 10 Tf 0 0 0 rg ", 0), 0u);
    // Keyword style: bold font in blue.
    EXPECT_NE(streams[0].find("/F2 10 Tf 0 0 1 rg (int)Tj"), std::string::npos) << streams[0].substr(0, 400);
    ExpectReadersAccept();
    if (IsSkipped())
        return;
    std::string back = PdfText();
    EXPECT_NE(back.find("int line0 = f(x) + \"s\\\\t\"; // (c)"), std::string::npos) << back.substr(0, 300);
    EXPECT_NE(back.find("int line129 = f(x)"), std::string::npos);
}

TEST_F(PdfExportTest, EscapesWrappingAndPageSettings)
{
    // Literal strings escape '(', ')' and '\' with a backslash.
    SetPlain("f(x) \\ y");
    EXPECT_NE(Streams(Pdf())[0].find("(f\\(x\\) \\\\ y)Tj"), std::string::npos);

    // Courier 10 pt: 468 points of line hold 78 characters; Helvetica never wraps.
    SetPlain(QByteArray(100, 'w'));
    // The line width is 612 - 72 - 72 = 468 points, and a Courier glyph is 0.6 em, 6 pt at 10 pt,
    // so 468 / 6 = 78 fit and 22 go to the next line.
    std::string helvetica = Streams(Pdf())[0];
    EXPECT_EQ(Count(helvetica, "TD"), 0u);
    EXPECT_NE(helvetica.find("(" + std::string(100, 'w') + ")Tj"), std::string::npos);
    props.Assign("export.pdf.font", "Courier");
    std::string courier = Streams(Pdf())[0];
    EXPECT_NE(courier.find("(" + std::string(78, 'w') + ")Tj\n0 -12.0 TD\n(" + std::string(22, 'w') + ")Tj"),
              std::string::npos) << courier;

    props.Assign("export.pdf.pagesize", "595,842");
    props.Assign("export.pdf.margins", "36,36,36,36");
    props.Assign("export.pdf.font", "Times");
    // Magnification 2 raises the 10 pt default to the 12 pt seen in the Tf below; the start height
    // 797.6 is written truncated to 797.
    props.Assign("export.pdf.magnification", "2");
    SetPlain("x");
    std::string pdf = Pdf();
    EXPECT_NE(pdf.find("/MediaBox[ 0 0 595 842]"), std::string::npos);
    EXPECT_NE(pdf.find("/BaseFont/Times-BoldItalic/"), std::string::npos);
    // 842 - 36 - 0.699 * 12 = 797.6
    EXPECT_EQ(Streams(pdf)[0].rfind("BT 1 0 0 1 36 797 Tm\n/F1 12 Tf ", 0), 0u) << Streams(pdf)[0];
}

TEST_F(PdfExportTest, StyleOperatorsOnlyWhereTheyShow)
{
    // #FF8000 gives the operands 1 0.502 0, since 128 / 255 is 0.502.
    props.Assign("style.*.5", "fore:#FF8000");
    props.Assign("style.*.6", "fore:#FF8000,bold,italics");
    // Spaces in a new style before a line end: no style change is written.
    SetStyled("a  \nb", QByteArray("\x20\5\5\5\x20", 5));
    // Style byte 0x20 is the default style 32 for 'a' and 'b', and style 5 covers the two spaces
    // and the line end, so nothing visible is ever orange.
    std::string s = Streams(Pdf())[0];
    EXPECT_EQ(s.find("1 0.502 0 rg"), std::string::npos) << s;
    EXPECT_NE(s.find("(a)Tj\n(  )Tj\n0 -12.0 TD\n(b)Tj"), std::string::npos) << s;

    // A line of spaces in the style already shown keeps that style in force:
    // the next text in another style must switch back.
    SetStyled("a\n  \nb", QByteArray("\5\5\5\5\5\x20", 6));
    // Here 'a', its line end, both spaces and the next line end are style 5, and only 'b' is
    // default: orange is still in force, so 'b' must write 0 0 0 rg.
    s = Streams(Pdf())[0];
    EXPECT_NE(s.find("1 0.502 0 rg (a)Tj\n0 -12.0 TD\n(  )Tj\nT*\n0 0 0 rg (b)Tj"), std::string::npos) << s;

    SetStyled("ab", QByteArray("\5\6", 2));
    // Style 6 differs from 5 only in bold and italics, so only the font switches, to F4, and no
    // colour is written.
    EXPECT_NE(Streams(Pdf())[0].find("1 0.502 0 rg (a)Tj\n/F4 10 Tf (b)Tj"), std::string::npos);

    // Without a default style the text is black at 10 pt, never an rg
    // without operands.
    props.Assign("style.*.32", "");
    SetPlain("x");
    EXPECT_EQ(Streams(Pdf())[0], "BT 1 0 0 1 72 712 Tm\n/F1 10 Tf 0 0 0 rg (x)Tj\nET");
}

TEST_F(PdfExportTest, Utf8TextShowsInWinAnsi)
{
    // A byte that is not UTF-8 shows as "?" (text beyond windows-1252 is
    // shown in embedded fonts: export_pdf_fonts_test.cpp).
    SetPlain("caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xFF\tz");
    props.Assign("tabsize", "4");
    std::string s = Streams(Pdf())[0];
    // Each character counts one column: the tab at column 12 gives four spaces.
    EXPECT_NE(s.find("(caf\xE9 \x80 \x93q\x94 ?    z)Tj"), std::string::npos) << s;
    ExpectReadersAccept();
    if (IsSkipped())
        return;
    std::string back = PdfText();
    EXPECT_NE(back.find("café € “q” ?"), std::string::npos) << back;
}
