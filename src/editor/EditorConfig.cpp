// EditorConfig files applied to text views.
#include "editor/EditorConfig.h"

#include <QFileInfo>
#include <cstring>
#include <map>
#include <string>

#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "editor/EditorConfigFile.h"
#include "editor/TextView.h"

namespace editorconfig {
namespace {

using Sci = QsciScintillaBase;

// A positive number, or -1.
int Number(const char* value)
{
    // The whole string must be a number from 1 to 1000: "8" gives 8, while "8x", "0" and "1001"
    // give -1.
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    return (end != value && *end == 0 && n > 0 && n <= 1000) ? int(n) : -1;
}

// Only exact lowercase "true" or "false" are accepted; ReadProperties lowercases every value
// before it gets here.
int Bool(const char* value)
{
    if (std::strcmp(value, "true") == 0)
        return 1;
    if (std::strcmp(value, "false") == 0)
        return 0;
    return -1;
}

// Reads the document's bytes directly; any byte at or above 0x80 makes the text non-ASCII.
bool IsAscii(const CTextView& view)
{
    const long length = view.TextLength();
    const auto* text = reinterpret_cast<const unsigned char*>(view.Send(Sci::SCI_GETCHARACTERPOINTER));
    for (long i = 0; i < length; ++i)
        if (text[i] >= 0x80)
            return false;
    return true;
}

} // namespace

bool Enabled() { return Settings().Get(setting::EditorConfig) != 0; }

// Out is reset first, so a failed read leaves every field unset. A known key with an unusable
// value still sets found, for example indent_style = tabs gives useTabs -1.
bool Read(const QString& path, EditorConfigSettings& out, QString* error)
{
    out = EditorConfigSettings();
    std::map<std::string, std::string> values;
    if (!ReadProperties(path, values, error))
        return false;

    EditorConfigSettings s;
    for (const auto& [key, v] : values) {
        const char* value = v.c_str();
        bool known = true;
        if (key == "indent_style") {
            s.useTabs = v == "tab" ? 1 : v == "space" ? 0 : -1;
        } else if (key == "indent_size") {
            s.indentSize = v == "tab" ? 0 : Number(value);
        } else if (key == "tab_width") {
            s.tabWidth = Number(value);
        } else if (key == "end_of_line") {
            s.lineEnd = v == "lf" ? LineEndLf : v == "crlf" ? LineEndCrLf : v == "cr" ? LineEndCr : -1;
        } else if (key == "charset") {
            s.encoding = v == "utf-8" ? EncodingUtf8 : v == "utf-8-bom" ? EncodingUtf8Bom
                : v == "utf-16be" ? EncodingUtf16BE : v == "utf-16le" ? EncodingUtf16LE
                : v == "latin1" ? EncodingAnsi : -1;
        } else if (key == "trim_trailing_whitespace") {
            s.trimTrailingWhitespace = Bool(value);
        } else if (key == "insert_final_newline") {
            s.insertFinalNewline = Bool(value);
        } else if (key == "max_line_length") {
            s.maxLineLength = v == "off" ? 0 : Number(value);
        } else {
            known = false;
        }
        if (known)
            s.found = true;
    }
    out = s;
    return true;
}

void Apply(CTextView& view, const EditorConfigSettings& s, const QString& path, bool loaded)
{
    if (!s.found)
        return;
    if (s.useTabs >= 0)
        view.Send(Sci::SCI_SETUSETABS, s.useTabs);
    if (s.tabWidth > 0)
        view.Send(Sci::SCI_SETTABWIDTH, s.tabWidth);
    // An indent of 0 makes Scintilla use the tab width, which is what "tab" asks for.
    if (s.indentSize == 0)
        view.Send(Sci::SCI_SETINDENT, 0);  // the tab width
    else if (s.indentSize > 0)
        view.Send(Sci::SCI_SETINDENT, s.indentSize);
    // When spaces are used and no tab width is given, the tab width follows the indent size.
    if (s.indentSize > 0 && s.tabWidth < 0 && s.useTabs != 1)
        view.Send(Sci::SCI_SETTABWIDTH, s.indentSize);
    if (s.maxLineLength > 0) {
        view.Send(Sci::SCI_SETEDGECOLUMN, s.maxLineLength);
        // The edge line is switched on only when the edge is off, so a mode already chosen is
        // kept.
        if (view.Send(Sci::SCI_GETEDGEMODE) == Sci::EDGE_NONE)
            view.Send(Sci::SCI_SETEDGEMODE, Sci::EDGE_LINE);
    } else if (s.maxLineLength == 0) {
        view.Send(Sci::SCI_SETEDGEMODE, Sci::EDGE_NONE);
    }
    // Line ends and encoding are decided only right after the file was read.
    if (!loaded)
        return;

    // Line ends: a file's own line ends are kept (converting them would
    // change every line silently); a text without any takes the tree's.
    const bool noLineEnds = view.LineEndCount(0) == 0 && view.LineEndCount(1) == 0 && view.LineEndCount(2) == 0;
    if (s.lineEnd >= 0 && noLineEnds)
        view.Send(Sci::SCI_SETEOLMODE, s.lineEnd);

    // Encoding: only where the file carries no byte-order mark, and only
    // where the text can be taken in the new form without a loss.
    const TextEncoding current = view.DocumentEncoding();
    // Nothing happens when charset is unset or already current, or when the current encoding is
    // neither ANSI nor UTF-8, for instance UTF-16.
    if (s.encoding < 0 || s.encoding == current || (current != EncodingAnsi && current != EncodingUtf8))
        return;
    // Read before any change, so a reload is done only for an unedited document.
    const bool modified = view.IsModified();
    if (view.TextLength() == 0) {
        view.SetDocumentEncoding(s.encoding);
    } else if (s.encoding == EncodingUtf8Bom && current == EncodingUtf8) {
        view.SetDocumentEncoding(s.encoding);
    } else if (s.encoding == EncodingAnsi && current == EncodingUtf8) {
        // UTF-8 to ANSI: ASCII-only text is just relabelled. Other text is read again from disk as
        // ANSI only when the document is unmodified and the path is a regular file, and otherwise
        // stays as it is.
        if (IsAscii(view))
            view.SetDocumentEncoding(EncodingAnsi);
        else if (!modified && QFileInfo(path).isFile())
            view.LoadFileText(path, EncodingAnsi, false);
    } else if (s.encoding == EncodingUtf8 && current == EncodingAnsi && IsAscii(view)) {
        view.SetDocumentEncoding(EncodingUtf8);
    }
}

void PrepareSave(CTextView& view, const EditorConfigSettings& s)
{
    if (!s.found || view.IsReadOnly())
        return;
    if (s.trimTrailingWhitespace == 1)
        view.OnCommand(cmd::EditTrimTrailingSpace);
    if (s.insertFinalNewline == 1) {
        const long length = view.TextLength();
        // An empty text counts as ending in a line end, so nothing is appended to it.
        const char last = length > 0 ? static_cast<char>(view.Send(Sci::SCI_GETCHARAT, length - 1)) : '\n';
        if (last != '\n' && last != '\r') {
            const long mode = view.Send(Sci::SCI_GETEOLMODE);
            const char* eol = mode == Sci::SC_EOL_CRLF ? "\r\n" : mode == Sci::SC_EOL_CR ? "\r" : "\n";
            // The line end follows the view's EOL mode; a text ending in "x" under CRLF gets
            // "\r\n".
            view.SendStr(Sci::SCI_APPENDTEXT, std::strlen(eol), eol);
        }
    }
}

} // namespace editorconfig
