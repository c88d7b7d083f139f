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
#include <algorithm>

void CMainFrame::ToggleHideTitle()
{
    // Changing the frameless flag re-creates the native window and leaves it hidden, so one of the
    // show calls below must follow; a hidden title always goes with a maximised window.
    titleHidden = !titleHidden;
    setWindowFlag(Qt::FramelessWindowHint, titleHidden);
    if (titleHidden)
        showMaximized();
    else
        showNormal();
    // Brings the re-created window back in front and gives it focus, since it comes back as a new
    // native window.
    raise();
    activateWindow();
}

void CMainFrame::ToggleFullScreen()
{
    // Full screen gives the whole screen to the document area and its tab
    // strip; the bars and pane groups come back as they were.
    QWidget* bars[5] = {menuBar(), toolBar, statusBar(), groups[0], groups[1]};
    // The window's geometry, maximised state and the bars' visibility are saved only on entering,
    // and leaving restores exactly that saved state.
    fullScreen = !fullScreen;
    if (fullScreen) {
        fullScreenRestore = geometry();
        fullScreenWasMaximised = isMaximized();
        for (int i = 0; i < 5; ++i) {
            // A bar the user had already hidden is recorded as hidden, so leaving full screen does
            // not bring it back.
            fullScreenBarVisible[i] = !bars[i]->isHidden();
            bars[i]->hide();
        }
        showFullScreen();
    } else {
        for (int i = 0; i < 5; ++i)
            if (fullScreenBarVisible[i])
                bars[i]->show();
        // A window that was maximised goes back to maximised, and its saved rectangle is not used.
        if (fullScreenWasMaximised) {
            showMaximized();
        } else {
            showNormal();
            // The saved rectangle is applied only after showNormal(), once the window has left
            // full screen.
            if (fullScreenRestore.isValid())
                setGeometry(fullScreenRestore);
        }
        // Cleared so that a later exit cannot reuse a rectangle from an earlier full-screen
        // session.
        fullScreenRestore = QRect();
    }
}

void CMainFrame::SetTrayIcon(bool on)
{
    // Each call first removes any existing icon, so turning the icon on again builds a fresh one,
    // and turning it off leaves none.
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
            // The function-level static flag means this note appears only once per run, however
            // often the setting is applied.
            SetStatusText(TranslatedUiString(2267, "This desktop has no notification area: minimising keeps the "
                                                    "window in the task bar."));
        }
        return;
    }
    // Without a window icon, the first tab-state icon stands in so the tray entry is never blank.
    trayIcon = new QSystemTrayIcon(windowIcon().isNull() ? tabIcons[0] : windowIcon(), this);
    trayIcon->setToolTip(LoadUiString(str::AppTitle));
    // The menu is built once and owned by the frame; rebuilt icons reuse it.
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
        // The Help menu's Check Update: the updater in normal mode, and a
        // note in the status bar when it cannot start.
        connect(check, &QAction::triggered, this, [this] { OnCommand(cmd::HelpCheckUpdate); });
        trayMenu->addSeparator();
        QAction* exit = trayMenu->addAction(TranslatedUiString(2266, "E&xit"));
        connect(exit, &QAction::triggered, this, [this] { OnCommand(cmd::FileExit); });
    }
    trayIcon->setContextMenu(trayMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single click toggles the window: a visible, unminimised window is hidden, and any
        // other state is restored.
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
    // Hiding happens only when the window is minimised, a tray icon exists and the setting asks
    // for it; otherwise the taskbar entry is the only way back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayIcon &&
        Settings().Mask(mask::MinimiseToTray))
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    // Each time the window becomes active again, the active document runs CheckFile on the next
    // turn of the event loop.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMinimized()) {
        if (CChildFrame* child = ActiveChild())
            QMetaObject::invokeMethod(child, &CChildFrame::CheckFile, Qt::QueuedConnection);
    }
    QMainWindow::changeEvent(event);
}

namespace {

// The colour scheme a preset's background makes, in a word, so presets of
// one face and size are told apart in the drop-down: "Light" for none or a
// near-white one, "Dark" for a dark one, else the background's hue.
QString FontSchemeName(const StyleSpec& spec)
{
    if (!spec.hasBack)
        return TranslatedUiString(2530, "Light");
    // The colour is stored with red in the low byte; for example, r=204, g=232, b=207 gives luma
    // 220, saturation 30 and hue 126, which is named Green.
    const int r = int(spec.back & 0xFF), g = int((spec.back >> 8) & 0xFF), b = int((spec.back >> 16) & 0xFF);
    // These are the standard BT.601 luma weights, scaled by 1000 so the sum stays in integers.
    const int luma = (r * 299 + g * 587 + b * 114) / 1000;
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    if (luma < 128)
        return TranslatedUiString(2531, "Dark");
    // Saturation as HSV's, 0 to 255: below 20 the background is grey.
    if (high == 0 || (high - low) * 255 / high < 20)
        return luma >= 240 ? TranslatedUiString(2530, "Light") : TranslatedUiString(2532, "Grey");
    int hue;
    if (high == r)
        hue = 60 * (g - b) / (high - low);
    else if (high == g)
        hue = 120 + 60 * (b - r) / (high - low);
    else
        hue = 240 + 60 * (r - g) / (high - low);
    // The red branch gives a negative hue when blue exceeds green; adding 360 before the modulo
    // wraps it into 0 to 359.
    hue = (hue + 360) % 360;
    if (hue < 20 || hue >= 330)
        return TranslatedUiString(2533, "Red");
    if (hue < 45)
        return TranslatedUiString(2534, "Orange");
    if (hue < 70)
        return TranslatedUiString(2535, "Yellow");
    if (hue < 165)
        return TranslatedUiString(2536, "Green");
    if (hue < 195)
        return TranslatedUiString(2537, "Cyan");
    if (hue < 260)
        return TranslatedUiString(2538, "Blue");
    return TranslatedUiString(2539, "Purple");
}

} // namespace

