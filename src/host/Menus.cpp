/*
 * Builds the main menu bar, the document tab menu and the bar context menu from command ids, and
 * derives the default key table and the menus' key text. Every item comes from the caller's
 * ActionFactory, so each command id maps to one action that the frame shares across menus.
 * BuildMainMenus also records the pointers that later code fills in, such as the Recent submenu,
 * and counts the Window menu's own items so that the document list can follow them.
 */
#include "host/Menus.h"
#include "config/CommandIds.h"
#include "host/CommandRegistry.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Holds a reference to the caller's factory, so a Builder must not outlive the factory it was made
// with.
struct Builder {
    const ActionFactory& action;
    // Main-menu items show the command's registered text.
    void Item(QMenu* m, int id) { m->addAction(action(id, QString())); }
    // The tab and bar menus name some commands differently.
    void Item(QMenu* m, int id, const char* text) { m->addAction(action(id, QString::fromUtf8(text))); }
};

} // namespace

// Returns one entry per default key, in the order the registry gives them. A command with two
// default keys appears twice, and the menu shows the later one.
QVector<KeyBinding> DefaultKeyTable(const CommandRegistry& registry)
{
    QVector<KeyBinding> table;
    // Keys are parsed as portable text such as "Ctrl+F3", so the result does not depend on the
    // locale's key names.
    for (const CommandRegistry::DefaultKey& k : registry.DefaultKeys())
        table.append({k.command, QKeySequence(k.key, QKeySequence::PortableText)});
    return table;
}

