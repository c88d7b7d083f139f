#pragma once
// Which colour set a default style (a font preset) selects, and the text
// colour it gives. The text view, the hex view and the Font page's preview
// decide it the same way.
#include <cstdint>
#include <string>

struct StyleSpec;

namespace colourscheme {

// True when the style has a dark background (perceived lightness below the
// middle): the dark colour set applies.
bool IsDark(const StyleSpec& style);
bool IsDark(const std::string& style);

// The default text colour (Scintilla order, red in the low byte): the
// style's own foreground; on a dark background without one, the dark set's
// "default.fore" (light grey when it names none), since black would vanish;
// else black.
uint32_t TextColour(const StyleSpec& style);

} // namespace colourscheme
