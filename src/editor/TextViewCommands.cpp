// The text view's command table: each command the view carries out, with
// what it does, when it is enabled or checked and how it presents itself
// (menu text, help and tool tip, default keys, icon), in one row. The frame
// registers these rows with its command registry for the active view; the
// view's own context menu and the tests run them through OnCommand.
#include "editor/TextView.h"
#include "config/CommandIds.h"
#include "editor/Comments.h"
#include "editor/ExportCommands.h"
#include "editor/TypingAids.h"
#include "editor/UndoGroup.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

// Whether a paste or a swap has anything to take: true only when the clipboard offers text in some
// form.
bool ClipboardHasText()
{
    // The clipboard's current contents as MIME data, read fresh on each call, so the enabled state
    // follows changes made by other programs.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // A null MIME object counts as no text, so the dereference only happens when there is data to
    // ask.
    return data && data->hasText();
}

} // namespace

// Builds the table on the first call and hands the same vector to every later caller. Each row's
// run, enabled and checked entries are captureless lambdas, which convert to the plain function
// pointers Command holds. Because they are written inside a member function, they may reach
// private members such as viewFlags, typingAids and SwapWithClipboard.
const std::vector<CTextView::Command>& CTextView::Commands()
{
    using V = CTextView;
    // Shared enabled test for commands that need a selection: cut, copy, delete, the case changes
    // and Copy as RTF.
    auto selection = [](const V& v, int) { return v.HasSelection(); };
    // Shared enabled test for the comment commands: they are refused while the view is read-only,
    // for example during a load in blocks.
    auto editable = [](const V& v, int) { return !v.IsReadOnly(); };
    // A function-local static, so it is built once, on first use, and lives until the program
    // ends; FindCommand can hand out pointers into it. Rows that give no Look, such as undo, cut,
    // copy, paste and delete, get its defaults: empty texts and not checkable. A null enabled
    // entry means always enabled, and a null checked entry means never checked. Rows are searched
    // in order, so an id must appear in only one row's range, or the earlier row wins.
    static const std::vector<Command> table = {
        {cmd::EditUndo, cmd::EditUndo, [](V& v, int) { v.Send(SCI_UNDO); }, [](const V& v, int) { return v.CanUndo(); }, nullptr},
        {cmd::EditRedo, cmd::EditRedo, [](V& v, int) { v.Send(SCI_REDO); }, [](const V& v, int) { return v.CanRedo(); }, nullptr,
         {"&Redo", "Redo the previously undone action\nRedo", "Ctrl+Y", "edit-redo", false}},
        // The frame registers undo, cut, copy, paste and delete itself (with
        // their texts and keys) and hands them to the focused widget; run
        // from here they act on this view.
        {cmd::EditCut, cmd::EditCut, [](V& v, int) { v.Send(SCI_CUT); }, selection, nullptr},
        {cmd::EditCopy, cmd::EditCopy, [](V& v, int) { v.Send(SCI_COPY); }, selection, nullptr},
        {cmd::EditPaste, cmd::EditPaste, [](V& v, int) { v.Send(SCI_PASTE); }, [](const V&, int) { return ClipboardHasText(); }, nullptr},
        {cmd::EditDelete, cmd::EditDelete, [](V& v, int) { v.Send(SCI_DELETEBACK); }, selection, nullptr},
        {cmd::EditSelectAll, cmd::EditSelectAll, [](V& v, int) { v.Send(SCI_SELECTALL); }, nullptr, nullptr,
         {"Select &All", "Select the entire document\nSelect All", "Ctrl+A", "", false}},
        {cmd::EditSwapClipboard, cmd::EditSwapClipboard, [](V& v, int) { v.SwapWithClipboard(); },
         [](const V& v, int) { return v.HasSelection() && ClipboardHasText(); }, nullptr,
         {"Swap with Clipboard", "Exchange the selection with the clipboard text\nSwap with Clipboard", "", "", false}},
        {cmd::EditCutLine, cmd::EditCutLine, [](V& v, int) { v.Send(SCI_LINECUT); }, nullptr, nullptr,
         {"Cut &Line", "Cut the current line\nCut Line", "Ctrl+L", "", false}},
        {cmd::EditCopyLine, cmd::EditCopyLine, [](V& v, int) { v.Send(SCI_LINECOPY); }, nullptr, nullptr,
         {"Cop&y Line", "Copy the current line\nCopy Line", "Ctrl+Shift+T", "", false}},
        {cmd::EditDuplicate, cmd::EditDuplicate, [](V& v, int) { v.Send(SCI_SELECTIONDUPLICATE); }, nullptr, nullptr,
         {"&Duplicate", "Duplicate the selection or the current line\nDuplicate", "Ctrl+D", "", false}},
        {cmd::EditDeleteLine, cmd::EditDeleteLine, [](V& v, int) { v.Send(SCI_LINEDELETE); }, nullptr, nullptr,
         {"D&elete Line", "Delete the current line\nDelete Line", "Ctrl+Shift+L", "", false}},
        {cmd::EditMoveLineUp, cmd::EditMoveLineUp, [](V& v, int) { v.MoveLine(true); }, nullptr, nullptr,
         {"Move &Up Line", "Move the current line up\nMove Up Line", "Ctrl+Up", "", false}},
        {cmd::EditMoveLineDown, cmd::EditMoveLineDown, [](V& v, int) { v.MoveLine(false); }, nullptr, nullptr,
         {"Move Do&wn Line", "Move the current line down\nMove Down Line", "Ctrl+Down", "", false}},
        {cmd::EditSplitLines, cmd::EditSplitLines, [](V& v, int) {
             // The group lives for the whole lambda, so it spans both messages below and ends only
             // after the split.
             UndoGroup group(&v);
             // The split acts on the target range, so the target is first set to the current
             // selection.
             v.Send(SCI_TARGETFROMSELECTION);
             // A width of 0 asks the component to split at the window's width, as the menu text
             // promises.
             v.Send(SCI_LINESSPLIT, 0);
         }, nullptr, nullptr,
         {"&Split Lines", "Split the selected lines at the window width\nSplit Lines", "", "", false}},
        {cmd::EditJoinLines, cmd::EditJoinLines, [](V& v, int) {
             // Same bracketing as Split Lines: the group covers both the target setup and the
             // join.
             UndoGroup group(&v);
             // Joining also works on the target, so the selection becomes the target first.
             v.Send(SCI_TARGETFROMSELECTION);
             // Joins the target's lines into one, replacing each line end with a space; no width
             // is needed.
             v.Send(SCI_LINESJOIN);
         }, nullptr, nullptr,
         {"&Join Lines", "Join the selected lines\nJoin Lines", "", "", false}},
        {cmd::EditDeleteEmptyLines, cmd::EditDeleteEmptyLines, [](V& v, int) { v.DeleteEmptyLines(); }, nullptr, nullptr,
         {"Delete Empty Line", "Delete empty lines\nDelete Empty Line", "", "", false}},
        {cmd::EditTrimTrailingSpace, cmd::EditTrimTrailingSpace, [](V& v, int) { v.TrimTrailingSpace(); }, nullptr, nullptr,
         {"Trim Trailing Space", "Remove spaces at the ends of lines\nTrim Trailing Space", "", "", false}},
        {cmd::EditLowercase, cmd::EditLowercase, [](V& v, int) { v.Send(SCI_LOWERCASE); }, selection, nullptr,
         {"to &Lowercase", "Convert the selection to lower case\nto Lowercase", "Ctrl+U", "", false}},
        {cmd::EditUppercase, cmd::EditUppercase, [](V& v, int) { v.Send(SCI_UPPERCASE); }, selection, nullptr,
         {"to &Uppercase", "Convert the selection to upper case\nto Uppercase", "Ctrl+Shift+U", "", false}},
        {cmd::EditTabsToSpaces, cmd::EditTabsToSpaces, [](V& v, int) { v.ConvertLeadingTabs(true); }, nullptr, nullptr,
         {"Tabs to Spaces", "Convert tabs to spaces\nTabs to Spaces", "", "", false}},
        {cmd::EditSpacesToTabs, cmd::EditSpacesToTabs, [](V& v, int) { v.ConvertLeadingTabs(false); }, nullptr, nullptr,
         {"Spaces to Tabs", "Convert leading spaces to tabs\nSpaces to Tabs", "", "", false}},
        {cmd::EditIndent, cmd::EditIndent, [](V& v, int) { v.Send(SCI_TAB); }, nullptr, nullptr,
         {"", "", "", "", false}},
        {cmd::EditOutdent, cmd::EditOutdent, [](V& v, int) { v.Send(SCI_BACKTAB); }, nullptr, nullptr,
         {"", "", "", "", false}},
        {cmd::BlockComment, cmd::BlockComment, [](V& v, int id) { comments::OnCommand(v, id); }, editable, nullptr,
         {"&Block Comment or Uncomment", "Comment or uncomment the selected lines\nBlock Comment", "Ctrl+Q", "", false}},
        {cmd::BoxComment, cmd::BoxComment, [](V& v, int id) { comments::OnCommand(v, id); }, editable, nullptr,
         {"Bo&x Comment", "Put the selected lines in a box comment\nBox Comment", "Ctrl+Shift+B", "", false}},
        {cmd::StreamComment, cmd::StreamComment, [](V& v, int id) { comments::OnCommand(v, id); }, editable, nullptr,
         {"&Stream Comment", "Put the selection in a stream comment\nStream Comment", "Ctrl+Shift+Q", "", false}},
        {cmd::ShowCalltip, cmd::ShowCalltip, [](V& v, int id) { v.typingAids->OnCommand(id); }, nullptr, nullptr,
         {"S&how Calltip", "Show the call tip for the function at the caret\nShow Calltip", "Ctrl+Shift+Space", "", false}},
        {cmd::AutoComplete, cmd::AutoComplete, [](V& v, int id) { v.typingAids->OnCommand(id); }, nullptr, nullptr,
         {"Auto Co&mplete", "Complete the word at the caret from the keyword list\nAuto Complete", "Ctrl+I", "", false}},
        {cmd::CompleteWord, cmd::CompleteWord, [](V& v, int id) { v.typingAids->OnCommand(id); }, nullptr, nullptr,
         {"Complete &Word", "Complete the word at the caret from the document\nComplete Word", "Ctrl+Return", "", false}},
        {cmd::MatchBrace, cmd::MatchBrace, [](V& v, int id) { v.typingAids->OnCommand(id); }, nullptr, nullptr,
         {"Match &Brace", "Move to the matching brace\nMatch Brace", "Ctrl+]", "", false}},
        {cmd::SelectToBrace, cmd::SelectToBrace, [](V& v, int id) { v.typingAids->OnCommand(id); }, nullptr, nullptr,
         {"Selec&t to Brace", "Select to the matching brace\nSelect to Brace", "Ctrl+Shift+]", "", false}},
        {cmd::ExportHtml, cmd::ExportHtml, [](V& v, int id) { RunExportCommand(&v, id, v.DocumentPath(), &v); }, nullptr, nullptr,
         {"Export as &HTML...", "Export the document as HTML\nExport as HTML", "", "", false}},
        {cmd::ExportRtf, cmd::ExportRtf, [](V& v, int id) { RunExportCommand(&v, id, v.DocumentPath(), &v); }, nullptr, nullptr,
         {"Export as &RTF...", "Export the document as RTF\nExport as RTF", "", "", false}},
        {cmd::ExportPdf, cmd::ExportPdf, [](V& v, int id) { RunExportCommand(&v, id, v.DocumentPath(), &v); }, nullptr, nullptr,
         {"Export as &PDF...", "Export the document as PDF\nExport as PDF", "", "", false}},
        {cmd::ExportTex, cmd::ExportTex, [](V& v, int id) { RunExportCommand(&v, id, v.DocumentPath(), &v); }, nullptr, nullptr,
         {"Export as LaT&eX...", "Export the document as LaTeX\nExport as LaTeX", "", "", false}},
        {cmd::EditCopyAsRtf, cmd::EditCopyAsRtf, [](V& v, int id) { RunExportCommand(&v, id, v.DocumentPath(), &v); }, selection, nullptr,
         {"Copy as RTF", "Copy the selection as rich text\nCopy as RTF", "Ctrl+Shift+C", "", false}},

        {cmd::ViewSyntaxHighlight, cmd::ViewSyntaxHighlight, [](V& v, int id) { v.OnLanguageCommand(id); }, nullptr,
         [](const V& v, int) { return (v.viewFlags & FlagSyntax) != 0; },
         {"Syntax Hi&ghlight", "Turn syntax highlighting on or off\nSyntax Highlight", "", "", true}},
        {cmd::UseTabs, cmd::UseTabs, [](V& v, int id) { v.OnLanguageCommand(id); }, nullptr,
         [](const V& v, int) { return v.Send(SCI_GETUSETABS) != 0; },
         {"Use &Tabs", "Indent with tab characters\nUse Tabs", "", "", true}},
        {cmd::ViewWordWrap, cmd::ViewWordWrap, [](V& v, int) {
             // Flips the bit and applies it at once, unlike SetViewFlag, which only records it.
             // The check state is read back from the same bit.
             v.viewFlags ^= FlagWordWrap;
             // Word wrap on uses SC_WRAP_WORD, breaking at word boundaries; off turns wrapping off
             // entirely.
             v.Send(SCI_SETWRAPMODE, (v.viewFlags & FlagWordWrap) ? SC_WRAP_WORD : SC_WRAP_NONE);
         }, nullptr, [](const V& v, int) { return (v.viewFlags & FlagWordWrap) != 0; },
         {"Word W&rap", "Wrap long lines at the window edge\nWord Wrap", "", "", true}},
        {cmd::ViewLineNumbers, cmd::ViewLineNumbers, [](V& v, int) {
             // The line-number toggle only flips its own bit; the other view flags stay as they
             // were.
             v.viewFlags ^= FlagLineNumbers;
             // Showing passes force because the margin's width is 0 while it is hidden, and
             // SetLineNumberMarginWidth does nothing for a hidden margin otherwise. Hiding just
             // sets margin 0's width to 0.
             if (v.viewFlags & FlagLineNumbers)
                 v.SetLineNumberMarginWidth(true);
             else
                 v.Send(SCI_SETMARGINWIDTHN, 0, 0);
         }, nullptr, [](const V& v, int) { return (v.viewFlags & FlagLineNumbers) != 0; },
         {"Show Line &Numbers", "Show or hide line numbers\nShow Line Numbers", "", "", true}},
        {cmd::ViewWhiteSpace, cmd::ViewWhiteSpace, [](V& v, int) {
             // Same toggle-and-apply pattern, for the white-space bit.
             v.viewFlags ^= FlagWhiteSpace;
             // On shows spaces and tabs everywhere; off hides them. The component also has other
             // modes, which are not used here.
             v.Send(SCI_SETVIEWWS, (v.viewFlags & FlagWhiteSpace) ? SCWS_VISIBLEALWAYS : SCWS_INVISIBLE);
         }, nullptr, [](const V& v, int) { return (v.viewFlags & FlagWhiteSpace) != 0; },
         {"Show White&Space", "Show or hide white space\nShow White Space", "", "", true}},
        {cmd::ViewLineEnds, cmd::ViewLineEnds, [](V& v, int) {
             // Same toggle-and-apply pattern, for the line-end bit.
             v.viewFlags ^= FlagLineEnds;
             // The view-EOL message takes a boolean, so the bit is turned into 1 or 0 rather than
             // passed as its mask value.
             v.Send(SCI_SETVIEWEOL, (v.viewFlags & FlagLineEnds) ? 1 : 0);
         }, nullptr, [](const V& v, int) { return (v.viewFlags & FlagLineEnds) != 0; },
         {"Show End Of &Line", "Show or hide the line-end characters\nShow End of Line", "", "", true}},
        {cmd::ViewIndentGuides, cmd::ViewIndentGuides, [](V& v, int) {
             // Same toggle-and-apply pattern, for the indentation-guide bit.
             v.viewFlags ^= FlagIndentGuides;
             // On uses SC_IV_LOOKBOTH, which draws guides on blank lines too, judged from the
             // lines above and below; off removes the guides.
             v.Send(SCI_SETINDENTATIONGUIDES, (v.viewFlags & FlagIndentGuides) ? SC_IV_LOOKBOTH : SC_IV_NONE);
         }, nullptr, [](const V& v, int) { return (v.viewFlags & FlagIndentGuides) != 0; },
         {"Show &Indentation Guides", "Show or hide indentation guides\nShow Indentation Guides", "", "", true}},
        {cmd::ViewZoomIn, cmd::ViewZoomIn, [](V& v, int) { v.Send(SCI_ZOOMIN); }, nullptr, nullptr,
         {"Zoom In", "Enlarge the text\nZoom In", "", "zoom-in", false}},
        {cmd::ViewZoomOut, cmd::ViewZoomOut, [](V& v, int) { v.Send(SCI_ZOOMOUT); }, nullptr, nullptr,
         {"Zoom Out", "Reduce the text\nZoom Out", "", "zoom-out", false}},
        {cmd::ViewZoomDefault, cmd::ViewZoomDefault, [](V& v, int) { v.Send(SCI_SETZOOM, v.initialZoom); }, nullptr, nullptr,
         {"Default Zoom", "Restore the text size\nDefault Zoom", "", "", false}},
        {cmd::FoldToggle, cmd::FoldToggle, [](V& v, int) { v.ToggleFoldAtCaret(); }, nullptr, nullptr,
         {"C&ollapse/Expand", "Collapse or expand the current fold\nCollapse/Expand", "Ctrl+Insert", "", false}},
        {cmd::FoldCollapseAll, cmd::FoldCollapseAll, [](V& v, int) { v.FoldAll(false); }, nullptr, nullptr,
         {"Coll&apse All", "Collapse all folds\nCollapse All", "Ctrl+0", "", false}},
        {cmd::FoldExpandAll, cmd::FoldExpandAll, [](V& v, int) { v.FoldAll(true); }, nullptr, nullptr,
         {"E&xpand All", "Expand all folds\nExpand All", "Ctrl+Shift+0", "", false}},
        {cmd::FoldCollapseLevel1, cmd::FoldCollapseLevel8,
         [](V& v, int id) { v.FoldLevel(id - cmd::FoldCollapseLevel1 + 1, false); }, nullptr, nullptr,
         {"Level &%1", "", "", "", false}},
        {cmd::FoldExpandLevel1, cmd::FoldExpandLevel8,
         [](V& v, int id) { v.FoldLevel(id - cmd::FoldExpandLevel1 + 1, true); }, nullptr, nullptr,
         {"Level &%1", "", "", "", false}},

        {cmd::SearchGoTo, cmd::SearchGoTo, [](V& v, int) { v.GoToLineDialog(); }, nullptr, nullptr,
         {"&Go to...", "Go to a line\nGo to", "Ctrl+G", "", false}},
        {cmd::BookmarkToggle, cmd::BookmarkToggle,
         [](V& v, int) { v.ToggleBookmark(v.Send(SCI_LINEFROMPOSITION, v.Send(SCI_GETCURRENTPOS))); }, nullptr, nullptr,
         {"Toggle Boo&kMark", "Set or remove a bookmark on the current line\nToggle Bookmark", "Ctrl+F2", "", false}},
        {cmd::BookmarkClearAll, cmd::BookmarkClearAll, [](V& v, int) { v.Send(SCI_MARKERDELETEALL, BookmarkMarker); }, nullptr, nullptr,
         {"&Clear All BookMarks", "Remove all bookmarks\nClear All Bookmarks", "Ctrl+Shift+F2", "", false}},
        {cmd::BookmarkNext, cmd::BookmarkNext, [](V& v, int) { v.NextBookmark(true); }, nullptr, nullptr,
         {"Next BookMark", "Go to the next bookmark\nNext Bookmark", "F2", "", false}},
        {cmd::BookmarkPrev, cmd::BookmarkPrev, [](V& v, int) { v.NextBookmark(false); }, nullptr, nullptr,
         {"Previous Book&Mark", "Go to the previous bookmark\nPrevious Bookmark", "Shift+F2", "", false}},

        {cmd::EncodingAnsi, cmd::EncodingAnsi, [](V& v, int id) { v.OnFileCommand(id); },
         [](const V& v, int id) { return v.FileCommandEnabled(id); },
         [](const V& v, int id) { return v.FileCommandChecked(id); },
         {"Encode in &ANSI", "Save the document in the ANSI code page\nANSI", "", "", true}},
        {cmd::EncodingUtf16BE, cmd::EncodingUtf16BE, [](V& v, int id) { v.OnFileCommand(id); },
         [](const V& v, int id) { return v.FileCommandEnabled(id); },
         [](const V& v, int id) { return v.FileCommandChecked(id); },
         {"Encode in Unicode &big endian", "Save the document as UTF-16 big endian\nUnicode Big Endian", "", "", true}},
        {cmd::EncodingUtf16LE, cmd::EncodingUtf16LE, [](V& v, int id) { v.OnFileCommand(id); },
         [](const V& v, int id) { return v.FileCommandEnabled(id); },
         [](const V& v, int id) { return v.FileCommandChecked(id); },
         {"Encode in U&nicode", "Save the document as UTF-16 little endian\nUnicode", "", "", true}},
        {cmd::EncodingUtf8Bom, cmd::EncodingUtf8Bom, [](V& v, int id) { v.OnFileCommand(id); },
         [](const V& v, int id) { return v.FileCommandEnabled(id); },
         [](const V& v, int id) { return v.FileCommandChecked(id); },
         {"Encode in &UTF-8", "Save the document as UTF-8 with a byte-order mark\nUTF-8", "", "", true}},
        {cmd::EncodingUtf8, cmd::EncodingUtf8, [](V& v, int id) { v.OnFileCommand(id); },
         [](const V& v, int id) { return v.FileCommandEnabled(id); },
         [](const V& v, int id) { return v.FileCommandChecked(id); },
         {"Encode in UTF-8 n&o bom", "Save the document as UTF-8 without a byte-order mark\nUTF-8 without BOM", "", "", true}},
        {cmd::LineEndCrLf, cmd::LineEndCrLf, [](V& v, int id) { v.OnFileCommand(id); },
         [](const V& v, int id) { return v.FileCommandEnabled(id); },
         [](const V& v, int id) { return v.FileCommandChecked(id); },
         {"Convert to &Windows Format", "Use CR LF line ends\nWindows Format", "", "", false}},
        {cmd::LineEndLf, cmd::LineEndLf, [](V& v, int id) { v.OnFileCommand(id); },
         [](const V& v, int id) { return v.FileCommandEnabled(id); },
         [](const V& v, int id) { return v.FileCommandChecked(id); },
         {"Convert to Uni&x Format", "Use LF line ends\nUnix Format", "", "", false}},
        {cmd::LineEndCr, cmd::LineEndCr, [](V& v, int id) { v.OnFileCommand(id); },
         [](const V& v, int id) { return v.FileCommandEnabled(id); },
         [](const V& v, int id) { return v.FileCommandChecked(id); },
         {"Convert to &Mac Format", "Use CR line ends\nMac Format", "", "", false}},

        {cmd::MonitorClipboard, cmd::MonitorClipboard, [](V& v, int) { v.SetClipboardMonitor(!v.clipboardMonitor); }, nullptr,
         [](const V& v, int) { return v.clipboardMonitor; },
         {"&Monitor Clipboard", "Follow the clipboard\nMonitor Clipboard", "", "", true}},
        {cmd::FileProperties, cmd::FileProperties, [](V& v, int) { v.FilePropertyDialog(); }, nullptr, nullptr,
         {"File &Properties", "Show the file's properties\nFile Properties", "Alt+Return", "", false}},
        {cmd::OpenSelectedFile, cmd::OpenSelectedFile, [](V& v, int) { v.OpenSelectedFile(); }, nullptr, nullptr,
         {"Open Selected File", "Open the file named by the selection or the text at the caret\nOpen Selected File", "Alt+O", "", false}},
        // Print and the print-setup command are accepted and do nothing.
        {cmd::FilePrint, cmd::FilePrint, [](V&, int) {}, nullptr, nullptr,
         {"", "", "Ctrl+P", "", false}},
        {cmd::PrintSetupIgnored, cmd::PrintSetupIgnored, [](V&, int) {}, nullptr, nullptr,
         {"", "", "", "", false}},
    };
    // A reference to the static table: it stays valid, and its rows stay in place, for as long as
    // the program runs.
    return table;
}

