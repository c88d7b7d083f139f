/*
 * A push button that shows a colour and opens a popup palette for choosing a new one. Clicking the
 * button runs ShowPalette, which builds a fresh frame holding "Automatic", a 40-cell grid and
 * "More...". Each of them ends in Choose, which closes the frame, stores the colour and emits
 * colorChanged. PalettePosition does the placement arithmetic on its own, so it can be checked
 * without a screen. paintEvent draws the effective colour, so "Automatic" shows the default
 * colour.
 */
#include "options/ColorButton.h"

#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/AppSettings.h"
#include "config/StringTable.h"

namespace {
constexpr int kFirstColorName = 2220;
// Packs red into the low byte, then green, then blue. For example, Rgb(165, 42, 0) is 165 | 42 <<
// 8 = 0x002AA5, which matches the 0x00BBGGRR layout the settings hold.
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

const PaletteColor kColors[kPaletteColorCount] = {
    {"Black", Rgb(0, 0, 0)}, {"Brown", Rgb(165, 42, 0)}, {"Dark Olive Green", Rgb(0, 64, 64)},
    {"Dark Green", Rgb(0, 85, 0)}, {"Dark Teal", Rgb(0, 0, 94)}, {"Dark blue", Rgb(0, 0, 139)},
    {"Indigo", Rgb(75, 0, 130)}, {"Dark grey", Rgb(40, 40, 40)}, {"Dark red", Rgb(139, 0, 0)},
    {"Orange", Rgb(255, 104, 32)}, {"Dark yellow", Rgb(139, 139, 0)}, {"Green", Rgb(0, 147, 0)},
    {"Teal", Rgb(56, 142, 142)}, {"Blue", Rgb(0, 0, 255)}, {"Blue-grey", Rgb(123, 123, 192)},
    {"Grey - 40", Rgb(102, 102, 102)}, {"Red", Rgb(255, 0, 0)}, {"Light orange", Rgb(255, 173, 91)},
    {"Lime", Rgb(50, 205, 50)}, {"Sea green", Rgb(60, 179, 113)}, {"Aqua", Rgb(127, 255, 212)},
    {"Light blue", Rgb(125, 158, 192)}, {"Violet", Rgb(128, 0, 128)}, {"Grey - 50", Rgb(127, 127, 127)},
    {"Pink", Rgb(255, 192, 203)}, {"Gold", Rgb(255, 215, 0)}, {"Yellow", Rgb(255, 255, 0)},
    {"Bright green", Rgb(0, 255, 0)}, {"Turquoise", Rgb(64, 224, 208)}, {"Skyblue", Rgb(192, 255, 255)},
    {"Plum", Rgb(72, 0, 72)}, {"Light grey", Rgb(192, 192, 192)}, {"Rose", Rgb(255, 228, 225)},
    {"Tan", Rgb(210, 180, 140)}, {"Light yellow", Rgb(255, 255, 224)}, {"Pale green ", Rgb(152, 251, 152)},
    {"Pale turquoise", Rgb(175, 238, 238)}, {"Pale blue", Rgb(104, 131, 139)}, {"Lavender", Rgb(230, 230, 250)},
    {"White", Rgb(255, 255, 255)},
};
} // namespace

const PaletteColor* PaletteColors()
{
    return kColors;
}

CColorButton::CColorButton(QWidget* parent) : QPushButton(parent)
{
    setMinimumWidth(64);
    connect(this, &QPushButton::clicked, this, &CColorButton::ShowPalette);
}

void CColorButton::SetColor(uint32_t ref)
{
    color = ref;
    update();
}

void CColorButton::Choose(uint32_t ref)
{
    // paletteFrame is a QPointer, so it is null once the frame has been deleted; a pick that
    // arrives after that only stores and announces the colour.
    if (paletteFrame)
        paletteFrame->close();
    SetColor(ref);
    emit colorChanged(ref);
}

