// The registered commands as users and translation files see them: every
// item of the main menus with its text, the menu it sits in and its default
// key, and the toolbar's buttons in order. A renamed item, a changed key or a moved
// button fails here; key maps and translation files address them by id.
#include <gtest/gtest.h>

#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QDesktopServices>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "app/MainFrame.h"
#include "app/Modules.h"
#include "app/UpdateCheck.h"
#include "config/StringTable.h"
#include "host/Menus.h"
#include "options/Translation.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"

namespace {

// One menu item in the form the test compares it: id, menu path, text with its & mnemonic markers
// kept, and key text. MenuItems builds the same shape from the live menu bar, so rows compare
// field by field.
struct Item {
    int id;
    std::string menu;  // top menu and submenus, joined by " > "
    std::string text;
    std::string key;   // the default key the menu shows, "" for none
};

// The expected items in exactly the order MenuItems walks them: top menus from left to right, and
// each menu's actions from top to bottom, with a submenu's items inlined where the submenu sits.
// Moving a row here without moving the item in the frame fails at that index and at every later
// one. The rows for levels 2 to 7 expect ids that count up one by one from level 1, while both
// level 8 rows use their own ids.
const Item kItems[] = {
    {cmd::FileNew, "&File", "&New", "Ctrl+N"},
    {cmd::FileOpen, "&File", "&Open...", "Ctrl+O"},
    {cmd::OpenSelectedFile, "&File", "Open Selected File", "Alt+O"},
    {cmd::FileClose, "&File", "&Close", "Ctrl+W"},
    {cmd::FileCloseOther, "&File", "Close O&ther", ""},
    {cmd::FileCloseAll, "&File", "Close A&ll", "Ctrl+Shift+W"},
    {cmd::FileSave, "&File", "&Save", "Ctrl+S"},
    {cmd::FileSaveAs, "&File", "Save &As...", ""},
    {cmd::FileSaveAll, "&File", "Sa&ve All", ""},
    {cmd::FileReload, "&File", "Reload fro&m Disk", ""},
    {cmd::SessionLoad, "&File", "Loa&d Session", ""},
    {cmd::SessionSave, "&File", "Save Sess&ion", ""},
    {cmd::ExportHtml, "&File", "Export as &HTML...", ""},
    {cmd::ExportRtf, "&File", "Export as &RTF...", ""},
    {cmd::ExportPdf, "&File", "Export as &PDF...", ""},
    {cmd::ExportTex, "&File", "Export as LaT&eX...", ""},
    {cmd::FileExit, "&File", "E&xit", ""},
    {cmd::EditUndo, "&Edit", "&Undo", "Ctrl+Z"},
    {cmd::EditRedo, "&Edit", "&Redo", "Ctrl+Y"},
    {cmd::EditCut, "&Edit", "Cu&t", "Ctrl+X"},
    {cmd::EditCopy, "&Edit", "&Copy", "Ctrl+C"},
    {cmd::EditPaste, "&Edit", "&Paste", "Ctrl+V"},
    {cmd::EditDelete, "&Edit", "&Delete", ""},
    {cmd::EditSelectAll, "&Edit", "Select &All", "Ctrl+A"},
    {cmd::EditCopyAsRtf, "&Edit", "Copy as RTF", "Ctrl+Shift+C"},
    {cmd::EditSwapClipboard, "&Edit", "Swap with Clipboard", ""},
    {cmd::EditCutLine, "&Edit > &Line", "Cut &Line", "Ctrl+L"},
    {cmd::EditCopyLine, "&Edit > &Line", "Cop&y Line", "Ctrl+Shift+T"},
    {cmd::EditDuplicate, "&Edit > &Line", "&Duplicate", "Ctrl+D"},
    {cmd::EditDeleteLine, "&Edit > &Line", "D&elete Line", "Ctrl+Shift+L"},
    {cmd::EditMoveLineUp, "&Edit > &Line", "Move &Up Line", "Ctrl+Up"},
    {cmd::EditMoveLineDown, "&Edit > &Line", "Move Do&wn Line", "Ctrl+Down"},
    {cmd::EditSplitLines, "&Edit > &Line", "&Split Lines", ""},
    {cmd::EditJoinLines, "&Edit > &Line", "&Join Lines", ""},
    {cmd::EditDeleteEmptyLines, "&Edit > &Line", "Delete Empty Line", ""},
    {cmd::EditTrimTrailingSpace, "&Edit > &Line", "Trim Trailing Space", ""},
    {cmd::EditLowercase, "&Edit > C&onvert", "to &Lowercase", "Ctrl+U"},
    {cmd::EditUppercase, "&Edit > C&onvert", "to &Uppercase", "Ctrl+Shift+U"},
    {cmd::EditTabsToSpaces, "&Edit > C&onvert", "Tabs to Spaces", ""},
    {cmd::EditSpacesToTabs, "&Edit > C&onvert", "Spaces to Tabs", ""},
    {cmd::InsertTemplate, "&Edit", "Insert Template", "Alt+I"},
    {cmd::AddTemplate, "&Edit", "Add Template", ""},
    {cmd::BlockComment, "&Edit", "&Block Comment or Uncomment", "Ctrl+Q"},
    {cmd::BoxComment, "&Edit", "Bo&x Comment", "Ctrl+Shift+B"},
    {cmd::StreamComment, "&Edit", "&Stream Comment", "Ctrl+Shift+Q"},
    {cmd::ShowCalltip, "&Edit", "S&how Calltip", "Ctrl+Shift+Space"},
    {cmd::AutoComplete, "&Edit", "Auto Co&mplete", "Ctrl+I"},
    {cmd::CompleteWord, "&Edit", "Complete &Word", "Ctrl+Return"},
    {cmd::ViewMenuBar, "&View", "&Menu Bar", ""},
    {cmd::ViewToolBar, "&View", "Tool Bar", ""},
    {cmd::ViewStatusBar, "&View", "Status Bar", ""},
    {cmd::ViewHideTitle, "&View", "&Hide Title", "Shift+F11"},
    {cmd::ViewFullScreen, "&View", "&Full Screen", "F11"},
    {cmd::ViewSyntaxHighlight, "&View", "Syntax Hi&ghlight", ""},
    {cmd::ViewWordWrap, "&View", "Word W&rap", ""},
    {cmd::ViewLineNumbers, "&View", "Show Line &Numbers", ""},
    {cmd::ViewWhiteSpace, "&View", "Show White&Space", ""},
    {cmd::ViewLineEnds, "&View", "Show End Of &Line", ""},
    {cmd::ViewIndentGuides, "&View", "Show &Indentation Guides", ""},
    {cmd::ViewZoomIn, "&View", "Zoom In", ""},
    {cmd::ViewZoomOut, "&View", "Zoom Out", ""},
    {cmd::ViewZoomDefault, "&View", "Default Zoom", ""},
    {cmd::FoldToggle, "&View", "C&ollapse/Expand", "Ctrl+Ins"},
    {cmd::FoldCollapseAll, "&View", "Coll&apse All", "Ctrl+0"},
    {cmd::FoldExpandAll, "&View", "E&xpand All", "Ctrl+Shift+0"},
    {cmd::FoldCollapseLevel1, "&View > &Collapse Level", "Level &1", ""},
    {cmd::FoldCollapseLevel1 + 1, "&View > &Collapse Level", "Level &2", ""},
    {cmd::FoldCollapseLevel1 + 2, "&View > &Collapse Level", "Level &3", ""},
    {cmd::FoldCollapseLevel1 + 3, "&View > &Collapse Level", "Level &4", ""},
    {cmd::FoldCollapseLevel1 + 4, "&View > &Collapse Level", "Level &5", ""},
    {cmd::FoldCollapseLevel1 + 5, "&View > &Collapse Level", "Level &6", ""},
    {cmd::FoldCollapseLevel1 + 6, "&View > &Collapse Level", "Level &7", ""},
    {cmd::FoldCollapseLevel8, "&View > &Collapse Level", "Level &8", ""},
    {cmd::FoldExpandLevel1, "&View > &Expand Level", "Level &1", ""},
    {cmd::FoldExpandLevel1 + 1, "&View > &Expand Level", "Level &2", ""},
    {cmd::FoldExpandLevel1 + 2, "&View > &Expand Level", "Level &3", ""},
    {cmd::FoldExpandLevel1 + 3, "&View > &Expand Level", "Level &4", ""},
    {cmd::FoldExpandLevel1 + 4, "&View > &Expand Level", "Level &5", ""},
    {cmd::FoldExpandLevel1 + 5, "&View > &Expand Level", "Level &6", ""},
    {cmd::FoldExpandLevel1 + 6, "&View > &Expand Level", "Level &7", ""},
    {cmd::FoldExpandLevel8, "&View > &Expand Level", "Level &8", ""},
    {cmd::SearchFind, "&Search", "&Find...", "Ctrl+F"},
    {cmd::SearchReplace, "&Search", "&Replace...", "Ctrl+H"},
    {cmd::SearchFindNext, "&Search", "Find &Next", "F3"},
    {cmd::SearchFindPrev, "&Search", "Find &Previous", "Shift+F3"},
    {cmd::SearchFindNextWord, "&Search", "Find N&ext Word", "Ctrl+F3"},
    {cmd::SearchFindPrevWord, "&Search", "Find Prev &Word", "Ctrl+Shift+F3"},
    {cmd::SearchFindInFiles, "&Search", "Find &in Files...", "Ctrl+Shift+F"},
    {cmd::SearchGoTo, "&Search", "&Go to...", "Ctrl+G"},
    {cmd::SearchSymbol, "&Search", "Search &Symbol...", "F6"},
    {cmd::SearchMsdn, "&Search", "Search &Documentation", "F1"},
    {cmd::MatchBrace, "&Search", "Match &Brace", "Ctrl+]"},
    {cmd::SelectToBrace, "&Search", "Selec&t to Brace", "Ctrl+Shift+]"},
    {cmd::AddMark, "&Search", "Add Mark", "Ctrl+M"},
    {cmd::ClearAllMarks, "&Search", "Clear All Mark", "Ctrl+Shift+M"},
    {cmd::BookmarkToggle, "&Search", "Toggle Boo&kMark", "Ctrl+F2"},
    {cmd::BookmarkClearAll, "&Search", "&Clear All BookMarks", "Ctrl+Shift+F2"},
    {cmd::BookmarkNext, "&Search", "Next BookMark", "F2"},
    {cmd::BookmarkPrev, "&Search", "Previous Book&Mark", "Shift+F2"},
    {cmd::ChangeNext, "&Search", "Next C&hange", "Ctrl+Alt+PgDown"},
    {cmd::ChangePrevious, "&Search", "Previo&us Change", "Ctrl+Alt+PgUp"},
    {cmd::ChangeShowCommitted, "&Search", "Show C&ommitted Version", "Ctrl+Alt+H"},
    {cmd::ChangeRevert, "&Search", "Re&vert Change", "Ctrl+Alt+Z"},
    {cmd::UseTabs, "&Document", "Use &Tabs", ""},
    {cmd::EncodingAnsi, "&Document", "Encode in &ANSI", ""},
    {cmd::EncodingUtf16BE, "&Document", "Encode in Unicode &big endian", ""},
    {cmd::EncodingUtf16LE, "&Document", "Encode in U&nicode", ""},
    {cmd::EncodingUtf8Bom, "&Document", "Encode in &UTF-8", ""},
    {cmd::EncodingUtf8, "&Document", "Encode in UTF-8 n&o bom", ""},
    {cmd::LineEndCrLf, "&Document", "Convert to &Windows Format", ""},
    {cmd::LineEndLf, "&Document", "Convert to Uni&x Format", ""},
    {cmd::LineEndCr, "&Document", "Convert to &Mac Format", ""},
    {cmd::ReadOnly, "&Document", "&Read Only", ""},
    {cmd::ClearReadOnlyAttribute, "&Document", "&Clear ReadOnly Attribute", ""},
    {cmd::LocateFile, "&Tool", "Locate &File", "F4"},
    {cmd::SwitchCommandDirectory, "&Tool", "&Switch Command Window Directory", "F12"},
    {cmd::NextError, "&Tool", "Ne&xt Error", "F9"},
    {cmd::PreviousError, "&Tool", "P&revious Error", "Shift+F9"},
    {cmd::MonitorClipboard, "&Tool", "&Monitor Clipboard", ""},
    {cmd::FileProperties, "&Tool", "File &Properties", "Alt+Return"},
    {cmd::OpenByDefaultApp, "&Tool", "Open by &Default App", ""},
    {cmd::OpenLanguageConfig, "&Tool", "Open Main Language &Config File", ""},
    {cmd::Options, "&Tool", "&Options", ""},
    {cmd::LanguageHex, "&Language", "&Hex", ""},
    {cmd::WindowNext, "&Window", "&Next", "Ctrl+Tab"},
    {cmd::WindowPrev, "&Window", "&Previous", "Ctrl+Shift+Tab"},
    {cmd::AlwaysOnTop, "&Window", "Always on &Top", ""},
    {cmd::TogglePanel, "&Window", "Toggle Panel", "F8"},
    {cmd::PaneFile, "&Window > &Dock Window", "&File", "Alt+1"},
    {cmd::PaneTemplate, "&Window > &Dock Window", "&Template", "Alt+2"},
    {cmd::PaneSymbol, "&Window > &Dock Window", "&Symbol", "Alt+3"},
    {cmd::PaneCommand, "&Window > &Dock Window", "&Command", "Alt+4"},
    {cmd::PaneFind1, "&Window > &Dock Window", "Find Result &1", "Alt+5"},
    {cmd::PaneFind2, "&Window > &Dock Window", "Find Result &2", "Alt+6"},
    {cmd::WindowCascade, "&Window", "&Cascade", ""},
    {cmd::WindowTileHorizontal, "&Window", "Tile &Horizontal", ""},
    {cmd::WindowTileVertical, "&Window", "Tile &Vertical", ""},
    {cmd::WindowArrangeIcons, "&Window", "Arrange &Icons", ""},
    {cmd::HelpContents, "&Help", "&Contents", "Ctrl+F1"},
    {cmd::HelpHomePage, "&Help", "Scrivlet &HomePage", ""},
    {cmd::HelpCheckUpdate, "&Help", "Check &Update", ""},
    {cmd::HelpFeedback, "&Help", "&Feedback and Support", ""},
    {cmd::HelpDonate, "&Help", "&Donate", ""},
    {cmd::HelpAbout, "&Help", "&About Scrivlet...", ""},
};

// Every item of the menu bar, in menu order, with the default keys.
std::vector<Item> MenuItems(QMenuBar& bar, const CommandRegistry& registry)
{
    // Maps each command id to the key text of its default binding. A command with no binding has
    // no entry, so keys.value below gives an empty QString for it, which matches the "" rows of
    // kItems.
    QMap<int, QString> keys;
    for (const KeyBinding& k : DefaultKeyTable(registry))
        keys[k.command] = KeyText(k.key);  // the last binding is the one shown
    // Filled in walk order, so index i here lines up with row i of kItems.
    std::vector<Item> items;
    // Recursive walk through a menu and its submenus. std::function is needed because the lambda
    // calls itself by name. The path grows by " > " and the submenu title at each level, e.g.
    // "&Edit" and then "&Edit > &Line".
    std::function<void(QMenu*, const QString&)> visit = [&](QMenu* menu, const QString& path) {
        for (QAction* a : menu->actions()) {
            // An action that opens a submenu is never itself an item. Only the submenu's contents
            // are collected, so no row exists for "&Line" or "&Dock Window" themselves.
            if (a->menu()) {
                // The language-server module labels its own submenus.
                if (a->menu()->objectName() != QLatin1String("languageServerMenu"))
                    visit(a->menu(), path + " > " + a->menu()->title());
                // Also reached for the skipped language-server submenu, whose contents are
                // therefore not compared at all.
                continue;
            }
            // Separators, and placeholders that carry no command (the
            // "(empty)" line of a recent-files list with nothing in it).
            if (a->isSeparator() || !a->data().isValid())
                continue;
            // The command id is read from the action's data. It is the key into the key map and
            // the value compared with Item::id.
            const int id = a->data().toInt();
            // Items the modules add and remove (recent files, tools,
            // languages) follow the user's data, not the registrations.
            if ((id >= cmd::RecentFirst && id <= cmd::RecentLast) || (id >= cmd::ToolFirst && id <= cmd::ToolLast) ||
                (id >= cmd::LanguageFirst && id <= cmd::LanguageLast))
                continue;
            // section(..., 0, 0) keeps everything before the first tab, and the whole text when
            // there is no tab. For example, "&New\tCtrl+N" gives "&New".
            const QString text = a->text().section(QLatin1Char('\t'), 0, 0);   // the frame adds the key after a tab
            // The key field becomes an empty string when the id is not in keys, because
            // QMap::value returns a default-constructed QString.
            items.push_back({id, path.toStdString(), text.toStdString(), keys.value(id).toStdString()});
        }
    };
    // Only top-level actions that carry a menu are walked, and each top menu's own title starts
    // the path.
    for (QAction* top : bar.actions())
        if (top->menu())
            visit(top->menu(), top->menu()->title());
    return items;
}

} // namespace