QList<QPair<int, QString>> CMainFrame::FontPresetItems() const
{
    QList<QPair<int, QString>> items;
    // Entries FONT/1 to FONT/10 are read in order, and the list stops at the first empty or
    // unusable entry, so later entries are not listed.
    for (int n = 1; n <= 10; ++n) {
        const QString value = Settings().ReadString(QStringLiteral("FONT"), QString::number(n));
        if (value.isEmpty())
            break;
        StyleSpec spec;
        if (!ParseStyle(value.toStdString(), spec) || !spec.hasFont || spec.font.empty())
            break;
        // 1 to 9 and 10 ("1&0") are the items' keys; an "&" in a font's name
        // is shown as it is.
        const QString number = n < 10 ? QStringLiteral("&%1").arg(n) : QStringLiteral("1&0");
        QString font = QString::fromStdString(spec.font);
        // A doubled ampersand displays as a literal "&" instead of marking an accelerator key.
        font.replace(QLatin1Char('&'), QLatin1String("&&"));
        QString text = QStringLiteral("%1 %2 \u2014 %3").arg(number, FontSchemeName(spec), font);
        if (spec.hasSize && spec.size)
            text += QStringLiteral(", %1").arg(spec.size);
        items.append({n, text});
    }
    return items;
}

void CMainFrame::ApplyFontPreset(int preset)
{
    QString value = Settings().ReadString(QStringLiteral("FONT"), QString::number(preset));
    // A missing entry falls back to a built-in style, while an entry that fails to parse or names
    // no font keeps the system fixed font.
    if (value.isEmpty())
        value = QStringLiteral("font:fixedsys,back:#CCE8CF");
    StyleSpec spec;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (ParseStyle(value.toStdString(), spec) && spec.hasFont && !spec.font.empty()) {
        // A missing or non-positive size becomes 10 points, and a larger one is capped at the
        // preset maximum.
        const int points = spec.hasSize && spec.size > 0 ? qMin(spec.size, setting::kFontPresetSizeMax) : 10;
        font = QFont(QString::fromStdString(PlatformFontFace(spec.font)).left(31), points,
                     spec.hasBold && spec.bold ? QFont::Bold : QFont::Normal, spec.hasItalic && spec.italic);
        font.setStyleHint(QFont::TypeWriter);
    }
    presetFont = font;
    // Setting both metrics to -1 makes MeasurePresetFont measure the new font the next time it is
    // called.
    presetCharWidth = presetLineHeight = -1;
}

void CMainFrame::MeasurePresetFont() const
{
    // Measures lazily and only once per applied preset; a negative width marks the cache as stale.
    if (presetCharWidth >= 0)
        return;
    const QFontMetrics fm(presetFont);
    presetCharWidth = fm.averageCharWidth();
    presetLineHeight = fm.height() + fm.leading();
}

void CMainFrame::SelectFontPreset(int preset)
{
    // Numbers outside 1 to 10 are ignored, leaving the current preset and the stored setting
    // unchanged.
    if (preset < 1 || preset > 10)
        return;
    fontPreset = preset;
    ApplyFontPreset(preset);
    Settings().Set(setting::FontCurSel, preset);
    // The preset is applied and stored before any document is restyled, and the signal goes out
    // last, so each document and listener sees the new font.
    for (CChildFrame* child : Documents())
        docio::Restyle(child->View());
    emit fontPresetChanged(presetFont);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; any other drag is refused here and never reaches
    // dropEvent.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // Drops on the file pane's group belong to that pane.
    if (PaneGroupVisible(0)) {
        // Both points are compared in global coordinates because the group may be floating outside
        // the frame.
        const QPoint global = mapToGlobal(event->position().toPoint());
        const QRect groupRect(groups[0]->mapToGlobal(QPoint(0, 0)), groups[0]->size());
        // Returning without accepting the action leaves a drop onto the visible file pane's group
        // to that pane.
        if (groupRect.contains(global))
            return;
    }
    QStringList paths;
    // Non-local URLs are skipped, so a drop made only of them opens nothing.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    OpenDroppedFiles(paths);
}
