// PDF export of text the standard fonts cannot show: embedded font subsets,
// checked with the poppler readers and qpdf. The fonts come from
// scripts/deps.sh (fonts-dejavu-core, fonts-wqy-microhei); most tests copy
// the ones they need into a private folder, so what else the machine has
// installed changes nothing.
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include "export/PdfFonts.h"
#include "export_fixture.h"

namespace {

const char kDeps[] = " (scripts/deps.sh installs it)";

struct PdfFont {
    std::string name, type, encoding;
    bool embedded = false, subset = false, toUnicode = false;
};

// pdffonts' table: name, type (two words), encoding, emb, sub, uni, object.
std::vector<PdfFont> ParsePdfFonts(const std::string& text)
{
    std::vector<PdfFont> fonts;
    size_t at = text.find("\n---");
    if (at == std::string::npos)
        return fonts;
    at = text.find('\n', at + 1);
    while (at != std::string::npos && at + 1 < text.size()) {
        size_t end = text.find('\n', at + 1);
        std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        QStringList f = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
        if (f.size() < 9)
            continue;
        PdfFont font;
        font.name = f[0].toStdString();
        font.type = (f[1] + " " + f[2]).toStdString();
        font.encoding = f[3].toStdString();
        font.embedded = f[4] == "yes";
        font.subset = f[5] == "yes";
        font.toUnicode = f[6] == "yes";
        fonts.push_back(font);
    }
    return fonts;
}

} // namespace

class PdfFontsTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        exportdetail::ResetPdfFontFolders();
        props.Assign("style.*.32", "size:10");
        props.Assign("style.*.1", "bold");
        props.Assign("style.*.2", "italics,fore:#0000FF");
        props.Assign("style.*.3", "bold,italics");
        for (const char* tool : {"qpdf", "pdftotext", "pdffonts", "pdftoppm"})
            ASSERT_TRUE(HaveTool(tool)) << tool << " is missing" << kDeps;
    }
    void TearDown() override { exportdetail::ResetPdfFontFolders(); }

    // The file of an installed face, found through the system's fontconfig.
    static QString FontFile(const char* pattern)
    {
        return QString::fromStdString(exportdetail::PdfFontFileFor(pattern));
    }
    // A private font folder with copies of the given files; the fonts the
    // export sees are then those and no others.
    QString FontFolder(const QStringList& files)
    {
        const QString folder = fontDir.path() + "/f" + QString::number(++folders);
        QDir().mkpath(folder);
        for (const QString& f : files)
            EXPECT_TRUE(QFile::copy(f, folder + "/" + QFileInfo(f).fileName())) << f.toStdString();
        return folder;
    }
    // The private folder of the deterministic tests: DejaVu Sans (plain and
    // bold, no italic) and WenQuanYi Micro Hei (plain only).
    void UseDejaVuAndWqy()
    {
        const QString sans = FontFile("DejaVu Sans:style=Book");
        const QString bold = FontFile("DejaVu Sans:style=Bold");
        const QString cjk = FontFile("WenQuanYi Micro Hei");
        ASSERT_TRUE(sans.endsWith("DejaVuSans.ttf")) << sans.toStdString() << kDeps;
        ASSERT_TRUE(bold.endsWith("DejaVuSans-Bold.ttf")) << bold.toStdString() << kDeps;
        ASSERT_TRUE(cjk.contains("wqy-microhei")) << cjk.toStdString() << kDeps;
        exportdetail::SetPdfFontFoldersForTesting({FontFolder({sans, bold, cjk})});
    }

    // Exports; expects success and qpdf's approval, returns the file's bytes.
    std::string Export(PdfExportReport* report = nullptr)
    {
        const QString path = PathFor(Format::Pdf);
        QFile::remove(path);
        EXPECT_TRUE(ExportPDF(src, path, report));
        ToolResult check = RunTool("qpdf", {"--check", path});
        EXPECT_EQ(check.exitCode, 0) << Str(check.out) << Str(check.err);
        EXPECT_EQ(Str(check.err), "");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return Str(file.readAll());
    }
    std::string TextBack()
    {
        ToolResult r = RunTool("pdftotext", {PathFor(Format::Pdf), "-"});
        EXPECT_EQ(r.exitCode, 0) << Str(r.err);
        EXPECT_EQ(Str(r.err), "");
        return Str(r.out);
    }
    std::vector<PdfFont> Fonts()
    {
        ToolResult r = RunTool("pdffonts", {PathFor(Format::Pdf)});
        EXPECT_EQ(r.exitCode, 0) << Str(r.err);
        return ParsePdfFonts(Str(r.out));
    }
    // The first page at 72 dpi in grey (one pixel per point).
    QImage Render()
    {
        const QString base = dir.filePath("page");
        ToolResult r = RunTool("pdftoppm", {"-r", "72", "-gray", "-png", "-f", "1", "-l", "1",
                                            PathFor(Format::Pdf), base});
        EXPECT_EQ(r.exitCode, 0) << Str(r.err);
        EXPECT_EQ(Str(r.err), "");
        QImage page(base + "-1.png");
        EXPECT_FALSE(page.isNull());
        return page.convertToFormat(QImage::Format_Grayscale8);
    }
    // Dark pixels of text line 'line' (10 pt type, 12 pt leading, 72 pt margins).
    static int Ink(const QImage& page, int line)
    {
        int ink = 0;
        for (int y = 72 + 12 * line; y < 72 + 12 * (line + 1) && y < page.height(); ++y) {
            const uchar* row = page.constScanLine(y);
            for (int x = 0; x < page.width(); ++x)
                ink += row[x] < 128;
        }
        return ink;
    }

    QTemporaryDir fontDir;
    int folders = 0;
};

