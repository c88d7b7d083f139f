/*
 * Supplies the command, application and tab icons the frame shows. CommandIcon first tries the
 * theme icon named at registration, then the style picture listed for the command in kIcons, then
 * a picture drawn in code. It returns an empty icon when none of these applies. Drawn pictures are
 * 32-pixel pixmaps on a transparent background: bold glyphs, either plain or in a tinted rounded
 * box, or line drawings. Tab state icons are page outlines with an optional dot or padlock.
 */
#include "app/FrameIcons.h"

#include "config/CommandIds.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace icons {

namespace {

// Mixes the two colours channel by channel: t = 0 gives a and t = 1 gives b. Alpha is not mixed,
// so the result is opaque. The box fill uses t = 0.75, keeping a quarter of the colour over white.
QColor Blend(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                            a.blueF() * (1 - t) + b.blueF() * t);
}

// Small icons drawn in code for commands the icon theme has no picture for.
QIcon GlyphIcon(const QString& glyph, const QColor& colour, bool boxed)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = QApplication::font();
    f.setBold(true);
    // The boxed glyph is smaller so it fits inside the box, which is drawn from 2 to 30 pixels. An
    // unboxed glyph uses nearly the whole 32 pixels.
    f.setPixelSize(boxed ? 20 : 24);
    p.setFont(f);
    if (boxed) {
        // The outline and the glyph use darker shades of the colour, while the fill is a pale
        // blend of it, so the letter stays readable on the fill.
        p.setPen(QPen(colour.darker(140), 2));
        p.setBrush(Blend(colour, Qt::white, 0.75));
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
        p.setPen(colour.darker(150));
    } else {
        p.setPen(colour);
    }
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// Pictures whose glyphs the usual interface fonts lack are drawn as lines:
// a glyph missing from the font sends the text engine through every
// fallback font on the system (a few milliseconds at start-up, and a
// different picture on each machine).
QIcon CopyIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
    // The second square, offset by 8 pixels, is painted after the first with a white fill. It
    // therefore covers the first square's corner, like a sheet laid on top.
    p.drawRoundedRect(QRectF(12, 12, 16, 16), 2, 2);
    return QIcon(pm);
}

QIcon FullScreenIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The brackets span 5 to 27 pixels with arms 7 pixels long. Each triple runs arm end, corner,
    // arm end, and square caps with mitre joins keep the corners sharp.
    const qreal lo = 5, hi = 27, arm = 7;
    const QPointF corners[4][3] = {
        {{lo, lo + arm}, {lo, lo}, {lo + arm, lo}},
        {{hi - arm, lo}, {hi, lo}, {hi, lo + arm}},
        {{hi, hi - arm}, {hi, hi}, {hi - arm, hi}},
        {{lo + arm, hi}, {lo, hi}, {lo, hi - arm}},
    };
    for (const auto& c : corners)
        p.drawPolyline(c, 3);
    return QIcon(pm);
}

QIcon PageIcon(const QColor& fill, const QColor& mark, bool lock)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    // The outline cuts the top right corner: the top edge stops at x 19, and a diagonal meets the
    // right edge at y 9, giving a folded-corner page.
    page.moveTo(7, 3);
    page.lineTo(19, 3);
    page.lineTo(25, 9);
    page.lineTo(25, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(fill);
    p.drawPath(page);
    // An invalid mark colour, such as a default QColor, leaves a plain page.
    if (mark.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        if (lock) {
            p.drawRoundedRect(QRectF(11, 16, 10, 9), 2, 2);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(mark, 2));
            // The shackle is the upper half of an ellipse. Qt measures arc angles in sixteenths of
            // a degree, so 180 * 16 sweeps 180 degrees starting from the right.
            p.drawArc(QRectF(12.5, 10, 7, 10), 0, 180 * 16);
        } else {
            p.drawEllipse(QPointF(16, 19), 5, 5);
        }
    }
    return QIcon(pm);
}

// The style's picture for a toolbar button. The style's icon decodes every
// size it has (up to 128 pixels) when it is made, several milliseconds per
// button at start-up; on a screen of one device pixel per pixel the 16-pixel
// picture is all a 16-pixel button shows, so that one alone is read.
QIcon StylePicture(const QStyle* style, QStyle::StandardPixmap which)
{
    // On high-density screens the full icon is kept, so the larger sizes are available.
    if (qApp->devicePixelRatio() > 1.0)
        return style->standardIcon(which);
    return QIcon(style->standardPixmap(which));
}

QIcon SaveAllIcon()
{
    QIcon one = QIcon::fromTheme(QStringLiteral("document-save"));
    if (one.isNull())
        return GlyphIcon(QStringLiteral("S"), QColor(40, 90, 170), true);
    // Two 22-pixel copies offset by 10 pixels fill the 32-pixel square exactly, one from 0 to 22
    // and the other from 10 to 32.
    QPixmap a = one.pixmap(22, 22);
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.drawPixmap(0, 0, a);
    p.drawPixmap(10, 10, a);
    return QIcon(pm);
}

