#pragma once
// A document's own indentation, read from its lines when it is loaded.
//
// Lines indented with a tab count for tabs, lines indented with spaces for
// spaces; the majority wins. The width of a space indentation is the step
// most often seen where a line is indented further than the non-blank line
// before it (steps of one space are alignment, not indentation, and lines
// starting with "*" continue a block comment). A document with no indented
// line says nothing.
//
// The view uses what was found (SCI_SETUSETABS, SCI_SETINDENT) unless the
// user chose spaces or tabs in the options, or EditorConfig gave an indent
// style or size for the file: both take precedence. It survives a change
// of language like EditorConfig's settings do.
#include <QString>
#include <string_view>

class CTextView;
struct EditorConfigSettings;

struct IndentStyle {
    bool found = false;
    bool tabs = false;
    int width = 0;  // spaces per level; 0 with tabs
    bool operator==(const IndentStyle& o) const { return found == o.found && tabs == o.tabs && width == o.width; }
};

namespace indentdetect {

// Lines read at most: enough to see the style, bounded for a huge file.
constexpr size_t kMaxBytes = 1 << 20;

IndentStyle Detect(std::string_view text);
// Detects from the view's text (its first kMaxBytes).
IndentStyle Detect(const CTextView& view);

// Sets the view's indentation to `style` where nothing takes precedence;
// true when it was set.
bool Apply(CTextView& view, const IndentStyle& style, const EditorConfigSettings& editorConfig);

// "Indentation: 4 spaces", "Indentation: tabs"; empty when nothing was found.
QString Describe(const IndentStyle& style);

} // namespace indentdetect
