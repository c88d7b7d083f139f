/*
 * Keeps one row per command or block of commands: its id range, menu text, help and tool-tip text,
 * default keys, icon name and whether it shows a check mark. CommandInfos builds, on its first
 * call, one copy of the table sorted by first id, and every later lookup uses that copy.
 * FindCommandInfo binary-searches the copy for the row whose range holds an id. CommandMenuText
 * turns that row's text into the label of one id. A row whose first and last differ covers a whole
 * block, such as the eight fold levels, the external tools or the recent files, and its text may
 * carry "%1" for the id's position within the block.
 */
#include "config/CommandTable.h"
#include "config/CommandIds.h"

#include <algorithm>

namespace {

// id, last id, menu text, "help\ntool tip", default keys, icon, check mark
const CommandInfo kCommands[] = {
    {cmd::FileNew, cmd::FileNew, "&New", "Create a new document\nNew", "Ctrl+N", "document-new", false},
    {cmd::FileOpen, cmd::FileOpen, "&Open...", "Open an existing document\nOpen", "Ctrl+O", "document-open", false},
    {cmd::OpenSelectedFile, cmd::OpenSelectedFile, "Open Selected File", "Open the file named by the selection or the text at the caret\nOpen Selected File", "Alt+O", nullptr, false},
    {cmd::FileClose, cmd::FileClose, "&Close", "Close the active document\nClose", "Ctrl+W", nullptr, false},
    {cmd::FileCloseOther, cmd::FileCloseOther, "Close O&ther", "Close every document except the active one\nClose Other", "", nullptr, false},
    {cmd::FileCloseAll, cmd::FileCloseAll, "Close &All", "Close all documents\nClose All", "Ctrl+Shift+W", nullptr, false},
    {cmd::FileSave, cmd::FileSave, "&Save", "Save the active document\nSave", "Ctrl+S", "document-save", false},
    {cmd::FileSaveAs, cmd::FileSaveAs, "Save &As...", "Save the active document with a new name\nSave As", "", nullptr, false},
    {cmd::FileSaveAll, cmd::FileSaveAll, "Save A&ll", "Save all modified documents\nSave All", "", nullptr, false},
    {cmd::FileReload, cmd::FileReload, "&Reload from Disk", "Reload the active document from disk\nReload from Disk", "", nullptr, false},
    {cmd::SessionLoad, cmd::SessionLoad, "&Load Session", "Open the documents of a saved session\nLoad Session", "", nullptr, false},
    {cmd::SessionSave, cmd::SessionSave, "Sa&ve Session", "Save the list of open documents as a session\nSave Session", "", nullptr, false},
    {cmd::ExportHtml, cmd::ExportHtml, "Export as &HTML...", "Export the document as HTML\nExport as HTML", "", nullptr, false},
    {cmd::ExportRtf, cmd::ExportRtf, "Export as &RTF...", "Export the document as RTF\nExport as RTF", "", nullptr, false},
    {cmd::ExportPdf, cmd::ExportPdf, "Export as &PDF...", "Export the document as PDF\nExport as PDF", "", nullptr, false},
    {cmd::ExportTex, cmd::ExportTex, "Export as &LaTeX...", "Export the document as LaTeX\nExport as LaTeX", "", nullptr, false},
    {cmd::FileExit, cmd::FileExit, "E&xit", "Quit the application; prompts to save documents\nExit", "", nullptr, false},
    {cmd::FilePrint, cmd::FilePrint, "", "", "Ctrl+P", nullptr, false},
    {cmd::EditUndo, cmd::EditUndo, "&Undo", "Undo the last action\nUndo", "Ctrl+Z", "edit-undo", false},
    {cmd::EditRedo, cmd::EditRedo, "&Redo", "Redo the previously undone action\nRedo", "Ctrl+Y", "edit-redo", false},
    {cmd::EditCut, cmd::EditCut, "Cu&t", "Cut the selection and put it on the clipboard\nCut", "Ctrl+X", "edit-cut", false},
    {cmd::EditCopy, cmd::EditCopy, "&Copy", "Copy the selection and put it on the clipboard\nCopy", "Ctrl+C", "edit-copy", false},
    {cmd::EditPaste, cmd::EditPaste, "&Paste", "Insert the clipboard contents\nPaste", "Ctrl+V", "edit-paste", false},
    {cmd::EditDelete, cmd::EditDelete, "&Delete", "Erase the selection\nDelete", "", "edit-delete", false},
    {cmd::EditSelectAll, cmd::EditSelectAll, "Select &All", "Select the entire document\nSelect All", "Ctrl+A", nullptr, false},
    {cmd::EditCopyAsRtf, cmd::EditCopyAsRtf, "Copy as RTF", "Copy the selection as rich text\nCopy as RTF", "Ctrl+Shift+C", nullptr, false},
    {cmd::EditSwapClipboard, cmd::EditSwapClipboard, "Swap with Clipboard", "Exchange the selection with the clipboard text\nSwap with Clipboard", "", nullptr, false},
    {cmd::EditCutLine, cmd::EditCutLine, "Cut &Line", "Cut the current line\nCut Line", "Ctrl+L", nullptr, false},
    {cmd::EditCopyLine, cmd::EditCopyLine, "Cop&y Line", "Copy the current line\nCopy Line", "Ctrl+Shift+T", nullptr, false},
    {cmd::EditDuplicate, cmd::EditDuplicate, "&Duplicate", "Duplicate the selection or the current line\nDuplicate", "Ctrl+D", nullptr, false},
    {cmd::EditDeleteLine, cmd::EditDeleteLine, "Delete &Line", "Delete the current line\nDelete Line", "Ctrl+Shift+L", nullptr, false},
    {cmd::EditMoveLineUp, cmd::EditMoveLineUp, "Move &Up Line", "Move the current line up\nMove Up Line", "Ctrl+Up", nullptr, false},
    {cmd::EditMoveLineDown, cmd::EditMoveLineDown, "Move &Down Line", "Move the current line down\nMove Down Line", "Ctrl+Down", nullptr, false},
    {cmd::EditSplitLines, cmd::EditSplitLines, "&Split Lines", "Split the selected lines at the window width\nSplit Lines", "", nullptr, false},
    {cmd::EditJoinLines, cmd::EditJoinLines, "&Join Lines", "Join the selected lines\nJoin Lines", "", nullptr, false},
    {cmd::EditDeleteEmptyLines, cmd::EditDeleteEmptyLines, "Delete Empty Line", "Delete empty lines\nDelete Empty Line", "", nullptr, false},
    {cmd::EditTrimTrailingSpace, cmd::EditTrimTrailingSpace, "Trim Trailing Space", "Remove spaces at the ends of lines\nTrim Trailing Space", "", nullptr, false},
    {cmd::EditLowercase, cmd::EditLowercase, "to &Lowercase", "Convert the selection to lower case\nto Lowercase", "Ctrl+U", nullptr, false},
    {cmd::EditUppercase, cmd::EditUppercase, "to &Uppercase", "Convert the selection to upper case\nto Uppercase", "Ctrl+Shift+U", nullptr, false},
    {cmd::EditTabsToSpaces, cmd::EditTabsToSpaces, "Tabs to Spaces", "Convert tabs to spaces\nTabs to Spaces", "", nullptr, false},
    {cmd::EditSpacesToTabs, cmd::EditSpacesToTabs, "Spaces to Tabs", "Convert leading spaces to tabs\nSpaces to Tabs", "", nullptr, false},
    {cmd::InsertTemplate, cmd::InsertTemplate, "Insert Template", "Insert a template\nInsert Template", "Alt+I", nullptr, false},
    {cmd::AddTemplate, cmd::AddTemplate, "Add Template", "Add the selection as a template\nAdd Template", "", nullptr, false},
    {cmd::BlockComment, cmd::BlockComment, "&Block Comment or Uncomment", "Comment or uncomment the selected lines\nBlock Comment", "Ctrl+Q", nullptr, false},
    {cmd::BoxComment, cmd::BoxComment, "Bo&x Comment", "Put the selected lines in a box comment\nBox Comment", "Ctrl+Shift+B", nullptr, false},
    {cmd::StreamComment, cmd::StreamComment, "&Stream Comment", "Put the selection in a stream comment\nStream Comment", "Ctrl+Shift+Q", nullptr, false},
    {cmd::ShowCalltip, cmd::ShowCalltip, "Show Call&tip", "Show the call tip for the function at the caret\nShow Calltip", "Ctrl+Shift+Space", nullptr, false},
    {cmd::AutoComplete, cmd::AutoComplete, "A&uto Complete", "Complete the word at the caret from the keyword list\nAuto Complete", "Ctrl+I", nullptr, false},
    {cmd::CompleteWord, cmd::CompleteWord, "Complete &Word", "Complete the word at the caret from the document\nComplete Word", "Ctrl+Return", nullptr, false},
    {cmd::CopyFileName, cmd::CopyFileName, "", "Copy the file name\nCopy File Name", "", nullptr, false},
    {cmd::CopyFilePath, cmd::CopyFilePath, "", "Copy the folder of the file\nCopy File Path", "", nullptr, false},
    {cmd::CopyFullFilePath, cmd::CopyFullFilePath, "", "Copy the full path of the file\nCopy Full File Path", "", nullptr, false},
    {cmd::EditIndent, cmd::EditIndent, "", "", "", nullptr, false},
    {cmd::EditOutdent, cmd::EditOutdent, "", "", "", nullptr, false},
    {cmd::ViewMenuBar, cmd::ViewMenuBar, "&Menu Bar", "Show or hide the menu bar\nMenu Bar", "", nullptr, true},
    {cmd::ViewToolBar, cmd::ViewToolBar, "Tool Bar", "Show or hide the tool bar\nTool Bar", "", nullptr, true},
    {cmd::ViewStatusBar, cmd::ViewStatusBar, "Status Bar", "Show or hide the status bar\nStatus Bar", "", nullptr, true},
    {cmd::ViewHideTitle, cmd::ViewHideTitle, "&Hide Title", "Hide the window title\nHide Title", "Shift+F11", nullptr, true},
    {cmd::ViewFullScreen, cmd::ViewFullScreen, "&Full Screen", "Show the document over the whole screen\nFull Screen", "F11", "view-fullscreen", true},
    {cmd::ViewSyntaxHighlight, cmd::ViewSyntaxHighlight, "Syntax &Highlight", "Turn syntax highlighting on or off\nSyntax Highlight", "", nullptr, true},
    {cmd::ViewWordWrap, cmd::ViewWordWrap, "Word W&rap", "Wrap long lines at the window edge\nWord Wrap", "", nullptr, true},
    {cmd::ViewLineNumbers, cmd::ViewLineNumbers, "Show Line &Numbers", "Show or hide line numbers\nShow Line Numbers", "", nullptr, true},
    {cmd::ViewWhiteSpace, cmd::ViewWhiteSpace, "Show White&Space", "Show or hide white space\nShow White Space", "", nullptr, true},
    {cmd::ViewLineEnds, cmd::ViewLineEnds, "Show End Of &Line", "Show or hide the line-end characters\nShow End of Line", "", nullptr, true},
    {cmd::ViewIndentGuides, cmd::ViewIndentGuides, "Show &Indentation Guides", "Show or hide indentation guides\nShow Indentation Guides", "", nullptr, true},
    {cmd::ViewZoomIn, cmd::ViewZoomIn, "Zoom In", "Enlarge the text\nZoom In", "", "zoom-in", false},
    {cmd::ViewZoomOut, cmd::ViewZoomOut, "Zoom Out", "Reduce the text\nZoom Out", "", "zoom-out", false},
    {cmd::ViewZoomDefault, cmd::ViewZoomDefault, "Default Zoom", "Restore the text size\nDefault Zoom", "", nullptr, false},
    {cmd::FoldToggle, cmd::FoldToggle, "C&ollapse/Expand", "Collapse or expand the current fold\nCollapse/Expand", "Ctrl+Insert", nullptr, false},
    {cmd::FoldCollapseAll, cmd::FoldCollapseAll, "C&ollapse All", "Collapse all folds\nCollapse All", "Ctrl+0", nullptr, false},
    {cmd::FoldExpandAll, cmd::FoldExpandAll, "E&xpand All", "Expand all folds\nExpand All", "Ctrl+Shift+0", nullptr, false},
    {cmd::FoldCollapseLevel1, cmd::FoldCollapseLevel8, "Level &%1", "", "", nullptr, false},
    {cmd::FoldExpandLevel1, cmd::FoldExpandLevel8, "Level &%1", "", "", nullptr, false},
    {cmd::SetFont, cmd::SetFont, "", "Choose the editor font\nSet Font", "", "preferences-desktop-font", false},
    {cmd::SearchFind, cmd::SearchFind, "&Find...", "Find text\nFind", "Ctrl+F", "edit-find", false},
    {cmd::SearchReplace, cmd::SearchReplace, "&Replace...", "Find and replace text\nReplace", "Ctrl+R; Ctrl+H", "edit-find-replace", false},
    {cmd::SearchFindNext, cmd::SearchFindNext, "Find &Next", "Find the next occurrence\nFind Next", "F3", nullptr, false},
    {cmd::SearchFindPrev, cmd::SearchFindPrev, "Find &Previous", "Find the previous occurrence\nFind Previous", "Shift+F3", nullptr, false},
    {cmd::SearchFindNextWord, cmd::SearchFindNextWord, "Find N&ext Word", "Find the next occurrence of the word at the caret\nFind Next Word", "Ctrl+F3", nullptr, false},
    {cmd::SearchFindPrevWord, cmd::SearchFindPrevWord, "Find P&rev Word", "Find the previous occurrence of the word at the caret\nFind Prev Word", "Ctrl+Shift+F3", nullptr, false},
    {cmd::SearchFindInFiles, cmd::SearchFindInFiles, "Find &in Files...", "Find text in files\nFind in Files", "Ctrl+Shift+F", "system-search", false},
    {cmd::SearchGoTo, cmd::SearchGoTo, "&Go to...", "Go to a line\nGo to", "Ctrl+G", nullptr, false},
    {cmd::SearchSymbol, cmd::SearchSymbol, "Search &Symbol...", "Search for a symbol\nSearch Symbol", "F6", nullptr, false},
    {cmd::SearchMsdn, cmd::SearchMsdn, "Search &Documentation", "Search the documentation for the word at the caret\nSearch Documentation", "F1", nullptr, false},
    {cmd::MatchBrace, cmd::MatchBrace, "Match &Brace", "Move to the matching brace\nMatch Brace", "Ctrl+]", nullptr, false},
    {cmd::SelectToBrace, cmd::SelectToBrace, "&Select to Brace", "Select to the matching brace\nSelect to Brace", "Ctrl+Shift+]", nullptr, false},
    {cmd::AddMark, cmd::AddMark, "Add Mark", "Mark every occurrence of the word at the caret\nAdd Mark", "Ctrl+M", nullptr, false},
    {cmd::ClearAllMarks, cmd::ClearAllMarks, "Clear All Mark", "Clear all marks\nClear All Mark", "Ctrl+Shift+M", nullptr, false},
    {cmd::BookmarkToggle, cmd::BookmarkToggle, "Toggle &BookMark", "Set or remove a bookmark on the current line\nToggle Bookmark", "Ctrl+F2", nullptr, false},
    {cmd::BookmarkClearAll, cmd::BookmarkClearAll, "&Clear All BookMarks", "Remove all bookmarks\nClear All Bookmarks", "Ctrl+Shift+F2", nullptr, false},
    {cmd::BookmarkNext, cmd::BookmarkNext, "Next BookMark", "Go to the next bookmark\nNext Bookmark", "F2", nullptr, false},
    {cmd::BookmarkPrev, cmd::BookmarkPrev, "&Previous BookMark", "Go to the previous bookmark\nPrevious Bookmark", "Shift+F2", nullptr, false},
    {cmd::GoToDefinition, cmd::GoToDefinition, "Go to &Definition", "Go to the definition of the symbol at the caret\nGo to Definition", "Alt+F12", nullptr, false},
    {cmd::GoToDeclaration, cmd::GoToDeclaration, "Go to De&claration", "Go to the declaration of the symbol at the caret\nGo to Declaration", "Alt+Shift+F12", nullptr, false},
    {cmd::FindReferences, cmd::FindReferences, "Find &References", "List every use of the symbol at the caret\nFind References", "Shift+F12", nullptr, false},
    {cmd::ShowHover, cmd::ShowHover, "Show Symbol &Information", "Show the type and documentation of the symbol at the caret\nShow Symbol Information", "Ctrl+K", nullptr, false},
    {cmd::CompleteFromServer, cmd::CompleteFromServer, "Complete from &Language Server", "Complete the word at the caret with the language server's suggestions\nComplete from Language Server", "Ctrl+Space", nullptr, false},
    {cmd::NextProblem, cmd::NextProblem, "&Next Problem", "Go to the next problem the language server reported\nNext Problem", "F7", nullptr, false},
    {cmd::PreviousProblem, cmd::PreviousProblem, "&Previous Problem", "Go to the previous problem the language server reported\nPrevious Problem", "Shift+F7", nullptr, false},
    {cmd::ShowProblems, cmd::ShowProblems, "Pro&blems", "Show the problems the language servers reported\nProblems", "", nullptr, false},
    {cmd::RenameSymbol, cmd::RenameSymbol, "&Rename Symbol...", "Rename the symbol at the caret everywhere it is used\nRename Symbol", "Ctrl+Shift+R", nullptr, false},
    {cmd::FormatDocument, cmd::FormatDocument, "&Format Document", "Format the document with the language server\nFormat Document", "Ctrl+Shift+I", nullptr, false},
    {cmd::FormatSelection, cmd::FormatSelection, "Format &Selection", "Format the selected lines with the language server\nFormat Selection", "", nullptr, false},
    {cmd::ChangeNext, cmd::ChangeNext, "Next C&hange", "Go to the next line changed since the committed version\nNext Change", "Ctrl+Alt+PgDown", nullptr, false},
    {cmd::ChangePrevious, cmd::ChangePrevious, "Previous Chan&ge", "Go to the previous line changed since the committed version\nPrevious Change", "Ctrl+Alt+PgUp", nullptr, false},
    {cmd::ChangeShowCommitted, cmd::ChangeShowCommitted, "Show Committed &Version", "Show the committed version of the change at the caret\nShow Committed Version", "Ctrl+Alt+H", nullptr, false},
    {cmd::ChangeRevert, cmd::ChangeRevert, "Re&vert Change", "Put back the committed version of the change at the caret\nRevert Change", "Ctrl+Alt+Z", nullptr, false},
    {cmd::UseTabs, cmd::UseTabs, "Use &Tabs", "Indent with tab characters\nUse Tabs", "", nullptr, true},
    {cmd::EncodingAnsi, cmd::EncodingAnsi, "Encode in &ANSI", "Save the document in the ANSI code page\nANSI", "", nullptr, true},
    {cmd::EncodingUtf16BE, cmd::EncodingUtf16BE, "Encode in Unicode &big endian", "Save the document as UTF-16 big endian\nUnicode Big Endian", "", nullptr, true},
    {cmd::EncodingUtf16LE, cmd::EncodingUtf16LE, "Encode in U&nicode", "Save the document as UTF-16 little endian\nUnicode", "", nullptr, true},
    {cmd::EncodingUtf8Bom, cmd::EncodingUtf8Bom, "Encode in &UTF-8", "Save the document as UTF-8 with a byte-order mark\nUTF-8", "", nullptr, true},
    {cmd::EncodingUtf8, cmd::EncodingUtf8, "Encode in UTF-8 no &bom", "Save the document as UTF-8 without a byte-order mark\nUTF-8 without BOM", "", nullptr, true},
    {cmd::LineEndCrLf, cmd::LineEndCrLf, "Convert to &Windows Format", "Use CR LF line ends\nWindows Format", "", nullptr, false},
    {cmd::LineEndLf, cmd::LineEndLf, "Convert to &Unix Format", "Use LF line ends\nUnix Format", "", nullptr, false},
    {cmd::LineEndCr, cmd::LineEndCr, "Convert to &Mac Format", "Use CR line ends\nMac Format", "", nullptr, false},
    {cmd::ReadOnly, cmd::ReadOnly, "&Read Only", "Protect the document against changes\nRead Only", "", nullptr, true},
    {cmd::ClearReadOnlyAttribute, cmd::ClearReadOnlyAttribute, "&Clear ReadOnly Attribute", "Make the file writable\nClear ReadOnly Attribute", "", nullptr, false},
    {cmd::ToolFirst, cmd::ToolLast, "", "", "", nullptr, false},
    {cmd::LocateFile, cmd::LocateFile, "&Locate File", "Show the file in the file pane\nLocate File", "F4", nullptr, false},
    {cmd::SwitchCommandDirectory, cmd::SwitchCommandDirectory, "&Switch Command Window Directory", "Change the command window to the file's folder\nSwitch Command Window Directory", "F12", nullptr, false},
    {cmd::MonitorClipboard, cmd::MonitorClipboard, "&Monitor Clipboard", "Follow the clipboard\nMonitor Clipboard", "", nullptr, true},
    {cmd::FileProperties, cmd::FileProperties, "File &Properties", "Show the file's properties\nFile Properties", "Alt+Return", nullptr, false},
    {cmd::OpenByDefaultApp, cmd::OpenByDefaultApp, "&Open by Default App", "Open the file with its default application\nOpen by Default App", "", nullptr, false},
    {cmd::OpenLanguageConfig, cmd::OpenLanguageConfig, "Open Main Language &Config File", "Open the main language configuration file\nOpen Main Language Config File", "", nullptr, false},
    {cmd::OpenContainingFolder, cmd::OpenContainingFolder, "", "Open the folder that holds the file\nOpen Containing Folder", "", nullptr, false},
    {cmd::Options, cmd::Options, "&Options", "Change the options\nOptions", "", "preferences-system", false},
    {cmd::OptionsTool, cmd::OptionsTool, "", "", "", nullptr, false},
    {cmd::OptionsKey, cmd::OptionsKey, "", "", "", nullptr, false},
    {cmd::OptionsFontColor, cmd::OptionsFontColor, "", "Change fonts and colours\nChange Font/Color", "", nullptr, false},
    {cmd::OptionsFavorites, cmd::OptionsFavorites, "", "", "", nullptr, false},
    {cmd::OptionsDocument, cmd::OptionsDocument, "", "", "", nullptr, false},
    {cmd::OptionsFileWindow, cmd::OptionsFileWindow, "", "", "", nullptr, false},
    {cmd::NextError, cmd::NextError, "Ne&xt Error", "Go to the next place named by the last tool's output\nNext Error", "F9", nullptr, false},
    {cmd::PreviousError, cmd::PreviousError, "P&revious Error", "Go to the previous place named by the last tool's output\nPrevious Error", "Shift+F9", nullptr, false},
    {cmd::LanguageHex, cmd::LanguageHex, "&Hex", "Show the document in hexadecimal\nHex", "", nullptr, true},
    {cmd::LanguageFirst, cmd::LanguageLast, "", "", "", nullptr, true},
    {cmd::WindowNext, cmd::WindowNext, "&Next", "Activate the next document\nNext", "Ctrl+Tab", nullptr, false},
    {cmd::WindowPrev, cmd::WindowPrev, "&Previous", "Activate the previous document\nPrevious", "Ctrl+Shift+Tab", nullptr, false},
    {cmd::AlwaysOnTop, cmd::AlwaysOnTop, "Always on &Top", "Keep the window above all others\nAlways on Top", "", nullptr, true},
    {cmd::TogglePanel, cmd::TogglePanel, "Toggle Panel", "Hide or show the panes\nToggle Panel", "F8", nullptr, false},
    {cmd::PaneFile, cmd::PaneFile, "&File", "Show or hide the File pane\nFile", "Alt+1", nullptr, true},
    {cmd::PaneTemplate, cmd::PaneTemplate, "&Template", "Show or hide the Template pane\nTemplate", "Alt+2", nullptr, true},
    {cmd::PaneSymbol, cmd::PaneSymbol, "&Symbol", "Show or hide the Symbol pane\nSymbol", "Alt+3", nullptr, true},
    {cmd::PaneCommand, cmd::PaneCommand, "&Command", "Show or hide the Command pane\nCommand", "Alt+4", nullptr, true},
    {cmd::PaneFind1, cmd::PaneFind1, "&Find Result 1", "Show or hide the first Find Result pane\nFind Result 1", "Alt+5", nullptr, true},
    {cmd::PaneFind2, cmd::PaneFind2, "&Find Result 2", "Show or hide the second Find Result pane\nFind Result 2", "Alt+6", nullptr, true},
    {cmd::WindowCascade, cmd::WindowCascade, "&Cascade", "Arrange the documents so they overlap\nCascade", "", nullptr, false},
    {cmd::WindowTileHorizontal, cmd::WindowTileHorizontal, "Tile &Horizontal", "Arrange the documents as non-overlapping tiles\nTile Horizontal", "", nullptr, false},
    {cmd::WindowTileVertical, cmd::WindowTileVertical, "Tile &Vertical", "Arrange the documents side by side\nTile Vertical", "", nullptr, false},
    {cmd::WindowArrangeIcons, cmd::WindowArrangeIcons, "Arrange &Icons", "Arrange minimised documents\nArrange Icons", "", nullptr, false},
    {cmd::HelpContents, cmd::HelpContents, "&Contents", "Open the help pages\nHelp", "Ctrl+F1", "help-browser", false},
    {cmd::HelpHomePage, cmd::HelpHomePage, "Scrivlet &HomePage", "Open the Scrivlet home page\nHome Page", "", nullptr, false},
    {cmd::HelpCheckUpdate, cmd::HelpCheckUpdate, "Check &Update", "Check for a newer version\nCheck Update", "", nullptr, false},
    {cmd::HelpFeedback, cmd::HelpFeedback, "&Feedback and Support", "Send feedback or ask for support\nFeedback and Support", "", nullptr, false},
    {cmd::HelpDonate, cmd::HelpDonate, "&Donate", "Support the development of Scrivlet\nDonate", "", nullptr, false},
    {cmd::HelpAbout, cmd::HelpAbout, "&About Scrivlet...", "Show the program version\nAbout", "", nullptr, false},
    {cmd::FontPresetFirst, cmd::FontPresetLast, "", "", "", nullptr, true},
    {cmd::WindowDocFirst, cmd::WindowDocLast, "", "", "", nullptr, true},
    {cmd::PrintSetupIgnored, cmd::PrintSetupIgnored, "", "", "", nullptr, false},
    {cmd::RecentFirst, cmd::RecentLast, "Recent File", "", "", nullptr, false},
};

} // namespace

