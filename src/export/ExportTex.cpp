// LaTeX writer: one command per style in use (\eda, \edb, ...) wrapping
// every run of text of that style.
#include <QFileInfo>
#include <Qsci/qsciscintillabase.h>
#include <set>
#include <string>
#include "export/ExportCommon.h"
#include "export/PdfFonts.h"
#include "platform/CodePage.h"
#include "platform/SciWrap.h"

using namespace exportdetail;

namespace {

// Style n in base 24 with the letters a to x, least significant digit first.
std::string StyleName(int n)
{
    std::string name;
    do {
        name += char('a' + n % 24);
        n /= 24;
    } while (n > 0);
    return name;
}

std::string ColourArgument(const std::string& value)
{
    return Fixed1(HexPair(value, 1) / 256.0) + ", " + Fixed1(HexPair(value, 3) / 256.0) + ", "
         + Fixed1(HexPair(value, 5) / 256.0);
}

// One byte of text outside a line end, escaped for LaTeX. next is the byte
// that follows (a space before a space becomes a fixed-width space).
void PutTexChar(Output& out, int c, int next)
{
    switch (c) {
    case ' ':
        out.Put(next == ' ' ? "{\\hspace*{1em}}" : " ");
        break;
    case '#': case '$': case '%': case '&': case '_': case '{': case '}':
        out.Put('\\');
        out.Put(char(c));
        break;
    case '^': case '~':
        // \^ and \~ are accents: the empty group makes them stand alone
        // instead of taking the next character (or failing on a "$").
        out.Put('\\');
        out.Put(char(c));
        out.Put("{}");
        break;
    case '<': case '>': case '@':
        out.Put('$');
        out.Put(char(c));
        out.Put('$');
        break;
    case '\\':
        out.Put("{\\textbackslash}");
        break;
    default:
        out.Put(char(c));
        break;
    }
}

// Characters above 127 that pdflatex typesets with the T1 font encoding and
// UTF-8 input (Latin-1, most of Latin Extended-A, common punctuation); the
// rest has no glyph there and would stop the run, so it is written as "?".
bool TexCanShow(uint32_t cp)
{
    if (cp >= 0xA0 && cp <= 0x17E)
        return cp != 0x126 && cp != 0x127 && cp != 0x138 && cp != 0x13F && cp != 0x140
            && cp != 0x149 && cp != 0x166 && cp != 0x167;
    switch (cp) {
    case 0x192: case 0x218: case 0x219: case 0x21A: case 0x21B: case 0x2C6: case 0x2DC:
    case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201A: case 0x201C:
    case 0x201D: case 0x201E: case 0x2020: case 0x2021: case 0x2022: case 0x2026:
    case 0x2030: case 0x2039: case 0x203A: case 0x20AC: case 0x2122:
        return true;
    default:
        return false;
    }
}

// Writes the character whose UTF-8 sequence (length bytes) is at utf8.
void PutTexCodePoint(Output& out, uint32_t cp, const char* utf8, int length)
{
    if (TexCanShow(cp))
        out.Put(std::string(utf8, size_t(length)));
    else
        out.Put('?');
}

// A control character (other than the line ends and tab the body lays
// out): TeX stops at most of them ("invalid character") and reads a form
// feed as a paragraph end, which an argument may not hold. The Unicode
// output shows its picture (U+2400 + c, U+2421 for DEL), pdflatex a "?".
void PutTexControl(Output& out, int c, bool unicode)
{
    if (!unicode) {
        out.Put('?');
        return;
    }
    const uint32_t picture = c == 0x7F ? 0x2421 : 0x2400 + uint32_t(c);
    out.Put(char(0xE0 | (picture >> 12)));
    out.Put(char(0x80 | ((picture >> 6) & 0x3F)));
    out.Put(char(0x80 | (picture & 0x3F)));
}

bool IsControl(int c)
{
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
}

// Chinese, Japanese and Korean characters: the ones xeCJK and luatexja set
// in the CJK font.
bool IsCjk(uint32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xA960 && cp <= 0xA97F)
        || (cp >= 0xAC00 && cp <= 0xD7FF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F)
        || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// A font family name fontspec can be given as it is.
bool PlainFontName(const std::string& name)
{
    return !name.empty() && name.find_first_of("{}\\%#$&^_~") == std::string::npos;
}

// Text after the first byte c of a character, written as UTF-8 for the
// inputenc declaration: next(k) is the byte k places after c, and the
// result is the number of further bytes the character used. keepAll (the
// Unicode output) keeps every well-formed character.
template <typename NextByte>
int PutTexNonAscii(Output& out, int c, NextByte next, bool heldAsUtf8, bool keepAll = false)
{
    if (!heldAsUtf8) {
        // One byte of the ANSI code page.
        const QByteArray utf8 = cp::AnsiToUtf8(QByteArray(1, char(c)));
        uint32_t cp = 0;
        auto at = [&](int k) { return k < utf8.size() ? static_cast<unsigned char>(utf8[k]) : 0; };
        if (!utf8.isEmpty() && DecodeUtf8(at(0), at, cp) == utf8.size())
            PutTexCodePoint(out, cp, utf8.constData(), int(utf8.size()));
        else
            out.Put('?');
        return 0;
    }
    uint32_t cp = 0;
    char seq[4] = {char(c)};
    const int length = DecodeUtf8(c, next, cp);
    if (length == 0) {
        out.Put('?');
        return 0;
    }
    for (int k = 1; k < length; ++k)
        seq[k] = char(next(k));
    if (keepAll)
        out.Put(std::string(seq, size_t(length)));
    else
        PutTexCodePoint(out, cp, seq, length);
    return length - 1;
}

} // namespace