// Builds the frame and all its modules over in-memory settings, then compares the collected items
// with kItems row by row.
TEST(Menus, EveryCommandHasItsTextMenuAndKey)
{
    // The frame and every module: the modules' items are made before they
    // attach and take their texts from their registrations.
    AppSettings settings{AppSettings::InMemory{}};
    // ScopedSettings installs the settings for its own lifetime. It is declared before the frame,
    // so the frame is destroyed first and never outlives the settings it reads.
    ScopedSettings scoped(settings);
    CMainFrame frame;
    // Modules are created after the frame so that their items join its menus. kItems includes
    // those items, so leaving this call out shortens the list.
    CreateModules(frame.Host(), &frame);
    const std::vector<Item> items = MenuItems(*frame.menuBar(), frame.Commands());
    // The row count comes from the array size, so adding a row needs no other change.
    const size_t expected = sizeof kItems / sizeof kItems[0];
    // A count mismatch is reported, but the loop still compares the common prefix, so the first
    // row that differs is named.
    EXPECT_EQ(items.size(), expected);
    // The std::min bound keeps both indexes in range when the counts differ.
    for (size_t i = 0; i < std::min(items.size(), expected); ++i) {
        const Item& got = items[i];
        const Item& want = kItems[i];
        // The message names the index and the expected text, so a shifted row shows where the
        // shift starts. The later checks are labelled by id.
        EXPECT_EQ(got.id, want.id) << "item " << i << ": " << want.text;
        EXPECT_EQ(got.menu, want.menu) << want.id;
        EXPECT_EQ(got.text, want.text) << want.id;
        EXPECT_EQ(got.key, want.key) << want.id;
    }
}

