// The frame's status bar: the help text part and the caret, size, encoding
// and overtype parts taken from the active view.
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

// Shows a five-part status bar: part 0 is the stretching help text, then the caret position, the
// document size, the encoding, and INS or OVR. BuildStatusBar must run before the other methods,
// which index parts without checking it. UpdateStatus fills parts 1 to 4 from the active child's
// view and clears every part when there is no view. FormatSizeText turns a byte count into the
// size part's text.
void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < 5; ++i) {
        parts[i] = new QLabel(bar);
        parts[i]->setObjectName(QStringLiteral("statusPart%1").arg(i));
    }
    const QFontMetrics fm(bar->font());
    const int pad = 8;
    // The caret part is at least 180 pixels and grows with its text (the hex
    // view's offsets of large files do not fit 180).
    parts[1]->setMinimumWidth(180);
    // The fixed widths are measured from sample texts in the bar's font, plus padding, so the
    // parts do not jump as their values change.
    parts[2]->setFixedWidth(fm.horizontalAdvance(QStringLiteral("9'999'999 Bytes")) + pad);
    parts[3]->setFixedWidth(fm.horizontalAdvance(QStringLiteral("Unicode BE BOM")) + pad);
    // Wide enough for the longer of the two translated mode words, with 10 pixels more than the
    // other parts get.
    parts[4]->setFixedWidth(std::max(fm.horizontalAdvance(TranslatedUiString(2263, "OVR")),
                                      fm.horizontalAdvance(TranslatedUiString(2262, "INS"))) + 10 + pad);
    parts[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(parts[0], 1);
    for (int i = 1; i < 5; ++i)
        bar->addPermanentWidget(parts[i]);
}

QString CMainFrame::FormatSizeText(qint64 size, const QLocale& locale)
{
    // A negative size, meaning none is known, shows nothing.
    if (size < 0)
        return QString();
    if (size < 1024) {
        QString digits = QString::number(size);
        QString sep = locale.groupSeparator();
        if (sep.isEmpty())
            sep = QStringLiteral("'");
        // A value under 1024 has at most four digits, so it gets at most one separator: 1023
        // becomes "1'023" when the locale gives none.
        for (int i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, sep);
        return FormatUi(TranslatedUiString(2260, "%s Bytes"), {digits});
    }
    static const char* const units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(size);
    int unit = -1;
    // The value is divided down at most to GB: 1536 gives 1.5 in KB, and anything past 1024 GB
    // stays in GB, for example 5120.00 GB.
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    // "%.2f" first, so the rounding is that of the two-decimal text.
    const double rounded = QString::asprintf("%.2f", value).toDouble();
    // The locale supplies the decimal mark: 1536 bytes reads "1.50 KB", or "1,50 KB" where a comma
    // is the mark.
    return locale.toString(rounded, 'f', 2) + ' ' + QString::fromLatin1(units[unit]);
}

void CMainFrame::SetStatusText(const QString& text)
{
    parts[0]->setText(text);
}

QString CMainFrame::StatusText(int part) const
{
    // A part index outside 0 to 4 gives an empty string.
    return part >= 0 && part < 5 ? parts[part]->text() : QString();
}

void CMainFrame::UpdateStatus()
{
    CChildFrame* child = ActiveChild();
    CDocView* view = child ? child->View() : nullptr;
    if (!view) {
        for (int i = 0; i < 5; ++i)
            parts[i]->clear();
        return;
    }
    // The text is set only when it changes, since UpdateStatus runs often and setText would redraw
    // the label each time.
    auto set = [](QLabel* label, const QString& text) {
        if (label->text() != text)
            label->setText(text);
    };
    set(parts[1], view->PositionText());
    set(parts[2], FormatSizeText(docio::DocumentSize(view), QLocale::system()));
    set(parts[3], docio::EncodingName(view));
    set(parts[4], docio::IsOvertype(view) ? TranslatedUiString(2263, "OVR") : TranslatedUiString(2262, "INS"));
}
