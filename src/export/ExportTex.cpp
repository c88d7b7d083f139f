// LaTeX writer: one command per style in use (\eda, \edb, ...) wrapping
// every run of text of that style.
#include <QFileInfo>
#include <Qsci/qsciscintillabase.h>
#include <string>
#include "export/ExportCommon.h"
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

// Text after the first byte c of a character, written as UTF-8 for the
// inputenc declaration: next(k) is the byte k places after c, and the
// result is the number of further bytes the character used.
template <typename NextByte>
int PutTexNonAscii(Output& out, int c, NextByte next, bool heldAsUtf8)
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
    PutTexCodePoint(out, cp, seq, length);
    return length - 1;
}

} // namespace

bool ExportTeX(const ExportSource& src, const QString& path)
{
    QsciScintillaBase* view = src.view;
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

    out.Put("\\documentclass[a4paper]{article}\n"
            "\\usepackage[a4paper,margin=2cm]{geometry}\n"
            "\\usepackage[T1]{fontenc}\n"
            "\\usepackage[utf8]{inputenc}\n"
            "\\usepackage{color}\n"
            "\\usepackage{alltt}\n"
            "\\usepackage{times}\n");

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
        if (c < 0x80)
            PutTexChar(out, c, 0);
        else
            i += PutTexNonAscii(out, c, next, true);
    }
    out.Put("\n\n\\noindent\n\\tiny{\n");

    const bool heldAsUtf8 = sci::Send(view, QsciScintillaBase::SCI_GETCODEPAGE) == 65001;
    StyledReader text(view, 0, length, heldAsUtf8 ? StyledReader::ValidUtf8 : StyledReader::Raw);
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
        } else if (c >= 0x80) {
            const int more = PutTexNonAscii(out, c, [&](int k) { return text.Byte(size_t(k)); }, heldAsUtf8);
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