// Reads the toolbar of a frame without modules, so only the frame's own buttons are expected. An
// action that is not a separator but carries no data also reads as 0, because toInt on an invalid
// QVariant gives 0.
TEST(Menus, ToolbarButtonsInOrder)
{
    // 0 stands for a separator.
    const std::vector<int> expected = {
        cmd::FileNew, cmd::FileOpen, cmd::FileSave, cmd::FileSaveAll, 0, cmd::EditUndo, cmd::EditRedo, 0, cmd::EditCut, cmd::EditCopy, cmd::EditPaste, cmd::EditDelete, 0, cmd::SearchFind, cmd::SearchReplace, cmd::SearchFindInFiles, 0, 0, cmd::ViewZoomIn, cmd::ViewZoomOut, 0, cmd::ViewWordWrap, cmd::ViewLineEnds, 0, cmd::PaneFile, cmd::PaneTemplate, cmd::PaneSymbol, cmd::PaneCommand, cmd::PaneFind1, cmd::PaneFind2, 0, cmd::Options, cmd::ViewFullScreen, cmd::HelpContents,
    };
    AppSettings settings{AppSettings::InMemory{}};
    ScopedSettings scoped(settings);
    CMainFrame frame;
    // The toolbar is found by object name. A renamed toolbar fails the ASSERT instead of
    // dereferencing null below.
    auto* toolBar = frame.findChild<QToolBar*>("toolBar");
    ASSERT_NE(toolBar, nullptr);
    std::vector<int> got;
    for (QAction* a : toolBar->actions())
        got.push_back(a->isSeparator() ? 0 : a->data().toInt());
    // The whole sequence is compared, so an added, missing or reordered button fails.
    EXPECT_EQ(got, expected);
}

