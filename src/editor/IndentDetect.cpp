/*
 * Detect walks the text once, line by line, and counts tab-indented lines, space-indented lines
 * and how often each step of 2 to 8 spaces appears between consecutive non-blank lines. The view
 * overload reads the component's own buffer without copying it. Apply installs the result unless a
 * user option or EditorConfig overrides it, and Describe turns it into status text.
 */
#include "editor/IndentDetect.h"

#include <algorithm>
#include "config/AppSettings.h"
#include "config/StringTable.h"
#include "editor/EditorConfig.h"
#include "editor/TextView.h"

namespace indentdetect {

IndentStyle Detect(std::string_view text)
{
    // The cut can fall inside a line, and that partial last line is counted like any other.
    if (text.size() > kMaxBytes)
        text = text.substr(0, kMaxBytes);
    size_t tabLines = 0, spaceLines = 0;
    size_t steps[9] = {};
    int previous = -1;  // spaces of the last non-blank line; -1 after a tab-indented one
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // A "\r\n" pair is consumed as one break, while a lone '\r' or '\n' also ends a line.
        at = end + 1;
        if (end < text.size() && text[end] == '\r' && at < text.size() && text[at] == '\n')
            ++at;

        const size_t body = line.find_first_not_of(" \t");
        if (body == std::string_view::npos)
            continue;  // blank: says nothing, keeps the line before
        if (line[0] == '\t') {
            ++tabLines;
            previous = -1;
            continue;
        }
        const size_t spaces = line.find_first_not_of(' ');
        if (spaces > 0 && line[spaces] == '\t') {
            previous = -1;  // spaces then a tab: neither style
            continue;
        }
        // This check runs only after `spaces` is counted, so a comment line changes neither the
        // counts nor `previous`.
        if (spaces > 0 && line[spaces] == '*')
            continue;  // " * " inside a block comment
        if (spaces > 0)
            ++spaceLines;
        // The cap keeps the int conversion in range. Only differences of 2 to 8 can index `steps`.
        const int n = int(std::min<size_t>(spaces, 1000));
        // For example, a 4-space line followed by an 8-space line adds one to steps[4]. Dedents
        // and one-space steps count nothing, but they still become `previous`.
        if (previous >= 0 && n - previous >= 2 && n - previous <= 8)
            ++steps[n - previous];
        previous = n;
    }

    IndentStyle style;
    if (tabLines == 0 && spaceLines == 0)
        return style;
    // A tie goes to spaces.
    if (tabLines > spaceLines) {
        style.found = true;
        style.tabs = true;
        return style;
    }
    // steps[0] is never incremented, so `best` stays 0 when no step was seen. Space-indented lines
    // without a step therefore find nothing. With steps[2]=3 and steps[4]=3, the loop picks 2.
    int best = 0;
    for (int w = 2; w <= 8; ++w) {
        if (steps[w] > steps[best])
            best = w;  // ties keep the smaller step
    }
    if (best == 0)
        return style;
    style.found = true;
    style.width = best;
    return style;
}

IndentStyle Detect(const CTextView& view)
{
    const long length = view.Send(QsciScintillaBase::SCI_GETLENGTH);
    const char* text = reinterpret_cast<const char*>(view.Send(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    if (!text || length <= 0)
        return IndentStyle();
    return Detect(std::string_view(text, size_t(length)));
}

bool Apply(CTextView& view, const IndentStyle& style, const EditorConfigSettings& editorConfig)
{
    if (!style.found)
        return false;
    // The user's own choice of spaces or tabs in the options.
    if (Settings().editorMask & mask::IndentCharsMask)
        return false;
    // EditorConfig's indent style or size for this file.
    if (editorConfig.useTabs >= 0 || editorConfig.indentSize >= 0)
        return false;
    view.Send(QsciScintillaBase::SCI_SETUSETABS, style.tabs ? 1 : 0);
    // For tabs the indent is 0, which Scintilla treats as the tab width.
    view.Send(QsciScintillaBase::SCI_SETINDENT, style.tabs ? 0 : style.width);
    return true;
}

QString Describe(const IndentStyle& style)
{
    if (!style.found)
        return QString();
    if (style.tabs)
        return TranslatedUiString(1688, "Indentation: tabs");
    return FormatUi(TranslatedUiString(1687, "Indentation: %d spaces"), {QString::number(style.width)});
}

} // namespace indentdetect
