#pragma once
// Searching inside one document through the editing component's target
// search: find next with its series rule, list every match into a result
// pane, mark or bookmark every match, replace one or all.
//
// Every function works on a text view (a document in the hex view is never
// passed here) and runs on the interface thread. Patterns are prepared from
// FindOptions in the component's own form (UTF-8), see FindPattern.h.
// Regular expressions use the modern syntax (RegexEngine.h) unless
// findflag::ClassicRegex asks for the component's old one; in the modern
// syntax "$1" and "\1" in the replacement insert groups.
#include <QString>
#include <cstdint>

class CTextView;
class DocumentWindow;
class QWidget;
struct FindOptions;

namespace search {

class CFindView;

// What the last find-next in one view did; kept with the view and never saved.
struct SearchState {
    int lastFlags = -1;          // component search flags (-1: none yet)
    bool lastForward = true;
    long lastMatch = -1;         // start of the last match, or -1
    int lastResult = 0;          // 0 not found, 1 found, 2 back at the series start
    long seriesStart = 0;        // selection start when the series began
};

// The state kept for `view` (created on first use, destroyed with the view).
SearchState& StateOf(CTextView* view);

// Results of FindNext.
// FindPatternError: the regular expression is invalid or needed too much
// work; the message has been shown.
enum FindResult { FindPatternError = -2, FindEmptyPattern = -1, FindNotFound = 0, FindFound = 1, FindBackAtStart = 2 };

// Finds the next match in the direction of findflag::Forward, wrapping when
// findflag::Wrap is set, selects it and sets findflag::SelectedMatch. Coming
// back to the first match of the series leaves the selection and shows
// "Passed the end of file." (owned by `owner`).
int FindNext(CTextView* view, FindOptions& options, QWidget* owner);

// Appends one pane line per match of the whole document (a line with two
// matches appears twice); the line text keeps its line end. Returns the
// number of matches.
// `problem` (when given) receives why a regular expression search stopped
// (invalid pattern, too much work); the matches before it are kept. The
// same holds for MarkAll and ReplaceAll.
int FindAllInDocument(DocumentWindow* doc, const FindOptions& options, CFindView* pane, QString* problem = nullptr);

// Adds a bookmark on every matching line, or the mark indicator over every
// match. Existing marks and bookmarks stay. Returns the number of matches.
int MarkAll(CTextView* view, const FindOptions& options, bool bookmark, QString* problem = nullptr);

// Replaces the selected match and finds the next one; true when one was found.
bool ReplaceOne(CTextView* view, FindOptions& options, QWidget* owner);

// Replaces every match in the range the flags choose (selection, or from the
// start when findflag::Wrap is set, else from the selection start, to the
// end). One undo action. Returns the number of replacements.
int ReplaceAll(CTextView* view, const FindOptions& options, QString* problem = nullptr);

// A single-line selection, or the word around the caret; false when there is
// none or it is 256 characters or longer.
bool WordAtCaret(CTextView* view, QString* word);

// Message texts of the find commands.
QString CannotFindText(const QString& findText);
QString PassedEndText();
QString ReplacedCountText(int count);

} // namespace search