namespace {

// The toolbar's command actions, the one behind the font drop-down included.
QList<QAction*> ToolbarActions(CMainFrame& frame)
{
    // This is the same toolbar, found by the same object name, that the order test reads.
    auto* bar = frame.findChild<QToolBar*>("toolBar");
    QList<QAction*> list;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        // For an action placed as a widget, widgetForAction gives that widget. If the widget is a
        // QToolButton with a default action, that default action is listed instead, because the
        // tests below read the id, icon and tool tip from each listed action.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)); button && button->defaultAction())
            a = button->defaultAction();
        list << a;
    }
    return list;
}

// Every command id the frame shows: menu items (main, tab and bar menus),
// toolbar buttons and keys.
QList<int> ShownCommands(CMainFrame& frame)
{
    // Ids are collected with repeats: a command shown as a menu item, a button and a key appears
    // three times.
    QList<int> ids;
    // Unlike MenuItems, this walk skips no id range and enters every submenu, the language-server
    // submenu included, so every id the user can reach is checked.
    std::function<void(QMenu*)> visit = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                visit(a->menu());
            else if (!a->isSeparator() && a->data().isValid())
                ids << a->data().toInt();
        }
    };
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu())
            visit(top->menu());
    // Menus with these object names are visited as well. A name with no such child is skipped
    // instead of failing.
    for (const char* name : {"7", "8"})
        if (auto* menu = frame.findChild<QMenu*>(name))
            visit(menu);
    // Takes the button actions after default-action substitution, so the id checked is the one the
    // button triggers.
    for (QAction* a : ToolbarActions(frame))
        ids << a->data().toInt();
    // Adds the commands of the frame's key table, which covers commands reachable only by key.
    for (const KeyBinding& k : frame.KeyTable())
        ids << k.command;
    return ids;
}

} // namespace

