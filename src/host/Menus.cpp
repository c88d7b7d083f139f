#include "host/Menus.h"
#include "config/CommandIds.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

struct KeyDef { int id; const char* key; };

// The built-in accelerator table.
const KeyDef kKeys[] = {
    {cmd::FileNew, "Ctrl+N"}, {cmd::FileOpen, "Ctrl+O"}, {cmd::OpenSelectedFile, "Alt+O"}, {cmd::FileClose, "Ctrl+W"}, {cmd::FileCloseAll, "Ctrl+Shift+W"},
    {cmd::FileSave, "Ctrl+S"}, {cmd::FilePrint, "Ctrl+P"},
    {cmd::EditUndo, "Ctrl+Z"}, {cmd::EditRedo, "Ctrl+Y"}, {cmd::EditCut, "Ctrl+X"}, {cmd::EditCopy, "Ctrl+C"}, {cmd::EditPaste, "Ctrl+V"},
    {cmd::EditSelectAll, "Ctrl+A"}, {cmd::EditCopyAsRtf, "Ctrl+Shift+C"},
    {cmd::EditCutLine, "Ctrl+L"}, {cmd::EditCopyLine, "Ctrl+Shift+T"}, {cmd::EditDuplicate, "Ctrl+D"}, {cmd::EditDeleteLine, "Ctrl+Shift+L"},
    {cmd::EditMoveLineUp, "Ctrl+Up"}, {cmd::EditMoveLineDown, "Ctrl+Down"}, {cmd::EditLowercase, "Ctrl+U"}, {cmd::EditUppercase, "Ctrl+Shift+U"},
    {cmd::InsertTemplate, "Alt+I"}, {cmd::BlockComment, "Ctrl+Q"}, {cmd::BoxComment, "Ctrl+Shift+B"}, {cmd::StreamComment, "Ctrl+Shift+Q"},
    {cmd::ShowCalltip, "Ctrl+Shift+Space"}, {cmd::AutoComplete, "Ctrl+I"}, {cmd::CompleteWord, "Ctrl+Return"},
    {cmd::ViewHideTitle, "Shift+F11"}, {cmd::ViewFullScreen, "F11"},
    {cmd::FoldToggle, "Ctrl+Insert"}, {cmd::FoldCollapseAll, "Ctrl+0"}, {cmd::FoldExpandAll, "Ctrl+Shift+0"},
    {cmd::SearchFind, "Ctrl+F"}, {cmd::SearchReplace, "Ctrl+R"}, {cmd::SearchReplace, "Ctrl+H"}, {cmd::SearchFindNext, "F3"}, {cmd::SearchFindPrev, "Shift+F3"},
    {cmd::SearchFindNextWord, "Ctrl+F3"}, {cmd::SearchFindPrevWord, "Ctrl+Shift+F3"}, {cmd::SearchFindInFiles, "Ctrl+Shift+F"}, {cmd::SearchGoTo, "Ctrl+G"},
    {cmd::SearchSymbol, "F6"}, {cmd::SearchMsdn, "F1"}, {cmd::MatchBrace, "Ctrl+]"}, {cmd::SelectToBrace, "Ctrl+Shift+]"},
    {cmd::AddMark, "Ctrl+M"}, {cmd::ClearAllMarks, "Ctrl+Shift+M"},
    {cmd::BookmarkToggle, "Ctrl+F2"}, {cmd::BookmarkClearAll, "Ctrl+Shift+F2"}, {cmd::BookmarkNext, "F2"}, {cmd::BookmarkPrev, "Shift+F2"},
    {cmd::LocateFile, "F4"}, {cmd::SwitchCommandDirectory, "F12"}, {cmd::FileProperties, "Alt+Return"},
    {cmd::WindowNext, "Ctrl+Tab"}, {cmd::WindowPrev, "Ctrl+Shift+Tab"}, {cmd::TogglePanel, "F8"},
    {cmd::PaneFile, "Alt+1"}, {cmd::PaneTemplate, "Alt+2"}, {cmd::PaneSymbol, "Alt+3"}, {cmd::PaneCommand, "Alt+4"}, {cmd::PaneFind1, "Alt+5"}, {cmd::PaneFind2, "Alt+6"},
    {cmd::HelpContents, "Ctrl+F1"},
};

struct Builder {
    const ActionFactory& action;
    void Item(QMenu* m, int id, const char* text) { m->addAction(action(id, QString::fromUtf8(text))); }
};

} // namespace