// Without an icon theme: the style's picture for some commands, a drawn
// glyph (below) for the rest.
struct IconDef { int id; QStyle::StandardPixmap fallback; };
// SP_CustomBase marks a command with no style picture, so the lookup passes over it and the drawn
// picture in CommandIcon's switch is used instead.
const IconDef kIcons[] = {
    {cmd::FileNew, QStyle::SP_FileIcon},
    {cmd::FileOpen, QStyle::SP_DialogOpenButton},
    {cmd::FileSave, QStyle::SP_DialogSaveButton},
    {cmd::EditUndo, QStyle::SP_ArrowBack},
    {cmd::EditRedo, QStyle::SP_ArrowForward},
    {cmd::EditCut, QStyle::SP_CustomBase},
    {cmd::EditCopy, QStyle::SP_CustomBase},
    {cmd::EditPaste, QStyle::SP_CustomBase},
    {cmd::EditDelete, QStyle::SP_DialogDiscardButton},
    {cmd::SearchFind, QStyle::SP_FileDialogContentsView},
    {cmd::SearchReplace, QStyle::SP_CustomBase},
    {cmd::SearchFindInFiles, QStyle::SP_DirIcon},
    {cmd::SetFont, QStyle::SP_CustomBase},
    {cmd::ViewZoomIn, QStyle::SP_CustomBase},
    {cmd::ViewZoomOut, QStyle::SP_CustomBase},
    {cmd::Options, QStyle::SP_CustomBase},
    {cmd::ViewFullScreen, QStyle::SP_TitleBarMaxButton},
    {cmd::HelpContents, QStyle::SP_DialogHelpButton},
};

} // namespace

QIcon CommandIcon(int id, const QString& themeName, const QStyle* style)
{
    // The command's registration names the theme icon.
    if (!themeName.isEmpty()) {
        const QIcon icon = QIcon::fromTheme(themeName);
        if (!icon.isNull())
            return icon;
    }
    // The first entry with this id and a real style picture wins.
    for (const IconDef& d : kIcons) {
        if (d.id == id && d.fallback != QStyle::SP_CustomBase)
            return StylePicture(style, d.fallback);
    }
    switch (id) {
    case cmd::FileSaveAll: return SaveAllIcon();
    case cmd::EditCut: return GlyphIcon(QStringLiteral("✂"), QColor(60, 60, 60), false);
    case cmd::EditCopy: return CopyIcon();
    case cmd::EditPaste: return GlyphIcon(QStringLiteral("P"), QColor(150, 110, 40), true);
    case cmd::SearchReplace: return GlyphIcon(QStringLiteral("R"), QColor(40, 110, 170), true);
    case cmd::SetFont: return GlyphIcon(QStringLiteral("A"), QColor(40, 40, 40), false);
    case cmd::ViewZoomIn: return GlyphIcon(QStringLiteral("+"), QColor(40, 110, 170), true);
    case cmd::ViewZoomOut: return GlyphIcon(QStringLiteral("−"), QColor(40, 110, 170), true);
    case cmd::ViewWordWrap: return GlyphIcon(QStringLiteral("↵"), QColor(40, 120, 60), true);
    case cmd::ViewLineEnds: return GlyphIcon(QStringLiteral("¶"), QColor(40, 40, 40), false);
    case cmd::PaneFile: return GlyphIcon(QStringLiteral("F"), QColor(200, 150, 30), true);
    case cmd::PaneTemplate: return GlyphIcon(QStringLiteral("T"), QColor(60, 150, 70), true);
    case cmd::PaneSymbol: return GlyphIcon(QStringLiteral("S"), QColor(120, 80, 170), true);
    case cmd::PaneCommand: return GlyphIcon(QStringLiteral(">"), QColor(60, 60, 60), true);
    case cmd::PaneFind1: return GlyphIcon(QStringLiteral("1"), QColor(40, 110, 170), true);
    case cmd::PaneFind2: return GlyphIcon(QStringLiteral("2"), QColor(40, 110, 170), true);
    case cmd::Options: return GlyphIcon(QStringLiteral("⚙"), QColor(80, 80, 80), false);
    case cmd::ViewFullScreen: return FullScreenIcon();
    case cmd::HelpContents: return GlyphIcon(QStringLiteral("?"), QColor(40, 110, 170), true);
    // Commands with no theme icon, no style picture and no drawn picture get an empty icon.
    default: return QIcon();
    }
}

QIcon AppIcon()
{
    return GlyphIcon(QStringLiteral("S"), QColor(30, 100, 170), true);
}

// State 1 gives a white page with a red dot, state 2 a grey page with a padlock, and any other
// value a plain white page.
QIcon TabStateIcon(int state)
{
    switch (state) {
    case 1: return PageIcon(Qt::white, QColor(215, 60, 40), false);
    case 2: return PageIcon(QColor(235, 235, 235), QColor(200, 140, 20), true);
    default: return PageIcon(Qt::white, QColor(), false);
    }
}

} // namespace icons