// QRect::right() and bottom() are inclusive, so right() + 1 is the first pixel past the edge.
// Example: a button with left 900 and bottom 700, a 300x200 palette and a 1024x768 screen. The x
// value 900 + 300 overflows 1024, so x becomes 724. The y value 701 + 200 overflows 768, so the
// palette opens above the button at top - 200. The left clamp comes after the right one, so a
// palette wider than the screen stays on its left edge.
QPoint CColorButton::PalettePosition(const QRect& button, const QSize& size, const QRect& screen)
{
    QPoint pos(button.left(), button.bottom() + 1);
    if (pos.x() + size.width() > screen.right() + 1)
        pos.setX(screen.right() + 1 - size.width());
    if (pos.x() < screen.left())
        pos.setX(screen.left());
    if (pos.y() + size.height() > screen.bottom() + 1)
        pos.setY(button.top() - size.height());
    return pos;
}

void CColorButton::ShowPalette()
{
    // Any earlier palette is removed first, so only one palette exists per button; deleting a null
    // QPointer does nothing.
    delete paletteFrame;
    paletteFrame = new QFrame(this, Qt::Popup);
    paletteFrame->setObjectName(QStringLiteral("colorPalette"));
    // A Qt::Popup closes when the user clicks outside it, and with this attribute the close also
    // deletes it, which resets paletteFrame.
    paletteFrame->setAttribute(Qt::WA_DeleteOnClose);
    paletteFrame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(paletteFrame);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* automatic = new QToolButton(paletteFrame);
    automatic->setText(TranslatedUiString(2212, "Automatic"));
    automatic->setObjectName(QStringLiteral("automatic"));
    automatic->setAccessibleName(automatic->text());
    automatic->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // kAutomatic is stored as the colour itself; EffectiveColor turns it into the default.
    connect(automatic, &QToolButton::clicked, this, [this] { Choose(kAutomatic); });
    layout->addWidget(automatic);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (int i = 0; i < kPaletteColorCount; ++i) {
        auto* cell = new QToolButton(paletteFrame);
        // Colour names: string ids 2220-2259, in palette order.
        const QString name = TranslatedUiString(kFirstColorName + i, kColors[i].name);
        cell->setObjectName(QStringLiteral("cell%1").arg(i));
        cell->setToolTip(name);
        cell->setAccessibleName(name);
        cell->setFixedSize(18, 18);
        const QColor c = AppSettings::ColorFromRef(kColors[i].ref);
        cell->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid gray; }").arg(c.name()));
        const uint32_t ref = kColors[i].ref;
        connect(cell, &QToolButton::clicked, this, [this, ref] { Choose(ref); });
        // The grid has eight columns filled row by row: cell 13 goes to row 1, column 5, and the
        // 40 cells make five rows.
        grid->addWidget(cell, i / 8, i % 8);
    }
    layout->addLayout(grid);
    auto* more = new QToolButton(paletteFrame);
    more->setText(TranslatedUiString(2213, "More..."));
    more->setObjectName(QStringLiteral("more"));
    more->setAccessibleName(more->text());
    more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(more, &QToolButton::clicked, this, [this] {
        // The palette is closed before the modal dialog opens. The dialog starts at the effective
        // colour, so "Automatic" starts it at the default. Cancelling returns an invalid colour,
        // and then nothing is chosen.
        paletteFrame->close();
        const QColor start = AppSettings::ColorFromRef(EffectiveColor());
        const QColor chosen = QColorDialog::getColor(start, window());
        if (chosen.isValid())
            Choose(AppSettings::RefFromColor(chosen));
    });
    layout->addWidget(more);
    // The size must be final before PalettePosition uses it.
    paletteFrame->adjustSize();
    const QRect global(mapToGlobal(QPoint(0, 0)), size());
    QScreen* screen = QGuiApplication::screenAt(global.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // screenAt returns null for a point that lies on no screen; the primary screen is the
    // fallback, and a 4096-pixel square at the button is the fallback when there is no screen at
    // all.
    const QRect area = screen ? screen->availableGeometry() : QRect(global.topLeft(), QSize(4096, 4096));
    paletteFrame->move(PalettePosition(global, paletteFrame->size(), area));
    paletteFrame->show();
}

void CColorButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter p(this);
    const QRect swatch = rect().adjusted(6, 6, -6, -6);
    p.fillRect(swatch, AppSettings::ColorFromRef(EffectiveColor()));
    // While the palette is open the swatch has a black border; once the frame is deleted the
    // pointer is null and the border is dark grey.
    p.setPen(paletteFrame ? Qt::black : Qt::darkGray);
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}
