// The window's own modes and surroundings: hidden title, full screen, the
// notification-area icon, minimising, font presets, and files dropped on
// the window.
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

void CMainFrame::ToggleHideTitle()
{
    titleHidden = !titleHidden;
    setWindowFlag(Qt::FramelessWindowHint, titleHidden);
    if (titleHidden)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void CMainFrame::ToggleFullScreen()
{
    // Full screen gives the whole screen to the document area and its tab
    // strip; the bars and pane groups come back as they were.
    QWidget* bars[5] = {menuBar(), toolBar, statusBar(), groups[0], groups[1]};
    fullScreen = !fullScreen;
    if (fullScreen) {
        fullScreenRestore = geometry();
        fullScreenWasMaximised = isMaximized();
        for (int i = 0; i < 5; ++i) {
            fullScreenBarVisible[i] = !bars[i]->isHidden();
            bars[i]->hide();
        }
        showFullScreen();
    } else {
        for (int i = 0; i < 5; ++i)
            if (fullScreenBarVisible[i])
                bars[i]->show();
        if (fullScreenWasMaximised) {
            showMaximized();
        } else {
            showNormal();
            if (fullScreenRestore.isValid())
                setGeometry(fullScreenRestore);
        }
        fullScreenRestore = QRect();
    }
}

void CMainFrame::SetTrayIcon(bool on)
{
    delete trayIcon;
    trayIcon = nullptr;
    if (!on)
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a notification area the window is minimised as usual
        // (hiding it would leave no way back); the user is told once.
        static bool told = false;
        if (!told) {
            told = true;
            SetStatusText(TranslatedUiString(2267, "This desktop has no notification area: minimising keeps the "
                                                    "window in the task bar."));
        }
        return;
    }
    trayIcon = new QSystemTrayIcon(windowIcon().isNull() ? tabIcons[0] : windowIcon(), this);
    trayIcon->setToolTip(LoadUiString(str::AppTitle));
    if (!trayMenu) {
        trayMenu = new QMenu(this);
        trayMenu->setObjectName(QStringLiteral("10"));
        QAction* restore = trayMenu->addAction(TranslatedUiString(2264, "&Restore"));
        connect(restore, &QAction::triggered, this, [this] {
            showNormal();
            raise();
            activateWindow();
        });
        QAction* check = trayMenu->addAction(TranslatedUiString(2265, "Check &Update"));
        connect(check, &QAction::triggered, this, [] { CheckForUpdate(true, false); });
        trayMenu->addSeparator();
        QAction* exit = trayMenu->addAction(TranslatedUiString(2266, "E&xit"));
        connect(exit, &QAction::triggered, this, [this] { OnCommand(cmd::FileExit); });
    }
    trayIcon->setContextMenu(trayMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            if (isVisible() && !isMinimized()) {
                hide();
            } else {
                showNormal();
                raise();
            }
        } else if (reason == QSystemTrayIcon::DoubleClick) {
            showNormal();
            raise();
            activateWindow();
        }
    });
    trayIcon->show();
}

void CMainFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayIcon &&
        Settings().Mask(mask::MinimiseToTray))
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMinimized()) {
        if (CChildFrame* child = ActiveChild())
            QMetaObject::invokeMethod(child, &CChildFrame::CheckFile, Qt::QueuedConnection);
    }
    QMainWindow::changeEvent(event);
}

QList<QPair<int, QString>> CMainFrame::FontPresetItems() const
{
    QList<QPair<int, QString>> items;
    for (int n = 1; n <= 10; ++n) {
        const QString value = Settings().ReadString(QStringLiteral("FONT"), QString::number(n));
        if (value.isEmpty())
            break;
        StyleSpec spec;
        if (!ParseStyle(value.toStdString(), spec) || !spec.hasFont || spec.font.empty())
            break;
        QString text = QStringLiteral("&%1 %2").arg(n).arg(QString::fromStdString(spec.font));
        if (spec.hasSize && spec.size)
            text += QStringLiteral(", %1").arg(spec.size);
        items.append({n, text});
    }
    return items;
}

void CMainFrame::ApplyFontPreset(int preset)
{
    QString value = Settings().ReadString(QStringLiteral("FONT"), QString::number(preset));
    if (value.isEmpty())
        value = QStringLiteral("font:fixedsys,back:#CCE8CF");
    StyleSpec spec;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (ParseStyle(value.toStdString(), spec) && spec.hasFont && !spec.font.empty()) {
        const int points = spec.hasSize && spec.size > 0 ? spec.size : 10;
        font = QFont(QString::fromStdString(PlatformFontFace(spec.font)).left(31), points,
                     spec.hasBold && spec.bold ? QFont::Bold : QFont::Normal, spec.hasItalic && spec.italic);
        font.setStyleHint(QFont::TypeWriter);
    }
    presetFont = font;
    const QFontMetrics fm(presetFont);
    presetCharWidth = fm.averageCharWidth();
    presetLineHeight = fm.height() + fm.leading();
}

void CMainFrame::SelectFontPreset(int preset)
{
    if (preset < 1 || preset > 10)
        return;
    fontPreset = preset;
    ApplyFontPreset(preset);
    Settings().Set(setting::FontCurSel, preset);
    for (CChildFrame* child : Documents())
        docio::Restyle(child->View());
    emit fontPresetChanged(presetFont);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // Drops on the file pane's group belong to that pane.
    if (PaneGroupVisible(0)) {
        const QPoint global = mapToGlobal(event->position().toPoint());
        const QRect groupRect(groups[0]->mapToGlobal(QPoint(0, 0)), groups[0]->size());
        if (groupRect.contains(global))
            return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    OpenDroppedFiles(paths);
}
