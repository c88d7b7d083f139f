#pragma once
// EditorConfig support: the ".editorconfig" files of a document's folder and
// its parents (read by editor/EditorConfigFile.h) override the language's
// indentation, tab width, line ends, encoding, edge column and save-time
// clean-ups for that document.
//
// Applied after the language's own settings when a document is loaded and
// again after Save As; the clean-ups run before each save. The setting
// "EditorConfig" in "EDITOR" (default 1) turns the whole feature off.
#include <QString>

class CTextView;

// What the files said for one document; -1 (or false for `found`) means the
// property was not given, so the view keeps its own setting.
struct EditorConfigSettings {
    bool found = false;           // at least one known property was given
    int useTabs = -1;             // indent_style: 1 tab, 0 space
    int indentSize = -1;          // indent_size; 0 for "tab" (the tab width)
    int tabWidth = -1;            // tab_width
    int lineEnd = -1;             // end_of_line as a LineEnd value
    int encoding = -1;            // charset as a TextEncoding value
    int trimTrailingWhitespace = -1;
    int insertFinalNewline = -1;
    int maxLineLength = -1;       // max_line_length; 0 for "off"
};

namespace editorconfig {

// Whether the feature is on (settings key "EditorConfig" in "EDITOR").
bool Enabled();

// Reads the settings that apply to the file at path (made absolute). Returns
// false, with the reason in *error and out left empty, when a file on the way
// is malformed; a tree without files gives true and an empty result.
bool Read(const QString& path, EditorConfigSettings& out, QString* error = nullptr);

// Sets indentation, tab width and edge column on the view. With loaded (the
// file was just read into the view): also the line-end mode of a text that
// holds no line end yet, and the encoding of a file without a byte-order
// mark where the text allows it (an empty text always; "utf-8-bom" on UTF-8
// text; "latin1" by reading the file again as ANSI).
void Apply(CTextView& view, const EditorConfigSettings& s, const QString& path, bool loaded);

// Save-time clean-ups: trailing white space removed and a final line end
// added, as the settings ask. One undo action each; nothing for a
// read-only view.
void PrepareSave(CTextView& view, const EditorConfigSettings& s);

} // namespace editorconfig
