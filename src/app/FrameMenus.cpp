// The frame's menus, toolbar and key table: one action per command id,
// made with the text, help, check mark and icon of the command's
// registration, kept up to date with the rules while menus open and while
// idle, and the shortcut table bound to the window.
#include "app/MainFrame.h"
#include "host/AppDialogs.h"
#include "config/AppSettings.h"
#include "app/ChildFrame.h"
#include "config/CommandIds.h"
#include "app/CommandLine.h"
#include "app/DocumentIo.h"
#include "app/FrameHostImpl.h"
#include "app/FrameIcons.h"
#include "config/StringTable.h"
#include "app/SettingsEffects.h"
#include "app/UpdateCheck.h"
#include "options/Translation.h"
#include "config/LanguageConfig.h"
#include "config/StyleSpec.h"
#include "editor/TextView.h"
#include "platform/FileInfo.h"
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

QIcon CMainFrame::CommandIcon(int id) const
{
    return icons::CommandIcon(id, registry.IconName(id), style());
}

QAction* CMainFrame::MakeAction(int id, const QString& text)
{
    if (QAction* a = actions.value(id))
        return a;
    auto* a = new QAction(text.isEmpty() ? registry.MenuText(id) : text, this);
    a->setObjectName(QString::number(id));
    a->setData(id);
    a->setStatusTip(CommandHelpText(id));
    a->setShortcutContext(Qt::WidgetShortcut);   // keys run through the key table
    a->setCheckable(registry.IsCheckable(id));
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id, false); });
    actions.insert(id, a);
    return a;
}

void CMainFrame::OnCommandPresented(int first, int last)
{
    for (int id = first; id <= last; ++id) {
        QAction* a = actions.value(id);
        if (!a)
            continue;
        // A translated text stays; an item made before its command was
        // registered gets the registered one.
        const QString text = a->text();
        const int tab = text.indexOf(QLatin1Char('\t'));
        if ((tab < 0 ? text : text.left(tab)).isEmpty())
            a->setText(registry.MenuText(id) + (tab < 0 ? QString() : text.mid(tab)));
        a->setStatusTip(CommandHelpText(id));
        a->setCheckable(registry.IsCheckable(id));
        if (toolBar && toolBar->actions().contains(a)) {
            a->setToolTip(CommandToolTip(id));
            SetToolbarIcon(a, id);
        }
    }
    // While nobody has replaced the key table, it is the registrations' keys
    // (made at the end of the constructor; modules register later). The
    // item shows its key at once; the shortcuts follow in one rebuild.
    const CommandLook* look = registry.Look(first);
    if (!keyTableReplaced && idleTimer && look && !look->keys.isEmpty()) {
        if (QAction* a = actions.value(first)) {
            const QString text = a->text();
            const int tab = text.indexOf(QLatin1Char('\t'));
            a->setText((tab < 0 ? text : text.left(tab)) + QLatin1Char('\t')
                       + KeyText(QKeySequence(look->keys.last(), QKeySequence::PortableText)));
        }
        ScheduleKeyTable();
    }
}

void CMainFrame::ScheduleKeyTable()
{
    // Every module registers dozens of commands with keys while it attaches;
    // rebuilding the table (one shortcut action per command) for each of
    // them made start-up slow.
    keyTableStale = true;
    if (keyTablePending)
        return;
    keyTablePending = true;
    QMetaObject::invokeMethod(this, &CMainFrame::FlushKeyTable, Qt::QueuedConnection);
}

void CMainFrame::FlushKeyTable()
{
    if (!keyTablePending)
        return;
    keyTablePending = false;
    if (keyTableReplaced)
        return;
    RefreshKeyTable();
    ApplyKeyTable();
}

void CMainFrame::RefreshKeyTable()
{
    if (!keyTableStale || keyTableReplaced)
        return;
    keyTableStale = false;
    keyTable = DefaultKeyTable(registry);
}

const QVector<KeyBinding>& CMainFrame::KeyTable() const
{
    // Asking for the table brings it up to date, but its shortcuts are still
    // made once, when the scheduled rebuild runs: a caller reading the table
    // while the modules attach (menu labels) would otherwise force a rebuild
    // that the keys module's table replaces a moment later.
    const_cast<CMainFrame*>(this)->RefreshKeyTable();
    return keyTable;
}

void CMainFrame::SetToolbarIcon(QAction* action, int id)
{
    // A command the modules register later gets its picture then: made now,
    // it would be the drawn stand-in, thrown away at the registration.
    if (!registry.IsRegistered(id))
        return;
    const QString name = registry.IconName(id);
    auto it = toolbarIconNames.constFind(id);
    if (it != toolbarIconNames.constEnd() && *it == name)
        return;
    toolbarIconNames.insert(id, name);
    action->setIcon(CommandIcon(id));
}

