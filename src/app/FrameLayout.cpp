// Window layout persistence of the main frame: the two pane groups (side,
// size, active pane) and the window's normal rectangle and show state, kept
// in the "UISTATE" section of the settings file.
#include "app/MainFrame.h"

#include "config/AppSettings.h"

#include <QDockWidget>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

void CMainFrame::RestoreLayout()
{
    const QString ui = QStringLiteral("UISTATE");
    const char* prefix[2] = {"Main", "Find"};
    const int defaultSize[2] = {210, 120};
    const int defaultState[2] = {0, 5};
    const int defaultSide[2] = {0, 3};
    for (int g = 0; g < 2; ++g) {
        const QString p = QString::fromLatin1(prefix[g]);
        int size = Settings().ReadInt(ui, p + "TabSize", -1);
        if (size < 0) {
            // First run: wide enough for the whole tab labels and for every
            // pane's controls (the File pane's toolbar without an overflow),
            // in whatever language the texts are.
            size = defaultSize[g];
            if (g == 0) {
                size = std::max(size, groupTabs[g]->tabBar()->sizeHint().width() + 8);
                for (int i = 0; i < groupTabs[g]->count(); ++i)
                    if (QWidget* pane = groupTabs[g]->widget(i))
                        size = std::max(size, std::min(pane->sizeHint().width(), 420) + 8);
            }
        }
        int state = Settings().ReadInt(ui, p + "TabState", defaultState[g]);
        int active = Settings().ReadInt(ui, p + "TabActive", 0);
        if (size == 0)
            size = 170;
        size = qMax(size, 28);
        groupTabs[g]->setCurrentIndex(qBound(0, active, 2));
        const int side = state >= 0 && state <= 3 ? state : defaultSide[g];
        const Qt::DockWidgetArea areas[4] = {Qt::LeftDockWidgetArea, Qt::TopDockWidgetArea,
                                             Qt::RightDockWidgetArea, Qt::BottomDockWidgetArea};
        if (state != 5 && (state < 0 || state > 3)) {
            groups[g]->show();   // an unknown side: shown where it is
            continue;
        }
        addDockWidget(areas[side], groups[g]);
        lastGroupSize[g] = size;
        const bool horizontal = side == 0 || side == 2;
        resizeDocks({groups[g]}, {size}, horizontal ? Qt::Horizontal : Qt::Vertical);
        groups[g]->setVisible(state != 5);
    }
    const int left = Settings().ReadInt(ui, QStringLiteral("left"), 0);
    const int top = Settings().ReadInt(ui, QStringLiteral("top"), 0);
    const int right = Settings().ReadInt(ui, QStringLiteral("right"), 0);
    const int bottom = Settings().ReadInt(ui, QStringLiteral("bottom"), 0);
    if (left || top || right || bottom)
        setGeometry(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    if (Settings().ReadInt(ui, QStringLiteral("showCmd"), 1) == 3)
        showMaximized();
    else
        show();
    raise();
    activateWindow();
}

void CMainFrame::SaveLayout()
{
    const QString ui = QStringLiteral("UISTATE");
    const char* prefix[2] = {"Main", "Find"};
    for (int g = 0; g < 2; ++g) {
        const QString p = QString::fromLatin1(prefix[g]);
        const Qt::DockWidgetArea area = dockWidgetArea(groups[g]);
        const int side = area == Qt::LeftDockWidgetArea ? 0 : area == Qt::TopDockWidgetArea ? 1
                       : area == Qt::RightDockWidgetArea ? 2 : 3;
        Settings().WriteInt(ui, p + "TabSize", GroupSize(g));
        Settings().WriteInt(ui, p + "TabState", groups[g]->isHidden() ? 5 : side);
        Settings().WriteInt(ui, p + "TabActive", groupTabs[g]->currentIndex());
    }
    const QRect r = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    Settings().WriteInt(ui, QStringLiteral("left"), r.left());
    Settings().WriteInt(ui, QStringLiteral("top"), r.top());
    Settings().WriteInt(ui, QStringLiteral("right"), r.right() + 1);
    Settings().WriteInt(ui, QStringLiteral("bottom"), r.bottom() + 1);
    Settings().WriteInt(ui, QStringLiteral("showCmd"), isMaximized() ? 3 : 1);
}


int CMainFrame::GroupSize(int g) const
{
    if (groups[g]->isHidden())
        return lastGroupSize[g];
    const Qt::DockWidgetArea area = dockWidgetArea(groups[g]);
    const bool horizontal = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    return horizontal ? groups[g]->width() : groups[g]->height();
}

void CMainFrame::RememberGroupSize(int g)
{
    // Only a docked, visible group has a size worth keeping; a hidden one
    // collapses.
    if (groups[g] && groups[g]->isVisible() && !groups[g]->isFloating()) {
        const int size = GroupSize(g);
        if (size >= 28)
            lastGroupSize[g] = size;
    }
}

void CMainFrame::ShowGroup(int g)
{
    groups[g]->show();
    if (lastGroupSize[g] > 0 && !groups[g]->isFloating()) {
        const Qt::DockWidgetArea area = dockWidgetArea(groups[g]);
        const bool horizontal = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        resizeDocks({groups[g]}, {lastGroupSize[g]}, horizontal ? Qt::Horizontal : Qt::Vertical);
    }
}