QString KeyText(const QKeySequence& key)
{
    // "Ctrl+", "Shift+", "Alt+" in that order, then the key's name (Qt's own
    // order would put Alt before Shift).
    if (key.isEmpty())
        return QString();
    // Only the first chord of a multi-chord sequence is shown. An empty sequence returns an empty
    // string before it is indexed.
    const QKeyCombination combo = key[0];
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    QString text;
    if (mods & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (mods & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (mods & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    // Only the key is named here, with no modifiers; Meta is never added. Control plus Shift plus
    // F3 thus gives "Ctrl+Shift+F3".
    text += QKeySequence(combo.key()).toString(QKeySequence::PortableText);
    return text;
}

// Menus are added to the bar in this order (File, Edit, View, Search, Document, Tool, Language,
// Window, Help), and the returned pointers stay owned by the bar.
MainMenus BuildMainMenus(QMenuBar* bar, const ActionFactory& action)
{
    MainMenus m;
    Builder b{action};
    // Each top-level menu is created as a child of the bar, and its title keeps the "&" mnemonic.
    auto top = [bar](const char* title) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(title));
        return menu;
    };

    m.file = top("&File");
    b.Item(m.file, cmd::FileNew);
    b.Item(m.file, cmd::FileOpen);
    b.Item(m.file, cmd::OpenSelectedFile);
    b.Item(m.file, cmd::FileClose);
    b.Item(m.file, cmd::FileCloseOther);
    b.Item(m.file, cmd::FileCloseAll);
    m.file->addSeparator();
    b.Item(m.file, cmd::FileSave);
    b.Item(m.file, cmd::FileSaveAs);
    b.Item(m.file, cmd::FileSaveAll);
    b.Item(m.file, cmd::FileReload);
    m.file->addSeparator();
    b.Item(m.file, cmd::SessionLoad);
    b.Item(m.file, cmd::SessionSave);
    m.file->addSeparator();
    b.Item(m.file, cmd::ExportHtml);
    b.Item(m.file, cmd::ExportRtf);
    b.Item(m.file, cmd::ExportPdf);
    b.Item(m.file, cmd::ExportTex);
    m.file->addSeparator();
    // The Recent submenu is built holding only the RecentFirst item; its pointer is returned so
    // the recent list can be filled into it later.
    m.recent = m.file->addMenu(QStringLiteral("Recent &Files"));
    b.Item(m.recent, cmd::RecentFirst);
    m.file->addSeparator();
    b.Item(m.file, cmd::FileExit);

    m.edit = top("&Edit");
    b.Item(m.edit, cmd::EditUndo);
    b.Item(m.edit, cmd::EditRedo);
    m.edit->addSeparator();
    b.Item(m.edit, cmd::EditCut);
    b.Item(m.edit, cmd::EditCopy);
    b.Item(m.edit, cmd::EditPaste);
    b.Item(m.edit, cmd::EditDelete);
    b.Item(m.edit, cmd::EditSelectAll);
    b.Item(m.edit, cmd::EditCopyAsRtf);
    b.Item(m.edit, cmd::EditSwapClipboard);
    m.edit->addSeparator();
    QMenu* line = m.edit->addMenu(QStringLiteral("&Line"));
    b.Item(line, cmd::EditCutLine);
    b.Item(line, cmd::EditCopyLine);
    b.Item(line, cmd::EditDuplicate);
    b.Item(line, cmd::EditDeleteLine);
    b.Item(line, cmd::EditMoveLineUp);
    b.Item(line, cmd::EditMoveLineDown);
    line->addSeparator();
    b.Item(line, cmd::EditSplitLines);
    b.Item(line, cmd::EditJoinLines);
    b.Item(line, cmd::EditDeleteEmptyLines);
    b.Item(line, cmd::EditTrimTrailingSpace);
    QMenu* convert = m.edit->addMenu(QStringLiteral("C&onvert"));
    b.Item(convert, cmd::EditLowercase);
    b.Item(convert, cmd::EditUppercase);
    convert->addSeparator();
    b.Item(convert, cmd::EditTabsToSpaces);
    b.Item(convert, cmd::EditSpacesToTabs);
    m.edit->addSeparator();
    b.Item(m.edit, cmd::InsertTemplate);
    b.Item(m.edit, cmd::AddTemplate);
    m.edit->addSeparator();
    b.Item(m.edit, cmd::BlockComment);
    b.Item(m.edit, cmd::BoxComment);
    b.Item(m.edit, cmd::StreamComment);
    m.edit->addSeparator();
    b.Item(m.edit, cmd::ShowCalltip);
    b.Item(m.edit, cmd::AutoComplete);
    b.Item(m.edit, cmd::CompleteWord);

    m.view = top("&View");
    b.Item(m.view, cmd::ViewMenuBar);
    b.Item(m.view, cmd::ViewToolBar);
    b.Item(m.view, cmd::ViewStatusBar);
    m.view->addSeparator();
    b.Item(m.view, cmd::ViewHideTitle);
    b.Item(m.view, cmd::ViewFullScreen);
    m.view->addSeparator();
    b.Item(m.view, cmd::ViewSyntaxHighlight);
    b.Item(m.view, cmd::ViewWordWrap);
    b.Item(m.view, cmd::ViewLineNumbers);
    b.Item(m.view, cmd::ViewWhiteSpace);
    b.Item(m.view, cmd::ViewLineEnds);
    b.Item(m.view, cmd::ViewIndentGuides);
    m.view->addSeparator();
    b.Item(m.view, cmd::ViewZoomIn);
    b.Item(m.view, cmd::ViewZoomOut);
    b.Item(m.view, cmd::ViewZoomDefault);
    m.view->addSeparator();
    b.Item(m.view, cmd::FoldToggle);
    b.Item(m.view, cmd::FoldCollapseAll);
    b.Item(m.view, cmd::FoldExpandAll);
    QMenu* collapse = m.view->addMenu(QStringLiteral("&Collapse Level"));
    QMenu* expand = m.view->addMenu(QStringLiteral("&Expand Level"));
    // Assumes the eight level ids of each kind are consecutive from FoldCollapseLevel1 and
    // FoldExpandLevel1. For example, i = 2 adds the level 3 items to both submenus.
    for (int i = 0; i < 8; ++i) {
        b.Item(collapse, cmd::FoldCollapseLevel1 + i);
        b.Item(expand, cmd::FoldExpandLevel1 + i);
    }

    m.search = top("&Search");
    b.Item(m.search, cmd::SearchFind);
    b.Item(m.search, cmd::SearchReplace);
    b.Item(m.search, cmd::SearchFindNext);
    b.Item(m.search, cmd::SearchFindPrev);
    b.Item(m.search, cmd::SearchFindNextWord);
    b.Item(m.search, cmd::SearchFindPrevWord);
    b.Item(m.search, cmd::SearchFindInFiles);
    m.search->addSeparator();
    b.Item(m.search, cmd::SearchGoTo);
    b.Item(m.search, cmd::SearchSymbol);
    b.Item(m.search, cmd::SearchMsdn);
    m.search->addSeparator();
    b.Item(m.search, cmd::MatchBrace);
    b.Item(m.search, cmd::SelectToBrace);
    m.search->addSeparator();
    b.Item(m.search, cmd::AddMark);
    b.Item(m.search, cmd::ClearAllMarks);
    m.search->addSeparator();
    b.Item(m.search, cmd::BookmarkToggle);
    b.Item(m.search, cmd::BookmarkClearAll);
    b.Item(m.search, cmd::BookmarkNext);
    b.Item(m.search, cmd::BookmarkPrev);
    m.search->addSeparator();
    b.Item(m.search, cmd::ChangeNext);
    b.Item(m.search, cmd::ChangePrevious);
    b.Item(m.search, cmd::ChangeShowCommitted);
    b.Item(m.search, cmd::ChangeRevert);

    m.document = top("&Document");
    b.Item(m.document, cmd::UseTabs);
    m.document->addSeparator();
    b.Item(m.document, cmd::EncodingAnsi);
    b.Item(m.document, cmd::EncodingUtf16BE);
    b.Item(m.document, cmd::EncodingUtf16LE);
    b.Item(m.document, cmd::EncodingUtf8Bom);
    b.Item(m.document, cmd::EncodingUtf8);
    m.document->addSeparator();
    b.Item(m.document, cmd::LineEndCrLf);
    b.Item(m.document, cmd::LineEndLf);
    b.Item(m.document, cmd::LineEndCr);
    m.document->addSeparator();
    b.Item(m.document, cmd::ReadOnly);
    b.Item(m.document, cmd::ClearReadOnlyAttribute);

    m.tool = top("&Tool");
    b.Item(m.tool, cmd::LocateFile);
    b.Item(m.tool, cmd::SwitchCommandDirectory);
    b.Item(m.tool, cmd::NextError);
    b.Item(m.tool, cmd::PreviousError);
    b.Item(m.tool, cmd::MonitorClipboard);
    b.Item(m.tool, cmd::FileProperties);
    b.Item(m.tool, cmd::OpenByDefaultApp);
    m.tool->addSeparator();
    b.Item(m.tool, cmd::OpenLanguageConfig);
    b.Item(m.tool, cmd::Options);

    // Only the Hex item and a separator are added to the Language menu here.
    m.language = top("&Language");
    b.Item(m.language, cmd::LanguageHex);
    m.language->addSeparator();

    m.window = top("&Window");
    b.Item(m.window, cmd::WindowNext);
    b.Item(m.window, cmd::WindowPrev);
    m.window->addSeparator();
    b.Item(m.window, cmd::AlwaysOnTop);
    b.Item(m.window, cmd::TogglePanel);
    QMenu* dock = m.window->addMenu(QStringLiteral("&Dock Window"));
    b.Item(dock, cmd::PaneFile);
    b.Item(dock, cmd::PaneTemplate);
    b.Item(dock, cmd::PaneSymbol);
    dock->addSeparator();
    b.Item(dock, cmd::PaneCommand);
    b.Item(dock, cmd::PaneFind1);
    b.Item(dock, cmd::PaneFind2);
    m.window->addSeparator();
    b.Item(m.window, cmd::WindowCascade);
    b.Item(m.window, cmd::WindowTileHorizontal);
    b.Item(m.window, cmd::WindowTileVertical);
    b.Item(m.window, cmd::WindowArrangeIcons);
    // Counts every action in the Window menu, separators and the Dock Window submenu's action
    // included. That gives 11: Next, Prev, a separator, Always On Top, Toggle Panel, Dock Window,
    // a separator, and the four arrange items. Items at this index and above can be treated as the
    // document list.
    m.windowOwnItems = m.window->actions().size();

    m.help = top("&Help");
    b.Item(m.help, cmd::HelpContents);
    m.help->addSeparator();
    b.Item(m.help, cmd::HelpHomePage);
    b.Item(m.help, cmd::HelpCheckUpdate);
    b.Item(m.help, cmd::HelpFeedback);
    b.Item(m.help, cmd::HelpDonate);
    m.help->addSeparator();
    b.Item(m.help, cmd::HelpAbout);
    return m;
}

QMenu* BuildTabMenu(QWidget* parent, const ActionFactory& action)
{
    auto* menu = new QMenu(parent);
    // The object name is the menu's resource number, 7.
    menu->setObjectName("7");
    Builder b{action};
    // The tab menu passes its own text for each item, where the main menus pass none; the factory
    // uses that text only when it creates the action.
    b.Item(menu, cmd::FileClose, "&Close");
    b.Item(menu, cmd::FileCloseOther, "Close &Other");
    b.Item(menu, cmd::FileCloseAll, "Close A&ll");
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
    // The object name is the menu's resource number, 8; the menu holds only the two bar toggles.
    menu->setObjectName("8");
    Builder b{action};
    b.Item(menu, cmd::ViewMenuBar, "&Menu Bar");
    b.Item(menu, cmd::ViewToolBar, "&Tool Bar");
    return menu;
}
