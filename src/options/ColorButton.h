#pragma once
// The colour chooser of the option pages: a push button showing a colour;
// a click opens a palette with "Automatic" (the button's default colour),
// a grid of 40 named colours and "More..." (the colour dialog).
// Colours are 0x00BBGGRR values as the settings hold them; "Automatic" is
// held as kAutomatic, which the pages replace by the default when applying.
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <cstdint>

struct PaletteColor {
    const char* name;
    uint32_t ref;   // 0x00BBGGRR
};
// The palette's colours in grid order (8 columns, filled row by row).
const PaletteColor* PaletteColors();
constexpr int kPaletteColorCount = 40;

class CColorButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr uint32_t kAutomatic = 0xFF000000u;

    explicit CColorButton(QWidget* parent = nullptr);
    uint32_t Color() const { return color; }
    void SetColor(uint32_t ref);
    uint32_t DefaultColor() const { return defaultColor; }
    void SetDefaultColor(uint32_t ref) { defaultColor = ref; update(); }
    // The colour to store: the default for "Automatic".
    uint32_t EffectiveColor() const { return color == kAutomatic ? defaultColor : color; }

    // Opens the palette below (or above) the button, inside its screen.
    void ShowPalette();
    // The palette while it is open (tests pick cells by objectName).
    QFrame* Palette() const { return paletteFrame; }
    // Where a palette of `size` opens for a button at `button` on a screen
    // whose available area is `screen` (global coordinates).
    static QPoint PalettePosition(const QRect& button, const QSize& size, const QRect& screen);

signals:
    // The user chose a colour.
    void colorChanged(uint32_t ref);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Choose(uint32_t ref);
    uint32_t color = kAutomatic;
    uint32_t defaultColor = 0;
    // Guarded: the palette deletes itself when it closes (a pick, a click
    // outside it, "More..."), and the button must not touch it afterwards.
    QPointer<QFrame> paletteFrame;
};