TEST_F(PdfFontsTest, MixedScriptsEmbedSubsetsThatReadBackAndRender)
{
    UseDejaVuAndWqy();
    // Line 0 the mixed text; lines 1-3 one script each, so each can be seen
    // drawn; line 4 in the bold and italic styles.
    QByteArray text = "caf\xC3\xA9 \xD0\x96\xE4\xB8\xAD \xF0\x9F\x98\x80\n"
                      "\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\n"
                      "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\n"
                      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\n";
    QByteArray styles(text.size(), '\0');
    const QByteArray styled = "bold \xD0\x96\xE4\xB8\xAD it \xD0\x96 bi";
    QByteArray styledStyles = QByteArray(10, '\1') + QByteArray(6, '\2') + QByteArray(3, '\3');
    ASSERT_EQ(styled.size(), styledStyles.size());
    SetStyled(text + styled, styles + styledStyles);

    PdfExportReport report;
    const std::string pdf = Export(&report);
    EXPECT_TRUE(report.fontsEmbedded);
    EXPECT_EQ(report.uncovered, 0);
    EXPECT_TRUE(report.rejectedFonts.isEmpty()) << report.rejectedFonts.join("; ").toStdString();
    EXPECT_EQ(pdf.rfind("%PDF-1.3\n", 0), 0u);

    const std::string back = TextBack();
    EXPECT_NE(back.find("caf\xC3\xA9 \xD0\x96\xE4\xB8\xAD \xF0\x9F\x98\x80"), std::string::npos) << back;
    EXPECT_NE(back.find("bold \xD0\x96\xE4\xB8\xAD it \xD0\x96 bi"), std::string::npos) << back;

    // Plain and bold DejaVu have faces of their own; italic has none in the
    // folder and is slanted; WenQuanYi has no bold and is stroked.
    std::vector<std::string> names;
    for (const PdfFont& f : Fonts()) {
        names.push_back(f.name.substr(f.name.find('+') + 1));
        EXPECT_EQ(f.name.find('+'), 6u) << f.name;
        EXPECT_EQ(f.type, "CID TrueType") << f.name;
        EXPECT_EQ(f.encoding, "Identity-H") << f.name;
        EXPECT_TRUE(f.embedded && f.subset && f.toUnicode) << f.name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DejaVuSans", "DejaVuSans-Bold", "WenQuanYiMicroHei"}));
    std::string pages;
    for (const std::string& s : Streams(pdf))
        pages += s;
    EXPECT_NE(pages.find(" Tm\n"), std::string::npos);
    EXPECT_NE(pages.find("1 0 0.21 1 "), std::string::npos) << "italic is slanted";
    EXPECT_NE(pages.find("2 Tr "), std::string::npos) << "bold without a bold face is stroked";

    // A subset is small: one CJK glyph out of a 5 MB collection.
    EXPECT_LT(pdf.size(), 120000u);

    const QImage page = Render();
    for (int line = 0; line < 5; ++line)
        EXPECT_GT(Ink(page, line), 30) << "line " << line << " shows nothing";
    EXPECT_EQ(Ink(page, 6), 0);
}

TEST_F(PdfFontsTest, CodePageTextStaysInStandardFonts)
{
    // Windows-1252 text (with a lone byte that is not UTF-8) needs no
    // embedding; one character beyond it switches the whole file.
    SetPlain("caf\xC3\xA9 \xE2\x82\xAC \xFF");
    PdfExportReport report;
    std::string pdf = Export(&report);
    EXPECT_FALSE(report.fontsEmbedded);
    EXPECT_NE(pdf.find("/BaseFont/Helvetica/"), std::string::npos);
    EXPECT_EQ(pdf.find("FontFile2"), std::string::npos);

    UseDejaVuAndWqy();
    SetPlain("caf\xC3\xA9 \xE2\x82\xAC \xFF \xD0\x96");
    pdf = Export(&report);
    EXPECT_TRUE(report.fontsEmbedded);
    EXPECT_EQ(pdf.find("/Type1"), std::string::npos);
    EXPECT_NE(TextBack().find("caf\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD \xD0\x96"), std::string::npos) << TextBack();
}

TEST_F(PdfFontsTest, AnsiDocumentsOfOtherCodePagesShowTheirCharacters)
{
    // A document held as 8-bit text in a code page other than windows-1252
    // used to be shown as if it were windows-1252.
    UseDejaVuAndWqy();
    struct Case { int codePage; QByteArray bytes; const char* utf8; } cases[] = {
        {1251, "\xC6\xE8\xE2\xEE\xE9 caf\xE9", "\xD0\x96\xD0\xB8\xD0\xB2\xD0\xBE\xD0\xB9 caf\xD0\xB9"},
        {936, "\xD6\xD0\xCE\xC4 abc \xD6\xD0", "\xE4\xB8\xAD\xE6\x96\x87 abc \xE4\xB8\xAD"},
    };
    for (const Case& c : cases) {
        cp::SetProcessCodePage(c.codePage);
        sci::Send(view.get(), QsciScintillaBase::SCI_SETCODEPAGE, c.codePage == 936 ? 936 : 0);
        SetPlain(c.bytes);
        PdfExportReport report;
        Export(&report);
        EXPECT_TRUE(report.fontsEmbedded) << c.codePage;
        EXPECT_NE(TextBack().find(c.utf8), std::string::npos) << c.codePage << ": " << TextBack();
    }
}

TEST_F(PdfFontsTest, MissingBrokenAndUselessFonts)
{
    const QString sans = FontFile("DejaVu Sans:style=Book");
    const QString cjk = FontFile("WenQuanYi Micro Hei");
    ASSERT_TRUE(sans.endsWith("DejaVuSans.ttf")) << kDeps;
    ASSERT_TRUE(cjk.contains("wqy-microhei")) << kDeps;

    // DejaVu Sans cut short: its table directory still reads, so fontconfig
    // lists it, but its last tables reach past the end of the file.
    const QString brokenFolder = FontFolder({});
    {
        QFile in(sans);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(brokenFolder + "/Broken.ttf");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() - 20000));
    }
    // Not a font at all.
    {
        QFile junk(brokenFolder + "/Junk.ttf");
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(5000, '\x55'));
    }

    const QByteArray text = "caf\xC3\xA9 \xD0\x96\xE4\xB8\xAD";
    struct Case {
        const char* name;
        QStringList folders;
        bool embedded, noFont;
        int uncovered;
        bool rejected;
        const char* back;  // what pdftotext gives back
    } cases[] = {
        {"no fonts at all", {}, false, true, 0, false, "caf\xC3\xA9 ??"},
        {"only broken fonts", {brokenFolder}, false, true, 0, true, "caf\xC3\xA9 ??"},
        {"broken font beside a good one", {brokenFolder, FontFolder({cjk})}, true, false, 0, true,
         "caf\xC3\xA9 \xD0\x96\xE4\xB8\xAD"},
        // DejaVu has no CJK: a replacement mark shows, the text still copies out.
        {"no font covers a character", {FontFolder({sans})}, true, false, 1, false,
         "caf\xC3\xA9 \xD0\x96\xE4\xB8\xAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exportdetail::SetPdfFontFoldersForTesting(c.folders);
        SetPlain(text);
        PdfExportReport report;
        Export(&report);
        EXPECT_EQ(report.fontsEmbedded, c.embedded);
        EXPECT_EQ(report.noUsableFont, c.noFont);
        EXPECT_EQ(report.uncovered, c.uncovered);
        if (c.uncovered)
            EXPECT_EQ(report.firstUncovered, 0x4E2Du);
        EXPECT_EQ(!report.rejectedFonts.isEmpty(), c.rejected) << report.rejectedFonts.join("; ").toStdString();
        if (c.rejected)
            EXPECT_TRUE(report.rejectedFonts.join(" ").contains("Broken.ttf"));
        EXPECT_NE(TextBack().find(c.back), std::string::npos) << TextBack();
    }
}