// With every module attached, each item, button and key runs a registered
// command: one that nobody registered would be a silently dead item.
TEST(Menus, EveryItemButtonAndKeyRunsARegisteredCommand)
{
    QTemporaryDir home;
    AppSettings settings{AppSettings::InMemory{}};
    ScopedSettings scoped(settings);
    CMainFrame frame;
    CreateModules(frame.Host(), &frame);
    const QList<int> ids = ShownCommands(frame);
    // A floor on the count catches a walk that collected almost nothing, which would otherwise let
    // the loop below pass without checking anything.
    ASSERT_GT(ids.size(), 150);
    // Repeated ids are checked again with no harm done. Each failure names the id.
    for (int id : ids)
        EXPECT_TRUE(frame.Commands().IsRegistered(id)) << id;
}

// The toolbar shows each command's icon and tool tip, and the menus its
// status-bar help, all from the commands' registrations, modules' included.
TEST(Menus, ButtonsAndItemsCarryTheirRegisteredTexts)
{
    AppSettings settings{AppSettings::InMemory{}};
    ScopedSettings scoped(settings);
    CMainFrame frame;
    CreateModules(frame.Host(), &frame);
    // Each toolbar command, with the default action standing in for tool-button widgets, needs an
    // icon and a tool tip equal to the one derived from its registration.
    for (QAction* a : ToolbarActions(frame)) {
        const int id = a->data().toInt();
        EXPECT_FALSE(a->icon().isNull()) << id;
        // Checking for an empty tool tip first tells a missing tool tip apart from a wrong one in
        // the failure output.
        EXPECT_FALSE(a->toolTip().isEmpty()) << id;
        EXPECT_EQ(a->toolTip(), CommandToolTip(id)) << id;
    }
    // A few texts as the string table gives them (translation files replace
    // them by the command's number).
    EXPECT_EQ(CommandHelpText(cmd::FileNew), QStringLiteral("Create a new document"));
    // Pins one tool tip exactly, as the string table yields it.
    EXPECT_EQ(CommandToolTip(cmd::SearchReplace), QStringLiteral("Replace"));
    // Samples commands from several menus: the status tip of each menu action must equal the help
    // text of its registration.
    for (int id : {cmd::FileNew, cmd::EditUndo, cmd::ViewWordWrap, cmd::HelpAbout, cmd::SearchFind})
        EXPECT_EQ(frame.Action(id)->statusTip(), CommandHelpText(id)) << id;
}

