// The text view's command table: each command the view carries out, with
// what it does and when it is enabled or checked, in one row. The frame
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

bool ClipboardHasText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

const std::vector<CTextView::Command>& CTextView::Commands()
{
    using V = CTextView;
    auto selection = [](const V& v, int) { return v.HasSelection(); };
    auto editable = [](const V& v, int) { return !v.IsReadOnly(); };
    static const std::vector<Command> table = {
        {cmd::EditUndo, cmd::EditUndo, [](V& v, int) { v.Send(SCI_UNDO); }, [](const V& v, int) { return v.CanUndo(); }, nullptr},
        {cmd::EditRedo, cmd::EditRedo, [](V& v, int) { v.Send(SCI_REDO); }, [](const V& v, int) { return v.CanRedo(); }, nullptr},
        // The frame hands cut, copy and paste to the focused widget; run
        // from here they act on this view.
        {cmd::EditCut, cmd::EditCut, [](V& v, int) { v.Send(SCI_CUT); }, selection, nullptr},
        {cmd::EditCopy, cmd::EditCopy, [](V& v, int) { v.Send(SCI_COPY); }, selection, nullptr},
        {cmd::EditPaste, cmd::EditPaste, [](V& v, int) { v.Send(SCI_PASTE); }, [](const V&, int) { return ClipboardHasText(); }, nullptr},
        {cmd::EditDelete, cmd::EditDelete, [](V& v, int) { v.Send(SCI_DELETEBACK); }, selection, nullptr},
        {cmd::EditSelectAll, cmd::EditSelectAll, [](V& v, int) { v.Send(SCI_SELECTALL); }, nullptr, nullptr},
        {cmd::EditSwapClipboard, cmd::EditSwapClipboard, [](V& v, int) { v.SwapWithClipboard(); },
         [](const V& v, int) { return v.HasSelection() && ClipboardHasText(); }, nullptr},
        {cmd::EditCutLine, cmd::EditCutLine, [](V& v, int) { v.Send(SCI_LINECUT); }, nullptr, nullptr},
        {cmd::EditCopyLine, cmd::EditCopyLine, [](V& v, int) { v.Send(SCI_LINECOPY); }, nullptr, nullptr},
        {cmd::EditDuplicate, cmd::EditDuplicate, [](V& v, int) { v.Send(SCI_SELECTIONDUPLICATE); }, nullptr, nullptr},
        {cmd::EditDeleteLine, cmd::EditDeleteLine, [](V& v, int) { v.Send(SCI_LINEDELETE); }, nullptr, nullptr},
        {cmd::EditMoveLineUp, cmd::EditMoveLineUp, [](V& v, int) { v.MoveLine(true); }, nullptr, nullptr},
        {cmd::EditMoveLineDown, cmd::EditMoveLineDown, [](V& v, int) { v.MoveLine(false); }, nullptr, nullptr},
        {cmd::EditSplitLines, cmd::EditSplitLines, [](V& v, int) {
             UndoGroup group(&v);
             v.Send(SCI_TARGETFROMSELECTION);
             v.Send(SCI_LINESSPLIT, 0);
         }, nullptr, nullptr},
        {cmd::EditJoinLines, cmd::EditJoinLines, [](V& v, int) {
             UndoGroup group(&v);
             v.Send(SCI_TARGETFROMSELECTION);
             v.Send(SCI_LINESJOIN);
         }, nullptr, nullptr},
        {cmd::EditDeleteEmptyLines, cmd::EditDeleteEmptyLines, [](V& v, int) { v.DeleteEmptyLines(); }, nullptr, nullptr},
        {cmd::EditTrimTrailingSpace, cmd::EditTrimTrailingSpace, [](V& v, int) { v.TrimTrailingSpace(); }, nullptr, nullptr},
        {cmd::EditLowercase, cmd::EditLowercase, [](V& v, int) { v.Send(SCI_LOWERCASE); }, selection, nullptr},
        {cmd::EditUppercase, cmd::EditUppercase, [](V& v, int) { v.Send(SCI_UPPERCASE); }, selection, nullptr},
        {cmd::EditTabsToSpaces, cmd::EditTabsToSpaces, [](V& v, int) { v.ConvertLeadingTabs(true); }, nullptr, nullptr},
        {cmd::EditSpacesToTabs, cmd::EditSpacesToTabs, [](V& v, int) { v.ConvertLeadingTabs(false); }, nullptr, nullptr},
        {cmd::EditIndent, cmd::EditIndent, [](V& v, int) { v.Send(SCI_TAB); }, nullptr, nullptr},
        {cmd::EditOutdent, cmd::EditOutdent, [](V& v, int) { v.Send(SCI_BACKTAB); }, nullptr, nullptr},
        {cmd::BlockComment, cmd::StreamComment, [](V& v, int id) { comments::OnCommand(v, id); }, editable, nullptr},
        {cmd::ShowCalltip, cmd::CompleteWord, [](V& v, int id) { v.typingAids->OnCommand(id); }, nullptr, nullptr},
        {cmd::MatchBrace, cmd::SelectToBrace, [](V& v, int id) { v.typingAids->OnCommand(id); }, nullptr, nullptr},
        {cmd::ExportHtml, cmd::ExportTex, [](V& v, int id) { RunExportCommand(&v, id, v.DocumentPath(), &v); }, nullptr, nullptr},
        {cmd::EditCopyAsRtf, cmd::EditCopyAsRtf, [](V& v, int id) { RunExportCommand(&v, id, v.DocumentPath(), &v); }, selection, nullptr},

        {cmd::ViewSyntaxHighlight, cmd::ViewSyntaxHighlight, [](V& v, int id) { v.OnLanguageCommand(id); }, nullptr,
         [](const V& v, int) { return (v.viewFlags & FlagSyntax) != 0; }},
        {cmd::UseTabs, cmd::UseTabs, [](V& v, int id) { v.OnLanguageCommand(id); }, nullptr,
         [](const V& v, int) { return v.Send(SCI_GETUSETABS) != 0; }},
        {cmd::ViewWordWrap, cmd::ViewWordWrap, [](V& v, int) {
             v.viewFlags ^= FlagWordWrap;
             v.Send(SCI_SETWRAPMODE, (v.viewFlags & FlagWordWrap) ? SC_WRAP_WORD : SC_WRAP_NONE);
         }, nullptr, [](const V& v, int) { return (v.viewFlags & FlagWordWrap) != 0; }},
        {cmd::ViewLineNumbers, cmd::ViewLineNumbers, [](V& v, int) {
             v.viewFlags ^= FlagLineNumbers;
             if (v.viewFlags & FlagLineNumbers)
                 v.SetLineNumberMarginWidth(true);
             else
                 v.Send(SCI_SETMARGINWIDTHN, 0, 0);
         }, nullptr, [](const V& v, int) { return (v.viewFlags & FlagLineNumbers) != 0; }},
        {cmd::ViewWhiteSpace, cmd::ViewWhiteSpace, [](V& v, int) {
             v.viewFlags ^= FlagWhiteSpace;
             v.Send(SCI_SETVIEWWS, (v.viewFlags & FlagWhiteSpace) ? SCWS_VISIBLEALWAYS : SCWS_INVISIBLE);
         }, nullptr, [](const V& v, int) { return (v.viewFlags & FlagWhiteSpace) != 0; }},
        {cmd::ViewLineEnds, cmd::ViewLineEnds, [](V& v, int) {
             v.viewFlags ^= FlagLineEnds;
             v.Send(SCI_SETVIEWEOL, (v.viewFlags & FlagLineEnds) ? 1 : 0);
         }, nullptr, [](const V& v, int) { return (v.viewFlags & FlagLineEnds) != 0; }},
        {cmd::ViewIndentGuides, cmd::ViewIndentGuides, [](V& v, int) {
             v.viewFlags ^= FlagIndentGuides;
             v.Send(SCI_SETINDENTATIONGUIDES, (v.viewFlags & FlagIndentGuides) ? SC_IV_LOOKBOTH : SC_IV_NONE);
         }, nullptr, [](const V& v, int) { return (v.viewFlags & FlagIndentGuides) != 0; }},
        {cmd::ViewZoomIn, cmd::ViewZoomIn, [](V& v, int) { v.Send(SCI_ZOOMIN); }, nullptr, nullptr},
        {cmd::ViewZoomOut, cmd::ViewZoomOut, [](V& v, int) { v.Send(SCI_ZOOMOUT); }, nullptr, nullptr},
        {cmd::ViewZoomDefault, cmd::ViewZoomDefault, [](V& v, int) { v.Send(SCI_SETZOOM, v.initialZoom); }, nullptr, nullptr},
        {cmd::FoldToggle, cmd::FoldToggle, [](V& v, int) { v.ToggleFoldAtCaret(); }, nullptr, nullptr},
        {cmd::FoldCollapseAll, cmd::FoldCollapseAll, [](V& v, int) { v.FoldAll(false); }, nullptr, nullptr},
        {cmd::FoldExpandAll, cmd::FoldExpandAll, [](V& v, int) { v.FoldAll(true); }, nullptr, nullptr},
        {cmd::FoldCollapseLevel1, cmd::FoldCollapseLevel8,
         [](V& v, int id) { v.FoldLevel(id - cmd::FoldCollapseLevel1 + 1, false); }, nullptr, nullptr},
        {cmd::FoldExpandLevel1, cmd::FoldExpandLevel8,
         [](V& v, int id) { v.FoldLevel(id - cmd::FoldExpandLevel1 + 1, true); }, nullptr, nullptr},

        {cmd::SearchGoTo, cmd::SearchGoTo, [](V& v, int) { v.GoToLineDialog(); }, nullptr, nullptr},
        {cmd::BookmarkToggle, cmd::BookmarkToggle,
         [](V& v, int) { v.ToggleBookmark(v.Send(SCI_LINEFROMPOSITION, v.Send(SCI_GETCURRENTPOS))); }, nullptr, nullptr},
        {cmd::BookmarkClearAll, cmd::BookmarkClearAll, [](V& v, int) { v.Send(SCI_MARKERDELETEALL, BookmarkMarker); }, nullptr, nullptr},
        {cmd::BookmarkNext, cmd::BookmarkNext, [](V& v, int) { v.NextBookmark(true); }, nullptr, nullptr},
        {cmd::BookmarkPrev, cmd::BookmarkPrev, [](V& v, int) { v.NextBookmark(false); }, nullptr, nullptr},

        {cmd::EncodingAnsi, cmd::LineEndCr, [](V& v, int id) { v.OnFileCommand(id); },
         [](const V& v, int id) { return v.FileCommandEnabled(id); },
         [](const V& v, int id) { return v.FileCommandChecked(id); }},

        {cmd::MonitorClipboard, cmd::MonitorClipboard, [](V& v, int) { v.SetClipboardMonitor(!v.clipboardMonitor); }, nullptr,
         [](const V& v, int) { return v.clipboardMonitor; }},
        {cmd::FileProperties, cmd::FileProperties, [](V& v, int) { v.FilePropertyDialog(); }, nullptr, nullptr},
        {cmd::OpenSelectedFile, cmd::OpenSelectedFile, [](V& v, int) { v.OpenSelectedFile(); }, nullptr, nullptr},
        // Print and the print-setup command are accepted and do nothing.
        {cmd::FilePrint, cmd::FilePrint, [](V&, int) {}, nullptr, nullptr},
        {cmd::PrintSetupIgnored, cmd::PrintSetupIgnored, [](V&, int) {}, nullptr, nullptr},
    };
    return table;
}

const CTextView::Command* CTextView::FindCommand(int id)
{
    for (const Command& c : Commands())
        if (id >= c.first && id <= c.last)
            return &c;
    return nullptr;
}

bool CTextView::OnCommand(int id)
{
    const Command* c = FindCommand(id);
    if (!c || (c->enabled && !c->enabled(*this, id)))
        return false;
    c->run(*this, id);
    return true;
}

bool CTextView::CommandState(int id, bool* enabled, bool* checked) const
{
    const Command* c = FindCommand(id);
    if (!c)
        return false;
    if (enabled)
        *enabled = !c->enabled || c->enabled(*this, id);
    if (checked)
        *checked = c->checked && c->checked(*this, id);
    return true;
}