// Finds the row whose inclusive range [first, last] holds id, or null when no row does. Most rows
// cover one id. The fold-level rows cover eight: for id FoldExpandLevel1 + 4, the expand row
// matches and its run computes 4 + 1, which is level 5.
const CTextView::Command* CTextView::FindCommand(int id)
{
    // A linear scan in table order; the first match wins. The table holds some seventy rows, so
    // the scan costs little per call.
    for (const Command& c : Commands())
        if (id >= c.first && id <= c.last)
            return &c;
    // An id outside every range, such as a frame-only command, gives null. Callers then report it
    // as unknown.
    return nullptr;
}

// Carries out a command only when the view knows it and it is enabled. It does not look at the
// checked state.
bool CTextView::OnCommand(int id)
{
    // The row is looked up on every call; nothing is cached between calls.
    const Command* c = FindCommand(id);
    // An unknown id and a disabled command both give false, and run is not called. A row with no
    // enabled test always runs.
    if (!c || (c->enabled && !c->enabled(*this, id)))
        return false;
    // The id is passed through, so a range row knows which member of its range was chosen, and
    // shared handlers such as comments::OnCommand or OnFileCommand know which command it was.
    c->run(*this, id);
    // True means the command was run, not that it changed anything; the print rows, for example,
    // do nothing and still report true.
    return true;
}

// Fills in the enabled and checked states for the frame's menus and toolbars without running
// anything. Either output pointer may be null, and is then left alone.
bool CTextView::CommandState(int id, bool* enabled, bool* checked) const
{
    // The same lookup OnCommand uses, so the two always agree on which ids the view knows.
    const Command* c = FindCommand(id);
    // The outputs are left untouched for an unknown id; only the false return says so.
    if (!c)
        return false;
    // A row with no enabled test reads as enabled, matching OnCommand's rule.
    if (enabled)
        *enabled = !c->enabled || c->enabled(*this, id);
    // A row with no checked test reads as unchecked. Checkable rows are the ones with a checked
    // test, such as the view toggles, the encodings and Monitor Clipboard.
    if (checked)
        *checked = c->checked && c->checked(*this, id);
    // True even when the command is disabled: the return value only says that the view knows the
    // id.
    return true;
}