// Returns every row sorted by ascending first id. The same vector is returned on every call and
// never changes afterwards, so references and pointers into it stay valid for the rest of the
// program. The rows of kCommands are not written in id order: the options page rows 688-693 follow
// Options (687), PrintSetupIgnored (57606) sits near the end, and the Window document block
// follows the font presets. That is why the sort is needed before any binary search.
const std::vector<CommandInfo>& CommandInfos()
{
    // A function-local static built by an immediately invoked lambda. The copy and the sort run
    // exactly once, on the first call, and C++ guarantees that this one-time initialisation is
    // done under a lock when several threads call at the same time.
    static const std::vector<CommandInfo> rows = [] {
        // Copies the whole constant array into the vector. Every row is kept, including rows with
        // empty menu text such as the tool block, the option-page rows and PrintSetupIgnored, so
        // lookups still find those ids.
        std::vector<CommandInfo> v(std::begin(kCommands), std::end(kCommands));
        // Orders by first id alone. last, texts, keys and icon play no part in the order. For the
        // lookup to be meaningful, the ranges [first, last] of the rows must not overlap. With
        // overlapping ranges, the row found for an id would be whichever one happens to sort
        // closest below it. The shown table keeps its ranges apart: 600-679 ends before 680,
        // 826-835 ends before 837, and 57606 lies below 57616.
        std::sort(v.begin(), v.end(), [](const CommandInfo& a, const CommandInfo& b) { return a.first < b.first; });
        // The lambda's result initialises rows directly, so the sorted vector is built once and is
        // not rebuilt on later calls.
        return v;
    }();
    // Callers get a const reference, so they can read the rows but cannot reorder them. Reordering
    // would break the binary search in FindCommandInfo.
    return rows;
}

