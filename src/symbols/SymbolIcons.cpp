/*
 * Paints the symbol icons with QPainter: each one is a bold letter or sign on a coloured frame, or
 * a page outline for file names. Each is drawn on a 32-unit grid and rendered at 16 and 32 pixels.
 * SymbolImages builds the whole table once, on its first call, and keeps it. SymbolImage looks an
 * entry up by index and returns a null icon outside the table.
 */
#include "symbols/SymbolIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QColor Blend(const QColor& a, const QColor& b, double t)
{
    // Mixes each channel linearly, where t = 0 gives a and t = 1 gives b. The fills use t = 0.72,
    // so a red channel of 140 becomes about 223. Alpha is not mixed.
    return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                            a.blueF() * (1 - t) + b.blueF() * t);
}

enum class Frame { Box, Dashed, Round, Page };

QPixmap Draw(int size, const QString& glyph, const QColor& colour, Frame frame)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All drawing uses a 32 by 32 grid scaled to the pixmap, so at size 16 every coordinate, pen
    // width and font size is halved.
    p.scale(size / 32.0, size / 32.0);
    // A 26-unit square inset 3 units on each side, shared by the Box, Dashed and Round frames.
    const QRectF box(3, 3, 26, 26);
    switch (frame) {
    case Frame::Box:
        p.setPen(QPen(colour.darker(140), 2.5));
        p.setBrush(Blend(colour, Qt::white, 0.72));
        p.drawRoundedRect(box, 5, 5);
        break;
    case Frame::Dashed:
        p.setPen(QPen(colour.darker(130), 2.5, Qt::DashLine));
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 5, 5);
        break;
    case Frame::Round:
        p.setPen(QPen(colour.darker(140), 2.5));
        p.setBrush(Blend(colour, Qt::white, 0.72));
        p.drawEllipse(box);
        break;
    // Page draws a sheet with a cut top-right corner and three coloured lines at y 13, 18 and 23,
    // then returns without drawing the glyph.
    case Frame::Page: {
        QPainterPath page;
        page.moveTo(7, 3);
        page.lineTo(19, 3);
        page.lineTo(25, 9);
        page.lineTo(25, 29);
        page.lineTo(7, 29);
        page.closeSubpath();
        p.setPen(QPen(QColor(90, 90, 90), 2));
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.setPen(QPen(colour, 2));
        for (int y = 13; y <= 24; y += 5)
            p.drawLine(QPointF(11, y), QPointF(21, y));
        return pm;
    }
    }
    QFont f = QApplication::font();
    f.setBold(true);
    // Two-character glyphs such as "{}" get a smaller font so that they fit inside the frame.
    f.setPixelSize(glyph.size() > 1 ? 15 : 19);
    p.setFont(f);
    p.setPen(colour.darker(160));
    // The text is centred in a 32 by 31 rect, so it sits half a unit above the grid's centre.
    p.drawText(QRectF(0, 0, 32, 31), Qt::AlignCenter, glyph);
    return pm;
}

QIcon Make(const QString& glyph, const QColor& colour, Frame frame)
{
    QIcon icon;
    // Both sizes are added so QIcon can choose the closer one instead of scaling a single pixmap.
    icon.addPixmap(Draw(16, glyph, colour, frame));
    icon.addPixmap(Draw(32, glyph, colour, frame));
    return icon;
}

} // namespace

const QVector<QIcon>& SymbolImages()
{
    // A function-local static is built on the first call and kept for the program's life. Draw
    // uses QPixmap and QApplication::font, so that first call must come after the application
    // object exists.
    static const QVector<QIcon> images = [] {
        const QColor purple(140, 70, 170), orange(215, 120, 20), teal(20, 140, 140), blue(40, 100, 190),
            green(60, 150, 60), brown(150, 100, 50), grey(120, 120, 120), red(190, 60, 60), olive(130, 130, 30);
        QVector<QIcon> v;
        // Indices are positions in this list; the numbers in the trailing comments are the image
        // values that TagKind entries pass to SymbolImage.
        v << Make(QString(), blue, Frame::Page)                    // 0 file name
          << Make(QStringLiteral("?"), grey, Frame::Box)           // 1 unknown
          << Make(QStringLiteral("f"), purple, Frame::Box)         // 2 function, method, procedure
          << Make(QStringLiteral("e"), olive, Frame::Round)        // 3 enumerator
          << Make(QStringLiteral("C"), orange, Frame::Box)         // 4 class, interface
          << Make(QStringLiteral("#"), red, Frame::Box)            // 5 macro
          << Make(QStringLiteral("E"), olive, Frame::Box)          // 6 enum, module, package
          << Make(QStringLiteral("m"), blue, Frame::Round)         // 7 member
          << Make(QStringLiteral("f"), purple, Frame::Dashed)      // 8 prototype
          << Make(QStringLiteral("S"), teal, Frame::Box)           // 9 structure, union, record
          << Make(QStringLiteral("M"), green, Frame::Box)          // 10 mixin, singleton, task
          << Make(QStringLiteral("v"), blue, Frame::Box)           // 11 variable, field, property
          << Make(QStringLiteral("~"), brown, Frame::Box)          // 12 net
          << Make(QStringLiteral("P"), brown, Frame::Round)        // 13 port
          << Make(QStringLiteral("R"), brown, Frame::Box)          // 14 register
          << Make(QStringLiteral("K"), red, Frame::Round)          // 15 constant, label
          << Make(QStringLiteral("T"), teal, Frame::Round)         // 16 typedef
          << Make(QStringLiteral("{}"), grey, Frame::Box);         // 17 namespace
        return v;
    }();
    return images;
}

QIcon SymbolImage(int index)
{
    const QVector<QIcon>& images = SymbolImages();
    // Any index outside the table, negative or too large, gives a null QIcon.
    return index >= 0 && index < images.size() ? images[index] : QIcon();
}
