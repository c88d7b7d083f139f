// Window layout persistence of the main frame: the two pane groups (side,
// size, active pane) and the window's normal rectangle and show state, kept
// in the "UISTATE" section of the settings file.
#include "app/MainFrame.h"

#include "config/AppSettings.h"
#include "config/SettingKeys.h"

#include <QDockWidget>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace {

// The layout keys of one pane group.
struct GroupKeys {
    const setting::IntSetting& size;
    const setting::IntSetting& state;
    const setting::IntSetting& active;
};
const GroupKeys kGroupKeys[2] = {
    {setting::MainTabSize, setting::MainTabState, setting::MainTabActive},
    {setting::FindTabSize, setting::FindTabState, setting::FindTabActive},
};
constexpr int kHiddenState = 5;

} // namespace

void CMainFrame::RestoreLayout()
{
    // Every value is read through its declaration: a hand-edited file with a
    // size, side or position out of range gets the declared default.
    const AppSettings& s = Settings();
    for (int g = 0; g < 2; ++g) {
        int size = s.Get(kGroupKeys[g].size);
        const setting::IntSetting& sizeKey = kGroupKeys[g].size;
        const bool sizeStored =
            s.ReadInt(QString::fromLatin1(sizeKey.section), QString::fromLatin1(sizeKey.key), -1) >= 0;
        if (g == 0 && !sizeStored) {
            // First run: wide enough for the whole tab labels and for every
            // pane's controls (the File pane's toolbar without an overflow),
            // in whatever language the texts are.
            size = std::max(size, groupTabs[g]->tabBar()->sizeHint().width() + 8);
            for (int i = 0; i < groupTabs[g]->count(); ++i)
                if (QWidget* pane = groupTabs[g]->widget(i))
                    size = std::max(size, std::min(pane->sizeHint().width(), 420) + 8);
        }
        const int state = s.Get(kGroupKeys[g].state);
        groupTabs[g]->setCurrentIndex(s.Get(kGroupKeys[g].active));
        if (state == 4) {
            groups[g]->show();   // no side stored: shown where it is
            continue;
        }
        // A hidden group is docked at its usual side: the main group at the
        // left, the find group at the bottom.
        const int side = state == kHiddenState ? (g == 0 ? 0 : 3) : state;
        const Qt::DockWidgetArea areas[4] = {Qt::LeftDockWidgetArea, Qt::TopDockWidgetArea,
                                             Qt::RightDockWidgetArea, Qt::BottomDockWidgetArea};
        addDockWidget(areas[side], groups[g]);
        lastGroupSize[g] = size;
        const bool horizontal = side == 0 || side == 2;
        resizeDocks({groups[g]}, {size}, horizontal ? Qt::Horizontal : Qt::Vertical);
        groups[g]->setVisible(state != kHiddenState);
    }
    const QRect stored(QPoint(s.Get(setting::WindowLeft), s.Get(setting::WindowTop)),
                       QPoint(s.Get(setting::WindowRight) - 1, s.Get(setting::WindowBottom) - 1));
    // A rectangle with no area (nothing stored, or right left of left) is
    // not a placement.
    if (stored.width() > 0 && stored.height() > 0)
        setGeometry(stored);
    if (s.Get(setting::WindowShowCmd) == 3)
        showMaximized();
    else
        show();
    raise();
    activateWindow();
}

void CMainFrame::SaveLayout()
{
    AppSettings& s = Settings();
    SettingsBatch batch(s);
    for (int g = 0; g < 2; ++g) {
        const Qt::DockWidgetArea area = dockWidgetArea(groups[g]);
        const int side = area == Qt::LeftDockWidgetArea ? 0 : area == Qt::TopDockWidgetArea ? 1
                       : area == Qt::RightDockWidgetArea ? 2 : 3;
        s.Set(kGroupKeys[g].size, GroupSize(g));
        s.Set(kGroupKeys[g].state, groups[g]->isHidden() ? kHiddenState : side);
        s.Set(kGroupKeys[g].active, groupTabs[g]->currentIndex());
    }
    const QRect r = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    s.Set(setting::WindowLeft, r.left());
    s.Set(setting::WindowTop, r.top());
    s.Set(setting::WindowRight, r.right() + 1);
    s.Set(setting::WindowBottom, r.bottom() + 1);
    s.Set(setting::WindowShowCmd, isMaximized() ? 3 : 1);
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