// Returns the row whose range [first, last] holds id, or null when no row covers it. The pointer
// points into the vector of CommandInfos and stays valid for the program's lifetime. A null result
// is normal for ids outside every row, for example 836, 328 or any id below 100. Callers must
// check for null before using the result.
const CommandInfo* FindCommandInfo(int id)
{
    // Takes the sorted rows, which builds them if this is the first lookup in the process. Any
    // caller of FindCommandInfo or CommandMenuText can therefore trigger the one-time sort.
    const std::vector<CommandInfo>& rows = CommandInfos();
    // upper_bound finds the first row whose first id is greater than id. The row just before it is
    // then the last row starting at or below id, which is the only row that can contain id. The
    // comparator takes the id on the left and a row on the right, as upper_bound requires for a
    // value search. Example: for 325 it stops at the fold-expand row starting at 330.
    auto it = std::upper_bound(rows.begin(), rows.end(), id,
                               [](int value, const CommandInfo& row) { return value < row.first; });
    // No row starts at or below id. This covers every id smaller than the lowest first id, 100
    // (FileNew). Stepping back from begin would leave the vector, so this case has to return
    // before the decrement.
    if (it == rows.begin())
        return nullptr;
    // Steps back to the candidate row, the one with the greatest first id not above id. For 325
    // this is the fold-collapse row 320-327. For 57620 it is the recent-file row 57616-57631. For
    // 102 it is the single-id row OpenSelectedFile.
    --it;
    // The candidate starts at or below id but may end before it. For 325 the row ends at 327, so
    // the row is returned. For 328 the same row is the candidate, but 328 > 327, so the result is
    // null, because no row starts at 328 or 329. For single-id rows first equals last, so only
    // that exact id matches. The same holds for ids past the highest row: 60000 steps back to the
    // recent-file row and gets null.
    return id <= it->last ? &*it : nullptr;
}

// Gives the menu label of one command id, with its "&" mnemonic marks left in place. When no row
// covers the id, or the row's text is empty (for example the tool block 600-679, the language
// block 701-781 and the option-page rows), the result is an empty string. For a block row the
// label is numbered by the id's position in the block, starting at 1.
QString CommandMenuText(int id)
{
    // Uses the same lookup as every other caller, so the label always comes from the row that
    // FindCommandInfo would return for this id.
    const CommandInfo* row = FindCommandInfo(id);
    // An id no row covers has no label. Returning an empty QString here keeps callers from reading
    // through a null row pointer.
    if (!row)
        return QString();
    // The table stores its texts as narrow literals and they are read as UTF-8. Empty literals
    // such as "" give an empty QString.
    QString text = QString::fromUtf8(row->text);
    // Only block rows are numbered. A single-id row keeps its text unchanged even if that text
    // contained "%1".
    if (row->first != row->last)
        text.replace(QStringLiteral("%1"), QString::number(id - row->first + 1));
    // The result is a new string each call. Changing it does not change the table, and a later
    // call for the same id gives the same label again.
    return text;
}