TexOutput TexOutputSetting(const ExportSource& src)
{
    return PropInt(src, "export.tex.unicode", 0) == 1 ? TexOutput::Unicode : TexOutput::PdfLatex;
}

bool ExportTeX(const ExportSource& src, const QString& path)
{
    return ExportTeX(src, path, TexOutputSetting(src));
}

bool ExportTeX(const ExportSource& src, const QString& path, TexOutput output)
{
    QsciScintillaBase* view = src.view;
    const bool unicode = output == TexOutput::Unicode;
    int tabSize = PropInt(src, "tabsize", 0);
    if (tabSize <= 0)
        tabSize = 4;
    const bool titleFullPath = PropInt(src, "export.tex.title.fullpath", 0) == 1;

    ColouriseAll(view);
    const long length = DocumentLength(view);

    // used: the style flags of the definitions (style AND 127, plus 32);
    // named: every style whose command the body calls.
    bool used[256] = {};
    bool named[256] = {};
    {
        StyledReader scan(view, 0, length, StyledReader::Raw);
        int last = 0;
        bool any = false;
        for (; scan.Has(); scan.Next()) {
            used[scan.Style() & 127] = true;
            named[scan.Style()] = true;
            last = scan.Byte();
            any = true;
        }
        // The body opens a command for the (empty) text after a final line end.
        if (!any || last == '\r' || last == '\n')
            named[0] = true;
    }
    used[32] = true;

    Output out(true);
    if (!out.Open(path))
        return false;

    const bool heldAsUtf8 = sci::Send(view, QsciScintillaBase::SCI_GETCODEPAGE) == 65001;
    // Held as 8-bit text, the Unicode output decodes the code page.
    const StyledReader::Mode bodyMode = heldAsUtf8 ? StyledReader::ValidUtf8
                                      : unicode    ? StyledReader::FromAnsi
                                                   : StyledReader::Raw;
    if (unicode) {
        // The characters beyond ASCII choose the fonts: a monospaced family
        // that has the others, and a CJK family that has the CJK ones.
        std::set<uint32_t> seen;
        StyledReader scan(view, 0, length, bodyMode);
        for (; scan.Has() && seen.size() < 4096; scan.Next()) {
            const int c = scan.Byte();
            if (c < 0x80)
                continue;
            uint32_t cp = 0;
            const int used = DecodeUtf8(c, [&](int k) { return scan.Byte(size_t(k)); }, cp);
            for (int k = 1; k < used; ++k)
                scan.Next();
            if (used > 0)
                seen.insert(cp);
        }
        // Symbols and emoji do not choose the monospaced family: hardly any
        // has them, and they would make it a proportional one.
        std::vector<uint32_t> latin = {'a', 'A', '0'}, cjk;
        for (uint32_t cp : seen)
            if (IsCjk(cp))
                cjk.push_back(cp);
            else if (cp < 0x2600 || (cp > 0x27BF && cp < 0x1F000))
                latin.push_back(cp);
        const std::string mono = FontFamilyCovering("monospace", latin);
        const std::string cjkFont = cjk.empty() ? std::string() : FontFamilyCovering("monospace", cjk);
        out.Put("\\documentclass[a4paper]{article}\n"
                "\\usepackage[a4paper,margin=2cm]{geometry}\n"
                "\\usepackage{fontspec}\n"
                "\\usepackage{color}\n"
                "\\usepackage{alltt}\n");
        if (PlainFontName(mono))
            out.Put("\\setmonofont{" + mono + "}\n");
        if (!cjk.empty()) {
            out.Put("\\usepackage{iftex}\n"
                    "\\ifXeTeX\n\\usepackage{xeCJK}\n");
            if (PlainFontName(cjkFont))
                out.Put("\\setCJKmainfont{" + cjkFont + "}\n\\setCJKmonofont{" + cjkFont + "}\n");
            out.Put("\\else\n\\usepackage{luatexja-fontspec}\n");
            if (PlainFontName(cjkFont))
                out.Put("\\setmainjfont{" + cjkFont + "}\n\\setmonojfont{" + cjkFont + "}\n");
            out.Put("\\fi\n");
        }
    } else {
        out.Put("\\documentclass[a4paper]{article}\n"
                "\\usepackage[a4paper,margin=2cm]{geometry}\n"
                "\\usepackage[T1]{fontenc}\n"
                "\\usepackage[utf8]{inputenc}\n"
                "\\usepackage{color}\n"
                "\\usepackage{alltt}\n"
                "\\usepackage{times}\n");
    }

    bool defined[256] = {};
    for (int n = 0; n < 255; ++n) {
        if (!used[n])
            continue;
        ExportStyle st = ExportStyleLookup(src, n);
        if (!st.specified)
            continue;
        defined[n] = true;
        out.Put("\\newcommand{\\ed" + StyleName(n) + "}[1]{\\noindent{\\ttfamily{");
        int closing = 2;
        if (st.italic) {
            out.Put("\\textit{");
            ++closing;
        }
        if (st.bold) {
            out.Put("\\textbf{");
            ++closing;
        }
        if (!st.fore.empty()) {
            out.Put("\\textcolor[rgb]{" + ColourArgument(st.fore) + "}{");
            ++closing;
        }
        if (!st.back.empty()) {
            out.Put("\\colorbox[rgb]{" + ColourArgument(st.back) + "}{");
            ++closing;
        }
        out.Put("#1");
        for (int i = 0; i < closing + 1; ++i)
            out.Put('}');
        out.Put('\n');
    }
    // Every command the body calls must exist, or the file does not compile:
    // styles without a definition of their own typeset plainly.
    for (int n = 0; n < 256; ++n)
        if (named[n] && !defined[n])
            out.Put("\\newcommand{\\ed" + StyleName(n) + "}[1]{\\noindent{\\ttfamily{#1}}}\n");

    out.Put("\\begin{document}\n\n");
    out.Put("Source File: ");
    // The output is UTF-8 whatever the document's encoding: it is what the
    // inputenc line declares and what pdflatex reads by default.
    const QByteArray title = (titleFullPath ? src.documentPath : QFileInfo(src.documentPath).fileName()).toUtf8();
    for (int i = 0; i < title.size(); ++i) {
        const int c = static_cast<unsigned char>(title[i]);
        auto next = [&](int k) { return i + k < title.size() ? static_cast<unsigned char>(title[i + k]) : 0; };
        if (IsControl(c))
            PutTexControl(out, c, unicode);
        else if (c < 0x80)
            PutTexChar(out, c, 0);
        else
            i += PutTexNonAscii(out, c, next, true, unicode);
    }
    out.Put("\n\n\\noindent\n\\tiny{\n");

    StyledReader text(view, 0, length, bodyMode);
    // FromAnsi hands on UTF-8.
    const bool bodyUtf8 = bodyMode != StyledReader::Raw;
    int style = text.Style();
    out.Put("\\ed" + StyleName(style) + "{");
    long column = 0;
    for (; text.Has(); text.Next()) {
        const int c = text.Byte();
        const int t = text.Style();
        if (t != style) {
            out.Put("}\n\\ed" + StyleName(t) + "{");
            style = t;
        }
        if (c == '\t') {
            long k = tabSize - (column % tabSize);
            out.Put(Fmt("\\hspace*{%ldem}", k));
            column += k;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && text.Byte(1) == '\n')
                text.Next();
            style = text.Style(1);
            out.Put("} \\\\\n\\ed" + StyleName(style) + "{");
            column = 0;
        } else if (IsControl(c)) {
            PutTexControl(out, c, unicode);
            ++column;
        } else if (c >= 0x80) {
            const int more = PutTexNonAscii(out, c, [&](int k) { return text.Byte(size_t(k)); }, bodyUtf8, unicode);
            for (int k = 0; k < more; ++k)
                text.Next();
            ++column;
        } else {
            PutTexChar(out, c, text.Byte(1));
            ++column;
        }
    }
    out.Put("}\n} %end tiny\n\n\\end{document}\n");
    return out.Finish();
}
