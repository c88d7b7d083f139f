/*
 * Decides whether a style's background counts as dark by its weighted lightness, and picks the
 * default text colour from that. The string overload parses the style first.
 */
#include "editor/ColourScheme.h"

#include "config/LanguageConfig.h"
#include "config/StyleSpec.h"

namespace colourscheme {

namespace {

int Luma(uint32_t colour)
{
    // Red (the low byte) weighs 299, green 587 and blue 114, out of 1000, so white 0xFFFFFF gives
    // 255 and 0x1E1E1E gives 30, which is dark.
    return (int(colour & 0xFF) * 299 + int((colour >> 8) & 0xFF) * 587 + int((colour >> 16) & 0xFF) * 114) / 1000;
}

} // namespace

bool IsDark(const StyleSpec& style)
{
    return style.hasBack && Luma(style.back) < 128;
}

bool IsDark(const std::string& style)
{
    return IsDark(ParseStyle(style));
}

uint32_t TextColour(const StyleSpec& style)
{
    if (style.hasFore)
        return style.fore;
    if (!IsDark(style))
        return 0x000000;
    uint32_t colour = 0xD4D4D4;
    if (g_languageConfig)
        ParseColour(g_languageConfig->darkProps.Lookup("default.fore"), colour);
    return colour;
}

} // namespace colourscheme