// Translation files replace a command's help by its number: each shipped
// file carries the help of every command the frame and the modules register
// (the help texts enter the string table with the registrations).
TEST(Menus, ShippedTranslationsCarryEveryRegisteredHelp)
{
    AppSettings settings{AppSettings::InMemory{}};
    ScopedSettings scoped(settings);
    CMainFrame frame;
    CreateModules(frame.Host(), &frame);
    QList<int> helped;
    // Scans the ids 1 to 69999 instead of a fixed list, so a command any module registers in that
    // range is included without editing the test.
    for (int id = 1; id < 70000; ++id)
        if (frame.Commands().IsRegistered(id) && !BuiltInUiString(id).isEmpty())
            helped << id;
    // A floor on the count keeps the check from passing when the scan finds almost nothing.
    ASSERT_GT(helped.size(), 100);
    // Pins one entry exactly, embedded newline included, as a sample of the built-in strings.
    EXPECT_EQ(BuiltInUiString(cmd::MonitorClipboard), QStringLiteral("Follow the clipboard\nMonitor Clipboard"));
    // The folder is taken from the source tree, so the translation files are read from the
    // repository itself.
    const QString folder = QStringLiteral(SV_SOURCE_DIR "/data/language");
    const QStringList files = mui::TranslationFiles(folder);
    // At least one file is required, because an empty folder would make the loop below pass
    // trivially.
    ASSERT_GE(files.size(), 1);
    for (const QString& name : files) {
        mui::Translation t;
        // A file that fails to load stops the test and names the file.
        ASSERT_TRUE(t.LoadFile(folder + '/' + name)) << name.toStdString();
        // Each file must hold every id collected above. A missing id is reported together with its
        // built-in text, so it is plain which string the file lacks.
        for (int id : helped)
            EXPECT_TRUE(t.Strings().contains(id)) << name.toStdString() << " lacks string " << id << " ("
                                                  << BuiltInUiString(id).toStdString() << ")";
    }
}