const QVector<KeyBinding>& DefaultKeyTable()
{
    static const QVector<KeyBinding> table = [] {
        QVector<KeyBinding> t;
        for (const KeyDef& k : kKeys)
            t.append({k.id, QKeySequence(QString::fromLatin1(k.key))});
        return t;
    }();
    return table;
}

QString KeyText(const QKeySequence& key)
{
    // "Ctrl+", "Shift+", "Alt+" in that order, then the key's name (Qt's own
    // order would put Alt before Shift).
    if (key.isEmpty())
        return QString();
    const QKeyCombination combo = key[0];
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    QString text;
    if (mods & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (mods & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (mods & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    text += QKeySequence(combo.key()).toString(QKeySequence::PortableText);
    return text;
}

MainMenus BuildMainMenus(QMenuBar* bar, const ActionFactory& action)
{
    MainMenus m;
    Builder b{action};
    auto top = [bar](const char* title) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(title));
        return menu;
    };

    m.file = top("&File");
    b.Item(m.file, cmd::FileNew, "&New");
    b.Item(m.file, cmd::FileOpen, "&Open...");
    b.Item(m.file, cmd::OpenSelectedFile, "Open Selected File");
    b.Item(m.file, cmd::FileClose, "&Close");
    b.Item(m.file, cmd::FileCloseOther, "Close O&ther");
    b.Item(m.file, cmd::FileCloseAll, "Close &All");
    m.file->addSeparator();
    b.Item(m.file, cmd::FileSave, "&Save");
    b.Item(m.file, cmd::FileSaveAs, "Save &As...");
    b.Item(m.file, cmd::FileSaveAll, "Save A&ll");
    b.Item(m.file, cmd::FileReload, "&Reload from Disk");
    m.file->addSeparator();
    b.Item(m.file, cmd::SessionLoad, "&Load Session");
    b.Item(m.file, cmd::SessionSave, "Sa&ve Session");
    m.file->addSeparator();
    b.Item(m.file, cmd::ExportHtml, "Export as &HTML...");
    b.Item(m.file, cmd::ExportRtf, "Export as &RTF...");
    b.Item(m.file, cmd::ExportPdf, "Export as &PDF...");
    b.Item(m.file, cmd::ExportTex, "Export as &LaTeX...");
    m.file->addSeparator();
    m.recent = m.file->addMenu(QStringLiteral("Recent &Files"));
    b.Item(m.recent, cmd::RecentFirst, "Recent File");
    m.file->addSeparator();
    b.Item(m.file, cmd::FileExit, "E&xit");

    m.edit = top("&Edit");
    b.Item(m.edit, cmd::EditUndo, "&Undo");
    b.Item(m.edit, cmd::EditRedo, "&Redo");
    m.edit->addSeparator();
    b.Item(m.edit, cmd::EditCut, "Cu&t");
    b.Item(m.edit, cmd::EditCopy, "&Copy");
    b.Item(m.edit, cmd::EditPaste, "&Paste");
    b.Item(m.edit, cmd::EditDelete, "&Delete");
    b.Item(m.edit, cmd::EditSelectAll, "Select &All");
    b.Item(m.edit, cmd::EditCopyAsRtf, "Copy as RTF");
    b.Item(m.edit, cmd::EditSwapClipboard, "Swap with Clipboard");
    m.edit->addSeparator();
    QMenu* line = m.edit->addMenu(QStringLiteral("&Line"));
    b.Item(line, cmd::EditCutLine, "Cut &Line");
    b.Item(line, cmd::EditCopyLine, "Cop&y Line");
    b.Item(line, cmd::EditDuplicate, "&Duplicate");
    b.Item(line, cmd::EditDeleteLine, "Delete &Line");
    b.Item(line, cmd::EditMoveLineUp, "Move &Up Line");
    b.Item(line, cmd::EditMoveLineDown, "Move &Down Line");
    line->addSeparator();
    b.Item(line, cmd::EditSplitLines, "&Split Lines");
    b.Item(line, cmd::EditJoinLines, "&Join Lines");
    b.Item(line, cmd::EditDeleteEmptyLines, "Delete Empty Line");
    b.Item(line, cmd::EditTrimTrailingSpace, "Trim Trailing Space");
    QMenu* convert = m.edit->addMenu(QStringLiteral("C&onvert"));
    b.Item(convert, cmd::EditLowercase, "to &Lowercase");
    b.Item(convert, cmd::EditUppercase, "to &Uppercase");
    convert->addSeparator();
    b.Item(convert, cmd::EditTabsToSpaces, "Tabs to Spaces");
    b.Item(convert, cmd::EditSpacesToTabs, "Spaces to Tabs");
    m.edit->addSeparator();
    b.Item(m.edit, cmd::InsertTemplate, "Insert Template");
    b.Item(m.edit, cmd::AddTemplate, "Add Template");
    m.edit->addSeparator();
    b.Item(m.edit, cmd::BlockComment, "&Block Comment or Uncomment");
    b.Item(m.edit, cmd::BoxComment, "Bo&x Comment");
    b.Item(m.edit, cmd::StreamComment, "&Stream Comment");
    m.edit->addSeparator();
    b.Item(m.edit, cmd::ShowCalltip, "Show Call&tip");
    b.Item(m.edit, cmd::AutoComplete, "A&uto Complete");
    b.Item(m.edit, cmd::CompleteWord, "Complete &Word");

    m.view = top("&View");
    b.Item(m.view, cmd::ViewMenuBar, "&Menu Bar");
    b.Item(m.view, cmd::ViewToolBar, "Tool Bar");
    b.Item(m.view, cmd::ViewStatusBar, "Status Bar");
    m.view->addSeparator();
    b.Item(m.view, cmd::ViewHideTitle, "&Hide Title");
    b.Item(m.view, cmd::ViewFullScreen, "&Full Screen");
    m.view->addSeparator();
    b.Item(m.view, cmd::ViewSyntaxHighlight, "Syntax &Highlight");
    b.Item(m.view, cmd::ViewWordWrap, "Word W&rap");
    b.Item(m.view, cmd::ViewLineNumbers, "Show Line &Numbers");
    b.Item(m.view, cmd::ViewWhiteSpace, "Show White&Space");
    b.Item(m.view, cmd::ViewLineEnds, "Show End Of &Line");
    b.Item(m.view, cmd::ViewIndentGuides, "Show &Indentation Guides");
    m.view->addSeparator();
    b.Item(m.view, cmd::ViewZoomIn, "Zoom In");
    b.Item(m.view, cmd::ViewZoomOut, "Zoom Out");
    b.Item(m.view, cmd::ViewZoomDefault, "Default Zoom");
    m.view->addSeparator();
    b.Item(m.view, cmd::FoldToggle, "C&ollapse/Expand");
    b.Item(m.view, cmd::FoldCollapseAll, "C&ollapse All");
    b.Item(m.view, cmd::FoldExpandAll, "E&xpand All");
    QMenu* collapse = m.view->addMenu(QStringLiteral("&Collapse Level"));
    QMenu* expand = m.view->addMenu(QStringLiteral("&Expand Level"));
    for (int i = 0; i < 8; ++i) {
        const QByteArray text = "Level &" + QByteArray::number(i + 1);
        b.Item(collapse, cmd::FoldCollapseLevel1 + i, text.constData());
        b.Item(expand, cmd::FoldExpandLevel1 + i, text.constData());
    }

    m.search = top("&Search");
    b.Item(m.search, cmd::SearchFind, "&Find...");
    b.Item(m.search, cmd::SearchReplace, "&Replace...");
    b.Item(m.search, cmd::SearchFindNext, "Find &Next");
    b.Item(m.search, cmd::SearchFindPrev, "Find &Previous");
    b.Item(m.search, cmd::SearchFindNextWord, "Find N&ext Word");
    b.Item(m.search, cmd::SearchFindPrevWord, "Find P&rev Word");
    b.Item(m.search, cmd::SearchFindInFiles, "Find &in Files...");
    m.search->addSeparator();
    b.Item(m.search, cmd::SearchGoTo, "&Go to...");
    b.Item(m.search, cmd::SearchSymbol, "Search &Symbol...");
    b.Item(m.search, cmd::SearchMsdn, "Search &MSDN");
    m.search->addSeparator();
    b.Item(m.search, cmd::MatchBrace, "Match &Brace");
    b.Item(m.search, cmd::SelectToBrace, "&Select to Brace");
    m.search->addSeparator();
    b.Item(m.search, cmd::AddMark, "Add Mark");
    b.Item(m.search, cmd::ClearAllMarks, "Clear All Mark");
    m.search->addSeparator();
    b.Item(m.search, cmd::BookmarkToggle, "Toggle &BookMark");
    b.Item(m.search, cmd::BookmarkClearAll, "&Clear All BookMarks");
    b.Item(m.search, cmd::BookmarkNext, "Next BookMark");
    b.Item(m.search, cmd::BookmarkPrev, "&Previous BookMark");

    m.document = top("&Document");
    b.Item(m.document, cmd::UseTabs, "Use &Tabs");
    m.document->addSeparator();
    b.Item(m.document, cmd::EncodingAnsi, "Encode in &ANSI");
    b.Item(m.document, cmd::EncodingUtf16BE, "Encode in Unicode &big endian");
    b.Item(m.document, cmd::EncodingUtf16LE, "Encode in U&nicode");
    b.Item(m.document, cmd::EncodingUtf8Bom, "Encode in &UTF-8");
    b.Item(m.document, cmd::EncodingUtf8, "Encode in UTF-8 no &bom");
    m.document->addSeparator();
    b.Item(m.document, cmd::LineEndCrLf, "Convert to &Windows Format");
    b.Item(m.document, cmd::LineEndLf, "Convert to &Unix Format");
    b.Item(m.document, cmd::LineEndCr, "Convert to &Mac Format");
    m.document->addSeparator();
    b.Item(m.document, cmd::ReadOnly, "&Read Only");
    b.Item(m.document, cmd::ClearReadOnlyAttribute, "&Clear ReadOnly Attribute");

    m.tool = top("&Tool");
    b.Item(m.tool, cmd::LocateFile, "&Locate File");
    b.Item(m.tool, cmd::SwitchCommandDirectory, "&Switch Command Window Directory");
    b.Item(m.tool, cmd::MonitorClipboard, "&Monitor Clipboard");
    b.Item(m.tool, cmd::FileProperties, "File &Properties");
    b.Item(m.tool, cmd::OpenByDefaultApp, "&Open by Default App");
    m.tool->addSeparator();
    b.Item(m.tool, cmd::OpenLanguageConfig, "Open Main Language &Config File");
    b.Item(m.tool, cmd::Options, "&Options");

    m.language = top("&Language");
    b.Item(m.language, cmd::LanguageHex, "&Hex");
    m.language->addSeparator();

    m.window = top("&Window");
    b.Item(m.window, cmd::WindowNext, "&Next");
    b.Item(m.window, cmd::WindowPrev, "&Previous");
    m.window->addSeparator();
    b.Item(m.window, cmd::AlwaysOnTop, "Always on &Top");
    b.Item(m.window, cmd::TogglePanel, "Toggle Panel");
    QMenu* dock = m.window->addMenu(QStringLiteral("&Dock Window"));
    b.Item(dock, cmd::PaneFile, "&File");
    b.Item(dock, cmd::PaneTemplate, "&Template");
    b.Item(dock, cmd::PaneSymbol, "&Symbol");
    dock->addSeparator();
    b.Item(dock, cmd::PaneCommand, "&Command");
    b.Item(dock, cmd::PaneFind1, "&Find Result 1");
    b.Item(dock, cmd::PaneFind2, "&Find Result 2");
    m.window->addSeparator();
    b.Item(m.window, cmd::WindowCascade, "&Cascade");
    b.Item(m.window, cmd::WindowTileHorizontal, "Tile &Horizontal");
    b.Item(m.window, cmd::WindowTileVertical, "Tile &Vertical");
    b.Item(m.window, cmd::WindowArrangeIcons, "Arrange &Icons");
    m.windowOwnItems = m.window->actions().size();

    m.help = top("&Help");
    b.Item(m.help, cmd::HelpContents, "&Contents");
    m.help->addSeparator();
    b.Item(m.help, cmd::HelpHomePage, "Scrivlet &HomePage");
    b.Item(m.help, cmd::HelpCheckUpdate, "Check &Update");
    b.Item(m.help, cmd::HelpFeedback, "&Feedback and Support");
    b.Item(m.help, cmd::HelpDonate, "&Donate");
    m.help->addSeparator();
    b.Item(m.help, cmd::HelpAbout, "&About Scrivlet...");
    return m;
}

QMenu* BuildTabMenu(QWidget* parent, const ActionFactory& action)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName("7");
    Builder b{action};
    b.Item(menu, cmd::FileClose, "&Close");
    b.Item(menu, cmd::FileCloseOther, "Close &Other");
    b.Item(menu, cmd::FileCloseAll, "Close &All");
    menu->addSeparator();
    b.Item(menu, cmd::OpenContainingFolder, "Open Containing Folder");
    menu->addSeparator();
    b.Item(menu, cmd::FileSave, "&Save");
    b.Item(menu, cmd::FileSaveAs, "Save &As...");
    return menu;
}

QMenu* BuildBarMenu(QWidget* parent, const ActionFactory& action)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName("8");
    Builder b{action};
    b.Item(menu, cmd::ViewMenuBar, "&Menu Bar");
    b.Item(menu, cmd::ViewToolBar, "&Tool Bar");
    return menu;
}