void CMainFrame::BuildToolbar()
{
    toolBar = addToolBar(TranslatedUiString(2268, "Tool Bar"));
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int layout[] = {cmd::FileNew, cmd::FileOpen, cmd::FileSave, cmd::FileSaveAll, 0, cmd::EditUndo, cmd::EditRedo, 0, cmd::EditCut, cmd::EditCopy, cmd::EditPaste, cmd::EditDelete, 0, cmd::SearchFind, cmd::SearchReplace, cmd::SearchFindInFiles, 0,
                          cmd::SetFont, cmd::ViewZoomIn, cmd::ViewZoomOut, 0, cmd::ViewWordWrap, cmd::ViewLineEnds, 0, cmd::PaneFile, cmd::PaneTemplate, cmd::PaneSymbol, cmd::PaneCommand, cmd::PaneFind1, cmd::PaneFind2, 0, cmd::Options, cmd::ViewFullScreen, cmd::HelpContents};
    for (int id : layout) {
        if (!id) {
            toolBar->addSeparator();
            continue;
        }
        QAction* a = MakeAction(id, CommandToolTip(id));
        SetToolbarIcon(a, id);
        // In a menu the icon would take the place of the check mark (Word
        // Wrap, Show End Of Line, the panes): there the state must be readable.
        if (a->isCheckable())
            a->setIconVisibleInMenu(false);
        a->setToolTip(CommandToolTip(id));
        if (id == cmd::SetFont) {
            fontMenu = new QMenu(this);
            fontMenu->setObjectName(QStringLiteral("fontPresets"));
            connect(fontMenu, &QMenu::aboutToShow, this, [this] {
                fontMenu->clear();
                auto* group = new QActionGroup(fontMenu);
                for (const auto& item : FontPresetItems()) {
                    QAction* p = fontMenu->addAction(item.second);
                    p->setData(cmd::FontPresetFirst + item.first - 1);
                    p->setCheckable(true);
                    p->setChecked(item.first == fontPreset);
                    group->addAction(p);
                    const int preset = item.first;
                    connect(p, &QAction::triggered, this, [this, preset] {
                        OnCommand(cmd::FontPresetFirst + preset - 1);
                    });
                }
                fontMenu->addSeparator();
                QAction* change = fontMenu->addAction(LoadUiString(str::ChangeFontColor));
                change->setData(cmd::OptionsFontColor);
                connect(change, &QAction::triggered, this, [this] { OnCommand(cmd::OptionsFontColor); });
            });
            fontButton = new QToolButton(toolBar);
            fontButton->setDefaultAction(a);
            fontButton->setMenu(fontMenu);
            fontButton->setPopupMode(QToolButton::InstantPopup);
            fontButton->setAutoRaise(true);
            toolBar->addWidget(fontButton);
            continue;
        }
        toolBar->addAction(a);
    }
}

void CMainFrame::SetKeyTable(const QVector<KeyBinding>& table)
{
    keyTableReplaced = true;
    keyTablePending = false;
    keyTableStale = false;
    keyTable = table;
    ApplyKeyTable();
}

void CMainFrame::ApplyKeyTable()
{
    for (QAction* a : keyActions) {
        removeAction(a);
        delete a;
    }
    keyActions.clear();
    QHash<int, QList<QKeySequence>> byCommand;
    QHash<int, QString> shown;
    for (const KeyBinding& k : keyTable) {
        byCommand[k.command].append(k.key);
        shown[k.command] = KeyText(k.key);   // the last one in the table wins
    }
    for (auto it = byCommand.constBegin(); it != byCommand.constEnd(); ++it) {
        const int id = it.key();
        auto* a = new QAction(this);
        a->setShortcuts(it.value());
        a->setShortcutContext(Qt::WindowShortcut);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id, true); });
        addAction(a);
        keyActions.append(a);
    }
    // Menu texts: the key after a tab.
    for (auto it = actions.constBegin(); it != actions.constEnd(); ++it) {
        QString text = it.value()->text();
        int tab = text.indexOf('\t');
        if (tab >= 0)
            text.truncate(tab);
        if (shown.contains(it.key()))
            text += '\t' + shown.value(it.key());
        it.value()->setText(text);
    }
}

void CMainFrame::UpdateMenu(QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            UpdateMenu(sub);
            continue;
        }
        if (a->isSeparator() || !a->data().isValid())
            continue;
        const CommandState state = registry.State(a->data().toInt());
        a->setEnabled(state.enabled);
        if (a->isCheckable())
            a->setChecked(state.checked);
    }
}

void CMainFrame::UpdateToolbar()
{
    for (QAction* a : toolBar->actions()) {
        if (a->isSeparator() || !a->data().isValid())
            continue;
        const CommandState state = registry.State(a->data().toInt());
        if (a->isEnabled() != state.enabled)
            a->setEnabled(state.enabled);
        if (a->isCheckable() && a->isChecked() != state.checked)
            a->setChecked(state.checked);
    }
}

void CMainFrame::RebuildWindowMenu()
{
    QMenu* menu = menus.window;
    const QList<QAction*> all = menu->actions();
    for (int i = menus.windowOwnItems; i < all.size(); ++i) {
        menu->removeAction(all[i]);
        if (all[i]->parent() == menu)
            delete all[i];
    }
    const QList<CChildFrame*> docs = Documents();
    if (docs.isEmpty())
        return;
    QAction* sep = new QAction(menu);
    sep->setSeparator(true);
    menu->addAction(sep);
    for (int i = 0; i < docs.size() && cmd::WindowDocFirst + i <= cmd::WindowDocLast; ++i) {
        const int id = cmd::WindowDocFirst + i;
        auto* a = new QAction(docs[i]->TabName(), menu);
        a->setData(id);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        menu->addAction(a);
    }
}

void CMainFrame::RebuildLanguageMenu()
{
    if (!g_languageConfig)
        return;
    for (const LanguageMenuItem& item : g_languageConfig->BuildLanguageMenu()) {
        if (item.id < cmd::LanguageFirst || item.id > cmd::LanguageLast)
            continue;
        QAction* a = MakeAction(item.id, QString::fromLocal8Bit(item.text.c_str()));
        menus.language->addAction(a);
    }
}

QMenu* CMainFrame::createPopupMenu()
{
    // The bar context menu is shared; QMainWindow deletes what this returns,
    // so hand out a fresh copy.
    auto* menu = new QMenu(this);
    for (QAction* a : barMenu->actions()) {
        QAction* copy = menu->addAction(a->text());
        const int id = a->data().toInt();
        copy->setCheckable(true);
        copy->setChecked(id == cmd::ViewMenuBar ? !menuBar()->isHidden() : !toolBar->isHidden());
        connect(copy, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return menu;
}