// The Help menu works: every item is enabled, the addresses open in the
// desktop's browser, and Check Update answers even when the updater is
// missing.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs in the order QDesktopServices handed them over. The test compares the order as well as
    // the addresses.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by the name "Open" given in setUrlHandler and calls it
    // instead of launching a browser. Renaming the slot breaks that lookup.
    void Open(const QUrl& url) { opened << url; }
};

TEST(Menus, HelpItemsAreEnabledAndOpenTheirAddresses)
{
    AppSettings settings{AppSettings::InMemory{}};
    ScopedSettings scoped(settings);
    CMainFrame frame;
    UrlCatcher catcher;
    // Both schemes are routed to the catcher, so no browser opens while the test runs.
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    QDesktopServices::setUrlHandler("http", &catcher, "Open");
    // Enabled states are read only after UpdateMenu has run on the help menu.
    frame.UpdateMenu(frame.Menus().help);
    for (QAction* a : frame.Menus().help->actions())
        if (!a->isSeparator())
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(frame.Action(cmd::HelpContents)->isEnabled());
    // Each command must report itself handled. Their order here fixes the order of the URLs
    // expected below.
    for (int id : {cmd::HelpContents, cmd::HelpHomePage, cmd::HelpFeedback, cmd::HelpDonate})
        EXPECT_TRUE(frame.OnCommand(id)) << id;
    // Handlers are removed while the catcher still exists, so none is left pointing at a destroyed
    // object.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    // The home-page address appears twice, once for Contents and once for HomePage, in the order
    // the commands ran.
    const QList<QUrl> expected = {QUrl(LoadUiString(str::HomePageAddress)), QUrl(LoadUiString(str::HomePageAddress)),
                                  QUrl(LoadUiString(str::FeedbackAddress)), QUrl(DonationAddress())};
    EXPECT_EQ(catcher.opened, expected);
    // The test program has no updater beside it: the click is answered.
    if (!QFileInfo::exists(update::UpdaterPath())) {
        EXPECT_TRUE(frame.OnCommand(cmd::HelpCheckUpdate));
        EXPECT_TRUE(frame.StatusText(0).contains(update::UpdaterPath())) << frame.StatusText(0).toStdString();
    }
}

#include "menus_test.moc"