TEST_F(PdfFontsTest, AwkwardTextGivesValidFiles)
{
    UseDejaVuAndWqy();
    struct Case { const char* name; QByteArray text; const char* back; } cases[] = {
        // An unpaired surrogate written as UTF-8 and stray bytes are not
        // UTF-8: each byte shows as U+FFFD.
        {"surrogate", "\xD0\x96 \xED\xA0\x80 x", "\xD0\x96 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD x"},
        {"stray bytes", "\xD0\x96\x80\xC3 x", "\xD0\x96\xEF\xBF\xBD\xEF\xBF\xBD x"},
        {"cut at the end", "\xD0\x96 \xE4\xB8", "\xD0\x96 \xEF\xBF\xBD\xEF\xBF\xBD"},
        // Control characters show (and copy) as their pictures.
        {"controls", "\xD0\x96 a\x01" "b\x1B" "c\x7F" "d\x0C", "\xD0\x96 a\xE2\x90\x81" "b\xE2\x90\x9B" "c\xE2\x90\xA1" "d\xE2\x90\x8C"},
        {"C1 control", "\xD0\x96 a\xC2\x85" "b", "\xD0\x96 a\xEF\xBF\xBD" "b"},
        // Right-to-left text is drawn in stored order; direction marks
        // and zero-width characters take no room.
        {"right to left", "\xD0\x96 \xE2\x80\xAE" "abc\xE2\x80\xAC \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
         nullptr},
        {"noncharacters", "\xD0\x96 \xEF\xBF\xBE \xF4\x8F\xBF\xBF \xEF\xBB\xBF", nullptr},
        {"nothing but a line end", "\xE4\xB8\xAD\r\n", "\xE4\xB8\xAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPlain(c.text);
        PdfExportReport report;
        Export(&report);
        EXPECT_TRUE(report.fontsEmbedded);
        const std::string back = TextBack();
        if (c.back)
            EXPECT_NE(back.find(c.back), std::string::npos) << back;
    }

    // Random byte soup in random styles: always a file the readers accept.
    QRandomGenerator random(31);
    const QByteArray pieces[] = {"\xD0\x96", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\x80", "\xC3",
                                 "\t", "\r", "\n", "\x01", "\xE2\x80\xAE", "\xD8\xB3", "(", ")", "\\", " ", "a",
                                 "\xEF\xBF\xBF", "\xCC\x81"};
    for (int round = 0; round < 4; ++round) {
        QByteArray text, styles;
        while (text.size() < 3000) {
            const QByteArray& p = pieces[random.bounded(int(sizeof pieces / sizeof pieces[0]))];
            text += p;
            styles += QByteArray(p.size(), char(random.bounded(4)));
        }
        SetStyled(text, styles);
        Export();
    }
}

TEST_F(PdfFontsTest, CourierWrapsByTheGlyphsOwnWidths)
{
    // A CJK glyph is a full em wide (10 pt at 10 pt), twice a Latin one in
    // a monospaced face: 468 points of line hold 46 of them, so 100 make
    // three lines.
    UseDejaVuAndWqy();
    props.Assign("export.pdf.font", "Courier");
    QByteArray text;
    for (int i = 0; i < 100; ++i)
        text += "\xE4\xB8\xAD";
    SetPlain(text);
    Export();
    QStringList lines = QString::fromStdString(TextBack()).split('\n', Qt::SkipEmptyParts);
    lines.removeAll("\f");
    EXPECT_EQ(lines, QStringList({QString(46, QChar(0x4E2D)), QString(46, QChar(0x4E2D)), QString(8, QChar(0x4E2D))}));
}

TEST_F(PdfFontsTest, GlyphCodesThatLookLikeStringSyntaxReadBack)
{
    // CIDs are handed out in order of first use, so 10800 distinct
    // ideographs take every CID up to 0x2A30: among them codes whose bytes
    // are '(' , ')', '\' or CR (0x0D28, 0x0D0A, 0x285C, 0x2929, ...), which
    // a page writes into its strings and a reader must get back unchanged.
    UseDejaVuAndWqy();
    QString text;
    for (int i = 0; i < 10800; ++i) {
        text += QChar(0x4E00 + i);
        if (i % 40 == 39)
            text += '\n';
    }
    SetPlain(text.toUtf8());
    PdfExportReport report;
    const std::string pdf = Export(&report);
    ASSERT_TRUE(report.fontsEmbedded);
    EXPECT_EQ(report.uncovered, 0);
    // Not every reader keeps a bare CR inside a string: the pages hold none.
    for (const std::string& s : Streams(pdf))
        if (s.rfind("BT ", 0) == 0)
            EXPECT_EQ(s.find('\r'), std::string::npos);
    QString back = QString::fromStdString(TextBack());
    back.remove('\f');
    EXPECT_EQ(back.split('\n', Qt::SkipEmptyParts), text.split('\n', Qt::SkipEmptyParts));
}
