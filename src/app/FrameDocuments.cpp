// The document area: the MDI client and the tab strip kept in step, the
// documents in tab order and the active one.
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

// Moves the tab strip within the document area's vertical layout. It is removed first so it is not
// added twice, then inserted at index 0 above the other widget or at index 1 below it, with the
// matching tab shape. Visibility and dragging come from the settings masks, and the MDI corner
// controls are reapplied last.
void CMainFrame::ApplyTabStripOptions()
{
    auto* docLayout = static_cast<QVBoxLayout*>(docArea->layout());
    const bool atBottom = Settings().Mask(mask::TabsAtBottom);
    tabBar->setShape(atBottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
    docLayout->removeWidget(tabBar);
    docLayout->insertWidget(atBottom ? 1 : 0, tabBar);
    tabBar->setVisible(!Settings().Mask(mask::TabStripHidden));
    tabBar->setMovable(!Settings().Mask(mask::NoTabDrag));
    HideMdiControls();
}

// Each tab's data holds its document as a void pointer. The list follows tab order and skips tabs
// without one.
QList<CChildFrame*> CMainFrame::Documents() const
{
    QList<CChildFrame*> list;
    for (int i = 0; i < tabBar->count(); ++i)
        if (auto* c = static_cast<CChildFrame*>(tabBar->tabData(i).value<void*>()))
            list.append(c);
    return list;
}

// Returns a tab index, or -1 when no tab holds this document.
int CMainFrame::IndexOf(const CChildFrame* child) const
{
    for (int i = 0; i < tabBar->count(); ++i)
        if (tabBar->tabData(i).value<void*>() == child)
            return i;
    return -1;
}

// Null when no tab is current, because currentIndex is then -1.
CChildFrame* CMainFrame::ActiveChild() const
{
    int index = tabBar->currentIndex();
    return index < 0 ? nullptr : static_cast<CChildFrame*>(tabBar->tabData(index).value<void*>());
}

// Handles three cases. If another tab is current, switching the tab lets the tab change drive the
// rest. If the tab is current but was never handled as active, the handler runs directly. If
// everything else agrees, only the MDI area's active window is set to match. A document not in the
// tab strip is ignored.
void CMainFrame::ActivateChild(CChildFrame* child)
{
    int index = IndexOf(child);
    if (index < 0)
        return;
    if (tabBar->currentIndex() != index)
        tabBar->setCurrentIndex(index);
    else if (child != lastActive)
        OnTabCurrentChanged(index);   // the first tab became current silently
    else if (QMdiSubWindow* sub = child->SubWindow(); sub && mdiArea->currentSubWindow() != sub)
        mdiArea->setActiveSubWindow(sub);
}

// Matches the menu bar's corner widgets by class name, since the MDI area's control widgets are
// internal Qt classes. Any class whose name starts with QMdi is caught as well.
void CMainFrame::HideMdiControls()
{
    // The client puts a maximised document's system menu and its minimise,
    // restore and close buttons into the menu bar; they show only with
    // EditorMask bit 28 (the tab strip closes documents otherwise).
    const bool show = Settings().Mask(mask::MdiButtonsInMenuBar);
    for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner})
        if (QWidget* w = menuBar()->cornerWidget(corner))
            if (w->inherits("QMdi::ControlContainer") || w->inherits("QMdi::ControllerWidget") ||
                w->inherits("QMdi::ControlLabel") || QByteArray(w->metaObject()->className()).startsWith("QMdi"))
                w->setVisible(show);
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* sub)
{
    // Queued so the corner controls are hidden after the activation has been fully processed.
    QMetaObject::invokeMethod(this, &CMainFrame::HideMdiControls, Qt::QueuedConnection);
    if (!sub)
        return;   // the frame lost activation; the document stays current
    if (auto* child = qobject_cast<CChildFrame*>(sub->widget())) {
        int index = IndexOf(child);
        // If the tab change reaches OnTabCurrentChanged, that handler only activates a window that
        // is not already current, so the two do not keep calling each other.
        if (index >= 0 && tabBar->currentIndex() != index)
            tabBar->setCurrentIndex(index);
    }
}

// Keeps the MDI area, keyboard focus, file checks, status bar, toolbar and listeners in step with
// the current tab. The host's events signal is held back while startingUp is set, but the frame's
// own signal always fires.
void CMainFrame::OnTabCurrentChanged(int index)
{
    CChildFrame* child = index < 0 ? nullptr : static_cast<CChildFrame*>(tabBar->tabData(index).value<void*>());
    if (child) {
        QMdiSubWindow* sub = child->SubWindow();
        if (sub && mdiArea->currentSubWindow() != sub)
            mdiArea->setActiveSubWindow(sub);
        child->setFocus();
    }
    // File checks are queued for both the old and the new document only on a real change, and
    // lastActive moves to the new document then.
    if (child != lastActive) {
        // Both the window that loses activation and the one that gains it
        // look for changes made by other programs.
        if (lastActive)
            QMetaObject::invokeMethod(lastActive.data(), &CChildFrame::CheckFile, Qt::QueuedConnection);
        if (child)
            QMetaObject::invokeMethod(child, &CChildFrame::CheckFile, Qt::QueuedConnection);
        lastActive = child;
    }
    UpdateStatus();
    UpdateToolbar();
    emit activeDocumentChanged(child);
    if (!startingUp)
        emit events->activeDocumentChanged(child);
}

void CMainFrame::OnTabChanged(CChildFrame* child)
{
    int index = IndexOf(child);
    if (index < 0)
        return;
    tabBar->setTabText(index, child->TabName());
    // Untitled documents show their tab name as the tooltip; all others show their full path.
    tabBar->setTabToolTip(index, child->IsUntitled() ? child->TabName() : child->FilePath());
    int state = child->TabState();
    // States outside 0..2 fall back to the first icon, so state 5 shows tabIcons[0].
    tabBar->setTabIcon(index, tabIcons[state >= 0 && state < 3 ? state : 0]);
    if (QMdiSubWindow* sub = child->SubWindow())
        sub->setWindowTitle(child->DisplayName());
}
