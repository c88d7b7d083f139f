// The frame's two pane groups: building them, showing, bringing forward and
// hiding a pane (the dock commands and Toggle Panel), and the modules' pane
// widgets. Their layout across restarts is kept by FrameLayout.cpp.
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

// Builds and drives the frame's two dock groups, each a tab widget holding three panes. The main
// group holds File, Template and Symbol, and the find group holds Command, Find1 and Find2. A pane
// command picks its group and tab by arithmetic, which assumes the six pane commands are
// consecutive ids from PaneFile to PaneFind2. For example, PaneFile + 4 falls after PaneSymbol, so
// it is group 1, tab 4 % 3 = 1. BuildPaneGroups must run before the other methods, because they
// read groups and groupTabs without checking them. ShowPane and TogglePanel share lastGroupSize
// through ShowGroup, and TogglePanel keeps its own flags between calls.
void CMainFrame::BuildPaneGroups()
{
    struct Pane { int command; int title; };
    const Pane panes[2][3] = {
        {{cmd::PaneFile, str::PaneFile}, {cmd::PaneTemplate, str::PaneTemplate}, {cmd::PaneSymbol, str::PaneSymbol}},
        {{cmd::PaneCommand, str::PaneCommand}, {cmd::PaneFind1, str::PaneFind1}, {cmd::PaneFind2, str::PaneFind2}},
    };
    const char* names[2] = {"mainPaneGroup", "findPaneGroup"};
    for (int g = 0; g < 2; ++g) {
        groups[g] = new QDockWidget(this);
        groups[g]->setObjectName(QString::fromLatin1(names[g]));
        groups[g]->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                               QDockWidget::DockWidgetFloatable);
        groupTabs[g] = new QTabWidget(groups[g]);
        groupTabs[g]->setTabPosition(QTabWidget::South);
        groupTabs[g]->setDocumentMode(true);
        // Labels are cut short with an ellipsis instead of scrolling, so all three tabs stay in
        // view at any width.
        groupTabs[g]->setUsesScrollButtons(false);
        groupTabs[g]->setElideMode(Qt::ElideRight);
        groupTabs[g]->setIconSize(QSize(16, 16));
        for (const Pane& p : panes[g]) {
            // The placeholder keeps the tab's place, title and icon until a module hands in its
            // widget through SetPaneWidget.
            auto* placeholder = new QWidget(groupTabs[g]);
            placeholder->setObjectName(QStringLiteral("pane%1").arg(p.command));
            groupTabs[g]->addTab(placeholder, CommandIcon(p.command), LoadUiString(p.title));
        }
        groups[g]->setWidget(groupTabs[g]);
        // The dock's title follows the current tab, so a floating group is labeled with the pane
        // it shows.
        connect(groupTabs[g], &QTabWidget::currentChanged, groups[g], [this, g](int index) {
            groups[g]->setWindowTitle(groupTabs[g]->tabText(index));
        });
        groups[g]->setWindowTitle(groupTabs[g]->tabText(0));
    }
    addDockWidget(Qt::LeftDockWidgetArea, groups[0]);
    addDockWidget(Qt::BottomDockWidgetArea, groups[1]);
    // These starting sizes are also stored in lastGroupSize, so ShowGroup has a size to restore
    // before any RememberGroupSize call.
    resizeDocks({groups[0]}, {260}, Qt::Horizontal);
    resizeDocks({groups[1]}, {170}, Qt::Vertical);
    lastGroupSize[0] = 260;
    lastGroupSize[1] = 170;
    for (QDockWidget* group : groups)
        group->installEventFilter(this);
    // The find group starts hidden; RestoreLayout then sets each group's side, size and visibility
    // from the settings.
    groups[1]->hide();
}

bool CMainFrame::PaneGroupVisible(int group) const
{
    return groups[group] && !groups[group]->isHidden();
}

void CMainFrame::ShowPane(int paneCommand, bool fromKey)
{
    if (paneCommand < cmd::PaneFile || paneCommand > cmd::PaneFind2)
        return;
    const int g = paneCommand <= cmd::PaneSymbol ? 0 : 1;
    const int tab = (paneCommand - cmd::PaneFile) % 3;
    // On a visible group, choosing the pane that is already current toggles it off, but only from
    // a menu or button; a key never hides it.
    if (PaneGroupVisible(g)) {
        if (groupTabs[g]->currentIndex() != tab)
            groupTabs[g]->setCurrentIndex(tab);
        else if (!fromKey)
            groups[g]->hide();
    } else {
        ShowGroup(g);
        groupTabs[g]->setCurrentIndex(tab);
    }
    // Checked again because the branch above may have just hidden the group.
    if (PaneGroupVisible(g)) {
        groups[g]->raise();
        // Keys go where the user asked to look (the shell, a result list).
        if (QWidget* pane = groupTabs[g]->currentWidget())
            pane->setFocus(Qt::OtherFocusReason);
    }
}

void CMainFrame::TogglePanel()
{
    // The second press brings back only the groups that were visible at the first press, then
    // forgets them.
    if (panelsToggledOff) {
        for (int g = 0; g < 2; ++g)
            if (panelWasVisible[g])
                ShowGroup(g);
        panelsToggledOff = false;
        panelWasVisible[0] = panelWasVisible[1] = false;
        return;
    }
    // With both groups already hidden, nothing is recorded, so the next press still hides instead
    // of restoring.
    if (!PaneGroupVisible(0) && !PaneGroupVisible(1))
        return;
    for (int g = 0; g < 2; ++g) {
        panelWasVisible[g] = PaneGroupVisible(g);
        groups[g]->hide();
    }
    panelsToggledOff = true;
}

void CMainFrame::SetPaneWidget(int paneCommand, QWidget* widget)
{
    if (paneCommand < cmd::PaneFile || paneCommand > cmd::PaneFind2 || !widget)
        return;
    const int g = paneCommand <= cmd::PaneSymbol ? 0 : 1;
    const int tab = (paneCommand - cmd::PaneFile) % 3;
    QTabWidget* tabs = groupTabs[g];
    // removeTab may move the current index, so it is saved and set back after the new widget takes
    // the same slot, title and icon.
    const int current = tabs->currentIndex();
    QWidget* old = tabs->widget(tab);
    const QString title = tabs->tabText(tab);
    const QIcon icon = tabs->tabIcon(tab);
    tabs->removeTab(tab);
    tabs->insertTab(tab, widget, icon, title);
    tabs->setCurrentIndex(current);
    // The replaced widget is deleted later, not at once, because it may still be in the middle of
    // handling an event. Passing the same widget again keeps it.
    if (old && old != widget)
        old->deleteLater();
}

QWidget* CMainFrame::PaneWidget(int paneCommand) const
{
    if (paneCommand < cmd::PaneFile || paneCommand > cmd::PaneFind2)
        return nullptr;
    const int g = paneCommand <= cmd::PaneSymbol ? 0 : 1;
    return groupTabs[g]->widget((paneCommand - cmd::PaneFile) % 3);
}
