// PDF 1.3 writer: a small object writer with a cross-reference table and a
// page renderer, in two flavours.
//
// Text that windows-1252 can hold is shown in the standard Type 1 fonts
// (Courier, Helvetica, Times), which need no embedding: UTF-8 held by the
// component is converted character by character. That keeps the common
// case small and fast.
//
// Page content streams are deflated on both paths (FlateDecode), as are the
// embedded fonts and their maps.
//
// Text with any other character is shown entirely in embedded font subsets
// (PdfFonts.h): every character is a two-byte CID of one font resource,
// chosen per character from the export family and fontconfig's fallbacks,
// so the page uses one set of faces throughout rather than mixing the
// standard fonts with others.
#include <Qsci/qsciscintillabase.h>
#include <memory>
#include <string>
#include <vector>
#include "export/ExportCommon.h"
#include "export/PdfFonts.h"
#include "platform/CodePage.h"
#include "platform/SciWrap.h"

using namespace exportdetail;

namespace {

struct FontFamily {
    const char* names[4];  // plain, bold, italic, bold italic
    int ascent, descent, width;  // thousandths of the font size
};

const FontFamily kFamilies[3] = {
    {{"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}, 629, 157, 600},
    {{"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}, 718, 207, 0},
    {{"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}, 699, 217, 0},
};

struct PdfStyle {
    int font = 0;        // bit 1 bold, bit 2 italic
    std::string colour;  // "r g b " operands of rg
};

// "#RRGGBB" -> three rg operands, each followed by a space.
std::string ColourText(const std::string& value)
{
    std::string text;
    for (size_t index : {size_t(1), size_t(3), size_t(5)}) {
        int v = HexPair(value, index);
        int q = (v * 1000 + 127) / 255;
        if (q != 0 && q != 1000)
            text += Fmt("0.%03d ", q);
        else
            text += Fmt("%d ", (v * 1000 + 127) / 255000);
    }
    return text;
}

// Splits "a,b,c" into integers (a missing part reads as 0).
std::vector<int> IntList(const std::string& text, size_t count)
{
    std::vector<int> values(count, 0);
    size_t start = 0;
    for (size_t i = 0; i < count && start <= text.size(); ++i) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        values[i] = LeadingInt(text.substr(start, comma - start));
        start = comma + 1;
    }
    return values;
}

// The objects of a PDF file being written: numbered in the order they are
// written, each one's offset kept for the cross-reference table. Finish
// ends the file with the shared resources, the page tree (one page per
// content stream, numbered from firstPage on), the catalog and the trailer.
struct PdfObjects {
    explicit PdfObjects(Output& out) : out(out) {}

    int Write(const std::string& content)
    {
        offsets.push_back(out.Offset());
        const int number = next++;
        out.Put(Fmt("%d 0 obj\n", number));
        out.Put(content);
        out.Put("endobj\n");
        return number;
    }

    void Finish(const std::string& fontList, int firstPage, int pageCount, int pageWidth, int pageHeight)
    {
        const int resources = Write("<</ProcSet[/PDF/Text]\n/Font<<" + fontList + ">> >>\n");
        const int kids = next;
        for (int i = 0; i < pageCount; ++i)
            Write(Fmt("<</Type/Page/Parent %d 0 R\n/MediaBox[ 0 0 %d %d]\n/Contents %d 0 R\n"
                      "/Resources %d 0 R\n>>\n",
                      kids + pageCount, pageWidth, pageHeight, firstPage + i, resources));
        std::string pages = "<</Type/Pages/Kids[\n";
        for (int i = 0; i < pageCount; ++i)
            pages += Fmt("%d 0 R\n", kids + i);
        pages += Fmt("]/Count %d\n>>\n", pageCount);
        Write(pages);
        const int catalog = Write(Fmt("<</Type/Catalog/Pages %d 0 R >>\n", kids + pageCount));
        const qint64 xref = out.Offset();
        out.Put(Fmt("xref\n0 %d\n0000000000 65535 f \n", int(offsets.size()) + 1));
        for (qint64 offset : offsets)
            out.Put(Fmt("%010lld 00000 n \n", static_cast<long long>(offset)));
        out.Put(Fmt("trailer\n<< /Size %d /Root %d 0 R\n>>\nstartxref\n%lld\n%%%%EOF\n",
                    int(offsets.size()) + 1, catalog, static_cast<long long>(xref)));
    }

    Output& out;
    int next = 1;
    std::vector<qint64> offsets;
};

class PdfWriter {
public:
    PdfWriter(Output& out, const FontFamily& family, const PdfStyle* styles, int fontSize,
              int pageWidth, int pageHeight, int left, int right, int top, int bottom)
        : out(out), family(family), styles(styles), fontSize(fontSize), pageWidth(pageWidth),
          pageHeight(pageHeight), left(left), right(right), top(top), bottom(bottom) {}

    void StartDocument()
    {
        if (fontSize <= 0)
            fontSize = 10;
        leading = fontSize * 1.2;
        pageWidth = std::max(pageWidth, left + int(leading) + right);
        pageHeight = std::max(pageHeight, int(leading) + top + bottom);
        out.Put("%PDF-1.3\n%\xC7\xEC\x8F\xA2\n");
        currentStyle = 32;
        for (int i = 0; i < 4; ++i)
            WriteObject(Fmt("<</Type/Font/Subtype/Type1/Name/F%d/BaseFont/%s/Encoding/WinAnsiEncoding>>\n",
                            i + 1, family.names[i]));
        firstPageObject = objects.next;
    }

    void AddChar(char c, int style)
    {
        if (!pageOpen)
            StartPage();
        const double width = family.width * fontSize / 1000.0;
        x += width;
        if (x > pageWidth - right) {
            NextLine();
            x = left + width;
        }
        if (style != currentStyle) {
            FlushSegment();
            pendingStyle = StyleChange(style, false);
            styleChangePending = true;
            currentStyle = style;
        }
        if (c == '(' || c == ')' || c == '\\')
            segment += '\\';
        segment += c;
        if (c != ' ')
            onlySpaces = false;
    }

    void NextLine()
    {
        if (!pageOpen)
            StartPage();
        x = left;
        FlushSegment();
        y -= leading;
        if (y < bottom + family.descent * fontSize / 1000.0) {
            EndPage();
            StartPage();
            return;
        }
        if (firstLineBreak) {
            pageText += "0 -" + Fixed1(leading) + " TD\n";
            firstLineBreak = false;
        } else {
            pageText += "T*\n";
        }
    }

    void EndDocument()
    {
        if (pageOpen)
            EndPage();
        objects.Finish("/F1 1 0 R/F2 2 0 R/F3 3 0 R/F4 4 0 R", firstPageObject, pageCount, pageWidth, pageHeight);
    }

    int Pages() const { return pageCount; }

private:
    int WriteObject(const std::string& content) { return objects.Write(content); }

    std::string StyleChange(int style, bool full) const
    {
        std::string text;
        if (full || styles[style].font != styles[currentStyle].font)
            text += Fmt("/F%d %d Tf ", styles[style].font + 1, fontSize);
        if (full || styles[style].colour != styles[currentStyle].colour)
            text += styles[style].colour + "rg ";
        return text;
    }

    void StartPage()
    {
        ++pageCount;
        pageOpen = true;
        firstLineBreak = true;
        y = pageHeight - top - family.ascent * fontSize / 1000.0;
        pageText = Fmt("BT 1 0 0 1 %d %d Tm\n", left, int(y));
        pageText += StyleChange(currentStyle, true);
        shownStyle = currentStyle;
        x = left;
        segment.clear();
        pendingStyle.clear();
        styleChangePending = false;
        onlySpaces = true;
    }

    void FlushSegment()
    {
        if (!segment.empty()) {
            if (onlySpaces) {
                // Spaces look the same in any colour: drop a style change made
                // only for them, so a run of spaces before a line end costs no
                // operators. The style then in force is the one last shown.
                if (styleChangePending)
                    currentStyle = shownStyle;
            } else {
                pageText += pendingStyle;
                shownStyle = currentStyle;
            }
            pageText += "(";
            pageText += segment;
            pageText += ")Tj\n";
        }
        segment.clear();
        pendingStyle.clear();
        styleChangePending = false;
        onlySpaces = true;
    }

    void EndPage()
    {
        pageOpen = false;
        FlushSegment();
        pageText += "ET";
        WriteObject(FlateStream(pageText));
    }

    Output& out;
    const FontFamily& family;
    const PdfStyle* styles;
    int fontSize;
    double leading = 0;
    int pageWidth, pageHeight, left, right, top, bottom;

    int currentStyle = 32;
    int shownStyle = 32;   // the style whose operators are in force on the page
    double x = 0, y = 0;
    int pageCount = 0;
    bool pageOpen = false;
    bool firstLineBreak = true;
    std::string pageText, segment, pendingStyle;
    bool styleChangePending = false;
    bool onlySpaces = true;

    PdfObjects objects{out};
    int firstPageObject = 5;
};

// Page renderer for text shown in embedded fonts. Pages are laid out as by
// PdfWriter (same margins, leading, page breaks; the Courier family wraps
// long lines, using the real advance of each glyph), but every character is
// a two-byte CID, and the fonts are written after the pages, once it
// is known which glyphs the pages use. Styles whose face lacks bold or
// italic are drawn with a stroke (render mode 2) or a slanted text matrix.
class CidPdfWriter {
public:
    CidPdfWriter(Output& out, PdfFontSet& fonts, const FontFamily& family, const PdfStyle* styles,
                 int fontSize, int pageWidth, int pageHeight, int left, int right, int top, int bottom)
        : out(out), fonts(fonts), family(family), styles(styles), fontSize(fontSize),
          pageWidth(pageWidth), pageHeight(pageHeight), left(left), right(right), top(top), bottom(bottom) {}

    void StartDocument()
    {
        if (fontSize <= 0)
            fontSize = 10;
        leading = fontSize * 1.2;
        pageWidth = std::max(pageWidth, left + int(leading) + right);
        pageHeight = std::max(pageHeight, int(leading) + top + bottom);
        out.Put("%PDF-1.3\n%\xC7\xEC\x8F\xA2\n");
        firstPageObject = objects.next;
    }

    void AddChar(uint32_t cp, int style)
    {
        if (!pageOpen)
            StartPage();
        const PdfGlyph& g = fonts.Glyph(cp, styles[style].font);
        if (g.resource < 0)
            return;
        const double width = g.width * fontSize / 1000.0;
        if (family.width != 0 && x + width > pageWidth - right && x > left) {
            NextLine();
            if (!pageOpen)
                StartPage();
        }
        // Spaces show nothing: they join any run of their font, and a run
        // of spaces takes on the colour and drawing of what follows it.
        const bool space = cp == ' ';
        if (!segment.empty()) {
            bool differs = g.resource != run.resource;
            if (!differs && !space && !runSpaces)
                differs = styles[style].colour != styles[runStyle].colour || g.fakeBold != run.fakeBold
                       || g.fakeItalic != run.fakeItalic;
            if (differs)
                FlushSegment();
        }
        if (segment.empty() || (!space && runSpaces)) {
            if (segment.empty())
                runX = x;
            run = g;
            runStyle = style;
            runSpaces = space;
        }
        // Each CID as its two bytes in a literal string, half the size of
        // hex before packing. Parentheses and backslashes are escaped, and
        // so is CR: a reader takes a bare CR in a literal string for LF.
        for (const int byte : {g.cid >> 8, g.cid & 0xFF}) {
            if (byte == '(' || byte == ')' || byte == '\\')
                segment += '\\';
            if (byte == '\r')
                segment += "\\r";
            else
                segment += char(byte);
        }
        x += width;
    }

    void NextLine()
    {
        if (!pageOpen)
            StartPage();
        FlushSegment();
        x = left;
        y -= leading;
        if (y < bottom + family.descent * fontSize / 1000.0) {
            EndPage();
            StartPage();
            return;
        }
        if (matrixMoved) {
            // A run placed itself (slanted text): the next line is placed absolutely.
            pageText += "1 0 0 1 " + std::to_string(left) + " " + Fixed1(y) + " Tm\n";
            matrixMoved = false;
            shownSlant = false;
        } else {
            pageText += "T*\n";
        }
    }

    void EndDocument()
    {
        if (pageOpen)
            EndPage();
        std::vector<int> fontObjects;
        for (int i = 0; i < fonts.Resources(); ++i) {
            bool ok = true;
            fontObjects.push_back(fonts.WriteResource(i, [this](const std::string& c) { return WriteObject(c); }, ok));
            if (!ok)
                unembedded = true;
        }
        std::string fontList;
        for (size_t i = 0; i < fontObjects.size(); ++i)
            fontList += Fmt("/F%d %d 0 R", int(i) + 1, fontObjects[i]);
        objects.Finish(fontList, firstPageObject, pageCount, pageWidth, pageHeight);
    }

    // Some font could not be subset and went in without its program.
    bool Unembedded() const { return unembedded; }

private:
    int WriteObject(const std::string& content) { return objects.Write(content); }

    void StartPage()
    {
        ++pageCount;
        pageOpen = true;
        y = pageHeight - top - family.ascent * fontSize / 1000.0;
        pageText = Fmt("BT 1 0 0 1 %d %d Tm\n", left, int(y));
        y = int(y);
        pageText += Fixed1(leading) + " TL\n";
        x = left;
        segment.clear();
        matrixMoved = false;
        shownResource = -1;
        shownFill.clear();
        shownStroke.clear();
        shownFakeBold = false;
        shownSlant = false;
    }

    void FlushSegment()
    {
        if (segment.empty())
            return;
        const PdfStyle& st = styles[runStyle];
        if (!runSpaces && run.fakeItalic != shownSlant) {
            // Slanted runs and the first upright run after them are placed
            // at their own x: a new text matrix forgets the running position.
            pageText += std::string(run.fakeItalic ? "1 0 0.21 1 " : "1 0 0 1 ") + Fixed1(runX) + " " + Fixed1(y)
                      + " Tm\n";
            shownSlant = run.fakeItalic;
            matrixMoved = true;
        }
        if (run.resource != shownResource) {
            pageText += Fmt("/F%d %d Tf ", run.resource + 1, fontSize);
            shownResource = run.resource;
        }
        if (!runSpaces) {
            if (st.colour != shownFill) {
                pageText += st.colour + "rg ";
                shownFill = st.colour;
            }
            if (run.fakeBold != shownFakeBold) {
                pageText += run.fakeBold ? "2 Tr " + Fixed1(fontSize * 0.04) + " w " : std::string("0 Tr ");
                shownFakeBold = run.fakeBold;
            }
            if (run.fakeBold && st.colour != shownStroke) {
                pageText += st.colour + "RG ";
                shownStroke = st.colour;
            }
        }
        pageText += "(";
        pageText += segment;
        pageText += ")Tj\n";
        segment.clear();
    }

    void EndPage()
    {
        pageOpen = false;
        FlushSegment();
        pageText += "ET";
        WriteObject(FlateStream(pageText));
    }

    Output& out;
    PdfFontSet& fonts;
    const FontFamily& family;
    const PdfStyle* styles;
    int fontSize;
    double leading = 0;
    int pageWidth, pageHeight, left, right, top, bottom;

    double x = 0, y = 0;
    int pageCount = 0;
    bool pageOpen = false;
    std::string pageText, segment;
    // The run being collected: its glyphs' resource and drawing, the style
    // it takes its colour from, whether it holds only spaces, where it starts.
    PdfGlyph run;
    int runStyle = 32;
    bool runSpaces = true;
    double runX = 0;
    // What is in force on the page.
    int shownResource = -1;
    std::string shownFill, shownStroke;
    bool shownFakeBold = false;
    bool shownSlant = false;
    bool matrixMoved = false;  // a Tm placed a run inside the current line
    bool unembedded = false;

    PdfObjects objects{out};
    int firstPageObject = 1;
};

// Feeds styled text to a page renderer: a tab becomes spaces up to the next
// tab stop, CR, LF and CRLF end the line, and every other character goes to
// `put`, which may take the rest of a multi-byte sequence from the reader.
template <class Writer, class Put>
void FeedText(StyledReader& text, long tabSize, Writer& pdf, Put put)
{
    long column = 0;
    for (; text.Has(); text.Next()) {
        const int c = text.Byte();
        const int t = text.Style();
        if (c == '\t') {
            const long k = tabSize - (column % tabSize);
            for (long j = 0; j < k; ++j)
                pdf.AddChar(' ', t);
            column += k;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && text.Byte(1) == '\n')
                text.Next();
            pdf.NextLine();
            column = 0;
        } else {
            put(c, t);
            ++column;
        }
    }
}

// True when the text holds a character the standard fonts' windows-1252
// cannot show. Bytes that are not UTF-8 do not count: both renderers show
// them as a replacement.
bool NeedsEmbeddedFonts(QsciScintillaBase* view, long length, bool heldAsUtf8)
{
    // Raw 8-bit text is windows-1252 already when that is the code page.
    if (!heldAsUtf8 && cp::ProcessCodePage() == 1252)
        return false;
    constexpr long kStep = 1 << 20;
    for (long pos = 0; pos < length; pos += kStep) {
        // Three bytes more, so a character that starts in this step is whole.
        const long n = std::min(length - pos, kStep + 3);
        const auto* p = reinterpret_cast<const unsigned char*>(
            sci::Send(view, QsciScintillaBase::SCI_GETRANGEPOINTER, uintptr_t(pos), n));
        if (!p)
            return false;
        const long stepEnd = std::min(n, kStep);
        for (long i = 0; i < stepEnd; ++i) {
            if (p[i] < 0x80)
                continue;
            if (!heldAsUtf8)
                return true;
            uint32_t cp = 0;
            const int used = DecodeUtf8(p[i], [&](int k) { return i + k < n ? p[i + k] : 0; }, cp);
            if (used > 0 && WinAnsiByte(cp) == '?')
                return true;
            if (used > 1)
                i += used - 1;
        }
    }
    return false;
}

const char* const kFamilyNames[3] = {"Courier", "Helvetica", "Times"};

} // namespace

bool ExportPDF(const ExportSource& src, const QString& path, PdfExportReport* report)
{
    QsciScintillaBase* view = src.view;
    int tabSize = PropInt(src, "tabsize", 8);
    if (tabSize <= 0)
        tabSize = 8;
    const int magnification = PropInt(src, "export.pdf.magnification", 0);
    const std::string fontName = PropPlain(src, "export.pdf.font");
    int familyIndex = 1;
    if (fontName == "Courier")
        familyIndex = 0;
    else if (fontName == "Times")
        familyIndex = 2;
    std::vector<int> pageSize = IntList(PropPlain(src, "export.pdf.pagesize"), 2);
    const int pageWidth = pageSize[0] < 1 ? 612 : pageSize[0];
    const int pageHeight = pageSize[1] < 1 ? 792 : pageSize[1];
    std::vector<int> margins = IntList(PropPlain(src, "export.pdf.margins"), 4);
    for (int& m : margins)
        if (m <= 0)
            m = 72;

    PdfStyle styles[256];
    int fontSize = 0;
    for (int n = 0; n < 256; ++n) {
        ExportStyle st = ExportStyleLookup(src, n);
        if (!st.specified)
            continue;
        styles[n].font = (st.italic ? 2 : 0) | (st.bold ? 1 : 0);
        styles[n].colour = ColourText(st.fore);
        if (n == 32)
            fontSize = st.size < 1 ? 10 : magnification + st.size;
    }
    // Without a default style the text is black, never an rg without operands.
    if (styles[32].colour.empty())
        styles[32].colour = ColourText("#000000");
    for (PdfStyle& st : styles)
        if (st.colour.empty())
            st.colour = styles[32].colour;

    ColouriseAll(view);
    const long length = DocumentLength(view);
    const bool heldAsUtf8 = sci::Send(view, QsciScintillaBase::SCI_GETCODEPAGE) == 65001;

    PdfExportReport ignored;
    PdfExportReport& notes = report ? *report : ignored;
    notes = PdfExportReport();
    std::unique_ptr<PdfFontSet> fonts;
    if (NeedsEmbeddedFonts(view, length, heldAsUtf8)) {
        fonts = std::make_unique<PdfFontSet>(kFamilyNames[familyIndex]);
        if (!fonts->Usable()) {
            // No font to embed: the standard fonts show what windows-1252 holds.
            notes.noUsableFont = true;
            notes.rejectedFonts = fonts->Rejected();
            fonts.reset();
        }
    }

    Output out(false);
    if (!out.Open(path))
        return false;
    if (fonts) {
        CidPdfWriter pdf(out, *fonts, kFamilies[familyIndex], styles, fontSize, pageWidth, pageHeight,
                         margins[0], margins[1], margins[2], margins[3]);
        pdf.StartDocument();
        StyledReader text(view, 0, length, heldAsUtf8 ? StyledReader::ValidUtf8 : StyledReader::FromAnsi);
        FeedText(text, tabSize, pdf, [&](int c, int t) {
            // The reader hands on well-formed UTF-8 only.
            uint32_t cp = uint32_t(c);
            const int used = c < 0x80 ? 1 : DecodeUtf8(c, [&](int k) { return text.Byte(size_t(k)); }, cp);
            for (int k = 1; k < used; ++k)
                text.Next();
            pdf.AddChar(used > 0 ? cp : 0xFFFD, t);
        });
        pdf.EndDocument();
        notes.fontsEmbedded = true;
        notes.uncovered = fonts->Uncovered();
        notes.firstUncovered = fonts->FirstUncovered();
        notes.rejectedFonts = fonts->Rejected();
        if (pdf.Unembedded())
            notes.rejectedFonts << QStringLiteral("a font could not be subset and was not embedded");
        return out.Finish();
    }

    PdfWriter pdf(out, kFamilies[familyIndex], styles, fontSize, pageWidth, pageHeight,
                  margins[0], margins[1], margins[2], margins[3]);
    pdf.StartDocument();
    if (length == 0) {
        pdf.NextLine();
    } else {
        // Text goes out in WinAnsi; a component holding raw 8-bit text
        // (any code page but UTF-8) hands its bytes on unchanged.
        StyledReader text(view, 0, length, heldAsUtf8 ? StyledReader::ToWinAnsi : StyledReader::Raw);
        FeedText(text, tabSize, pdf, [&](int c, int t) { pdf.AddChar(char(c), t); });
    }
    pdf.EndDocument();
    return out.Finish();
}
