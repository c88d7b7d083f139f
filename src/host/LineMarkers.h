#pragma once
// Margin markers that modules put on document lines, and the one table of
// their numbers. Scintilla has 32 markers per view; each user takes its own
// number so one module clearing its marks never removes another's. Numbers
// 25-31 are the fold margin's; margin 1 (the symbol margin) shows 0-24.
//
//   1   bookmarks (editor)
//   20  lines named by a tool's error output (tools)
//   22  lines with a language server's error (lsp)
//   23  lines with a language server's warning (lsp)
//   17-19 lines added, changed, deleted below, against the committed
//       version (vcs; shown in a margin of their own)
//
// A module that needs a marker picks a free number below 25, adds it here and
// to the table in docs/architecture.md.
#include <vector>

class CTextView;

namespace linemarker {
enum : int {
    Bookmark = 1,
    ToolError = 20,
    ChangeAdded = 17,
    ChangeModified = 18,
    ChangeDeleted = 19,
    LspError = 22,
    LspWarning = 23,
};
}

// How a marker looks in the symbol margin.
struct LineMarkerStyle {
    int symbol = 0;            // SC_MARK_*
    int fore = 0x000000;       // 0xBBGGRR, as Scintilla takes colours
    int back = 0xFFFFFF;
};

// Defines `marker` in `view` with `style` (idempotent) and puts it on each
// 0-based line in `lines`; lines beyond the text are skipped.
void AddLineMarkers(CTextView* view, int marker, const LineMarkerStyle& style, const std::vector<long>& lines);
// Removes `marker` from every line of `view`; other markers stay.
void ClearLineMarkers(CTextView* view, int marker);
// The 0-based lines that carry `marker`, in order.
std::vector<long> LinesWithMarker(const CTextView* view, int marker);
