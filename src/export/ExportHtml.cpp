// XHTML 1.0 Transitional writer: one CSS class per style in use, optional
// folding spans with a small toggle script.
#include <Qsci/qsciscintillabase.h>
#include <vector>
#include "export/ExportCommon.h"
#include "platform/SciWrap.h"

using namespace exportdetail;

namespace {

const char kGeneratorAddress[] = "https://www.scrivlet.org/";

// toggle(n) shows or hides the element "ln"+n and updates "hd"+(n-1) and "bt"+(n-1). A header on
// line L therefore calls toggle(L+1), which matches the body span opened at line L+1. symbol sets
// textContent, or innerText where textContent is undefined.
const char kToggleScript[] =
    "<script language=\"JavaScript\" type=\"text/javascript\">\n"
    "<!--\n"
    "function symbol(id, sym) {\n"
    " if (id.textContent==undefined) {\n"
    " id.innerText=sym; } else {\n"
    " id.textContent=sym; }\n"
    "}\n"
    "function toggle(id) {\n"
    "var thislayer=document.getElementById('ln'+id);\n"
    "id-=1;\n"
    "var togline=document.getElementById('hd'+id);\n"
    "var togsym=document.getElementById('bt'+id);\n"
    "if (thislayer.style.display == 'none') {\n"
    " thislayer.style.display='block';\n"
    " togline.style.textDecoration='none';\n"
    " symbol(togsym,'- ');\n"
    "} else {\n"
    " thislayer.style.display='none';\n"
    " togline.style.textDecoration='underline';\n"
    " symbol(togsym,'+ ');\n"
    "}\n"
    "}\n"
    "//-->\n"
    "</script>\n";

// Scintilla fold levels store the level plus this base in their low 12 bits; 0x2000 is the header
// flag.
constexpr int kFoldBase = 1024;
constexpr int kFoldHeader = 0x2000;

// Used for the title; double quotes are escaped along with the markup characters.
void PutEscaped(Output& out, const QByteArray& text)
{
    for (char c : text) {
        switch (c) {
        case '<': out.Put("&lt;"); break;
        case '>': out.Put("&gt;"); break;
        case '&': out.Put("&amp;"); break;
        case '"': out.Put("&quot;"); break;
        default: out.Put(c); break;
        }
    }
}

// Bytes XML cannot carry at all (C0 controls other than tab, LF, CR): shown
// as the replacement character so the file stays well-formed.
inline bool IsXmlForbidden(int c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

} // namespace

// Writes the whole document as one XHTML file: a style sheet with one rule per specified style,
// then the text. Spans are opened and closed at style changes and line ends so every line is
// balanced, and nested fold spans are added when folding is on. Returns false when the file cannot
// be opened or written.
bool ExportHTML(const ExportSource& src, const QString& path)
{
    QsciScintillaBase* view = src.view;
    // A missing, zero or negative tab size falls back to 4.
    int tabSize = PropInt(src, "tabsize", 0);
    if (tabSize <= 0)
        tabSize = 4;
    const bool wysiwyg = PropInt(src, "export.html.wysiwyg", 1) != 0;
    const bool tabs = PropInt(src, "export.html.tabs", 0) != 0;
    const bool folding = PropInt(src, "export.html.folding", 0) != 0;
    const bool onlyStylesUsed = PropInt(src, "export.html.styleused", 0) != 0;
    // Only the value 1 selects the full path; other non-zero values do not.
    const bool titleFullPath = PropInt(src, "export.html.title.fullpath", 0) == 1;

    // Styles are made final for the whole document before the scan below reads them.
    ColouriseAll(view);
    const long length = DocumentLength(view);

    // With styleused on, a first pass marks the styles that occur, and the mask keeps indexes
    // within 0-127. Style 32 is always kept because it supplies the span rule and the body colour.
    bool used[256];
    if (onlyStylesUsed) {
        std::fill(used, used + 256, false);
        StyledReader scan(view, 0, length, StyledReader::Raw);
        for (; scan.Has(); scan.Next())
            used[scan.Style() & 127] = true;
    } else {
        std::fill(used, used + 256, true);
    }
    used[32] = true;

    Output out(true);
    if (!out.Open(path))
        return false;

    out.Put("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n");
    out.Put("<html xmlns=\"http://www.w3.org/1999/xhtml\">\n");
    out.Put("<head>\n");
    out.Put("<title>");
    PutEscaped(out, TitleBytes(src, titleFullPath));
    out.Put("</title>\n");
    out.Put(Fmt("<meta name=\"Generator\" content=\"%s\" />\n", kGeneratorAddress));
    if (!src.ansi)
        out.Put("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n");
    if (folding)
        out.Put(kToggleScript);
    out.Put("<style type=\"text/css\">\n");

    const std::string bodyColour = ExportStyleLookup(src, 32).back;
    for (int s = 0; s < 256; ++s) {
        // 32-39 are Scintilla's predefined styles. Only 32, the default, is written, as the rule
        // for every span.
        if (s >= 33 && s <= 39)
            continue;
        if (!used[s])
            continue;
        ExportStyle st = ExportStyleLookup(src, s);
        // A style with no entries is marked unused, so text in it gets no class and takes the span
        // defaults.
        if (!st.specified) {
            used[s] = false;
            continue;
        }
        out.Put(s == 32 ? std::string("span {\n") : Fmt(".S%0d {\n", s));
        if (st.italic)
            out.Put("\tfont-style: italic;\n");
        if (st.bold)
            out.Put("\tfont-weight: bold;\n");
        if (wysiwyg && !st.font.empty()) {
            // The face the views show, then the generic family for readers
            // that lack it, so fixed-width text stays aligned in any browser.
            // Quotes, backslashes and markup characters would end the name,
            // the rule or the style element early: they are left out.
            std::string face;
            for (char c : OutputFontFace(st.font))
                if (c != '\'' && c != '\\' && c != '<' && c != '>' && c != '&')
                    face += c;
            const std::string generic = GenericFontFamily(st.font);
            out.Put(Fmt("\tfont-family: '%s'%s%s;\n", face.c_str(),
                        generic.empty() ? "" : ", ", generic.c_str()));
        }
        if (!st.fore.empty())
            out.Put(Fmt("\tcolor: %s;\n", st.fore.c_str()));
        else if (s == 32)
            out.Put("\tcolor: #000000;\n");
        if (s != 32 && !st.back.empty() && st.back != bodyColour)
            out.Put("\ttext-decoration: inherit;\n");
        if (wysiwyg && st.size != 0)
            out.Put(Fmt("\tfont-size: %0dpt;\n", st.size));
        out.Put("}\n");
    }
    out.Put("</style>\n");
    out.Put("</head>\n");
    // The default style's background becomes the page background when it is set.
    if (bodyColour.empty())
        out.Put("<body>\n");
    else
        out.Put(Fmt("<body bgcolor=\"%s\">\n", bodyColour.c_str()));

    // The page declares UTF-8 for Unicode documents: keep it valid.
    StyledReader::Mode mode = FileBytesMode(src);
    // An ANSI document held as UTF-8 is converted to the code page, and a Unicode document held as
    // UTF-8 goes through ValidUtf8. Anything else is copied raw.
    if (mode == StyledReader::Raw && !src.ansi
        && sci::Send(view, QsciScintillaBase::SCI_GETCODEPAGE) == 65001)
        mode = StyledReader::ValidUtf8;
    StyledReader text(view, 0, length, mode);
    // Style of the first byte, or 0 for an empty document.
    int style = text.Style();
    // Example: a stored level 0x2401 gives 0x401 - 1024 = 1, and isHeader sees the 0x2000 bit set.
    auto levelOf = [view](long line) {
        return (int(sci::Send(view, QsciScintillaBase::SCI_GETFOLDLEVEL, uintptr_t(line))) & 0xFFF) - kFoldBase;
    };
    auto isHeader = [view](long line) {
        return (sci::Send(view, QsciScintillaBase::SCI_GETFOLDLEVEL, uintptr_t(line)) & kFoldHeader) != 0;
    };
    long line = 0;
    int foldLevel = levelOf(0);
    // Levels at which the open "ln" spans were opened, innermost last: a drop
    // of several levels at once closes every span it leaves.
    std::vector<int> openFolds;
    bool inStyleSpan = false;
    bool inFoldSpan = false;

    // In WYSIWYG mode spaces and line breaks are spelled out as &nbsp; and <br />, so a span takes
    // the place of pre.
    out.Put(wysiwyg ? "<span>" : "<pre>");
    // A header line gets a clickable span hd<L> around its text with a "- " button, and that span
    // is closed at the line end. Other lines get "&nbsp; " so their text lines up under the
    // button.
    auto putFoldStart = [&](long ln) {
        if (isHeader(ln)) {
            out.Put(Fmt("<span id=\"hd%ld\" onclick=\"toggle('%ld')\">", ln, ln + 1));
            out.Put(Fmt("<span id=\"bt%ld\">- </span>", ln));
            inFoldSpan = true;
        } else {
            out.Put("&nbsp; ");
        }
    };
    if (folding)
        putFoldStart(0);
    if (used[style]) {
        out.Put(Fmt("<span class=\"S%0d\">", style));
        inStyleSpan = true;
    }
    long column = 0;

    while (text.Has()) {
        const int c = text.Byte();
        const int t = text.Style();
        // A style change closes the open span. A new one is opened unless the byte is a line end,
        // where the line-end branch opens the next line's span, or the style is unused.
        if (t != style) {
            if (inStyleSpan) {
                out.Put("</span>");
                inStyleSpan = false;
            }
            if (c != '\r' && c != '\n' && used[t]) {
                out.Put(Fmt("<span class=\"S%0d\">", t));
                inStyleSpan = true;
            }
            style = t;
        }
        // A run of spaces is written as one plain space followed by &nbsp; for the rest, so
        // browsers cannot collapse it; at column 0 every space becomes &nbsp;. Example: "a   b"
        // gives " &nbsp;&nbsp;". The run is consumed here, so continue skips the Next at the loop
        // end.
        if (c == ' ') {
            if (wysiwyg) {
                bool first = true;
                while (text.Has() && text.Byte() == ' ') {
                    if (!first || column == 0)
                        out.Put("&nbsp;");
                    else
                        out.Put(' ');
                    first = false;
                    ++column;
                    text.Next();
                }
                continue;
            }
            out.Put(' ');
            ++column;
        } else if (c == '\t') {
            // Spaces to the next tab stop: with tab size 4 at column 6, k is 2.
            long k = tabSize - (column % tabSize);
            if (wysiwyg) {
                for (long j = 0; j < k; ++j)
                    out.Put(j % 2 == 0 ? "&nbsp;" : " ");
                column += k;
            } else if (tabs) {
                // A kept tab advances the column by one only.
                out.Put('\t');
                ++column;
            } else {
                for (long j = 0; j < k; ++j)
                    out.Put(' ');
                column += k;
            }
        } else if (c == '\r' || c == '\n') {
            // Both inline spans close at each line end, so the fold spans opened below nest
            // correctly.
            if (inStyleSpan) {
                out.Put("</span>");
                inStyleSpan = false;
            }
            if (inFoldSpan) {
                out.Put("</span>");
                inFoldSpan = false;
            }
            // CR LF counts as one line end.
            if (c == '\r' && text.Byte(1) == '\n')
                text.Next();
            column = 0;
            if (wysiwyg)
                out.Put("<br />");
            // The current unit is still the line end, so offset 1 is the first byte of the next
            // line.
            style = text.Style(1);
            ++line;
            if (folding) {
                int level = levelOf(line);
                // A drop closes every fold span opened above the new level. With spans open at
                // levels 1, 2 and 3 and a new level of 1, the spans for 3 and 2 close.
                if (level < foldLevel) {
                    while (!openFolds.empty() && openFolds.back() > level) {
                        out.Put("</span>");
                        openFolds.pop_back();
                    }
                }
                out.Put('\n');
                // A rise opens one ln span however many levels it climbs. Its id is the line
                // number, so the header on the line above toggles it.
                if (level > foldLevel) {
                    out.Put(Fmt("<span id=\"ln%ld\">", line));
                    openFolds.push_back(level);
                }
                putFoldStart(line);
                foldLevel = level;
            } else {
                out.Put('\n');
            }
            // No style span is opened when the next line is empty, which avoids empty spans.
            const int next = text.Byte(1);
            if (used[style] && next != '\r' && next != '\n') {
                out.Put(Fmt("<span class=\"S%0d\">", style));
                inStyleSpan = true;
            }
        } else if (c == '<') {
            out.Put("&lt;");
            ++column;
        } else if (c == '>') {
            out.Put("&gt;");
            ++column;
        } else if (c == '&') {
            out.Put("&amp;");
            ++column;
        } else if (IsXmlForbidden(c)) {
            out.Put("&#xFFFD;");
            ++column;
        } else {
            out.Put(char(c));
            ++column;
        }
        text.Next();
    }

    // Closing runs from the innermost span outward: style span, header span, fold spans, then the
    // outer span or pre.
    if (inStyleSpan)
        out.Put("</span>");
    if (inFoldSpan)
        out.Put("</span>");
    if (folding) {
        while (!openFolds.empty()) {
            out.Put("</span>");
            openFolds.pop_back();
        }
    }
    out.Put(wysiwyg ? "</span>" : "</pre>");
    out.Put("\n</body>\n</html>\n");
    // The result tells whether every write and the commit succeeded.
    return out.Finish();
}
