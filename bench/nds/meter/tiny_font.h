// A 5 x 5 font of the digits and the capitals the labels of the meter and
// of the bench image use.
#pragma once

#include "ds.h"

namespace meter {

constexpr int kGlyphSize = 5;
constexpr int kGlyphAdvance = kGlyphSize + 1;

// Draws `c` with its top-left corner at (x, y): every cell of the glyph,
// `ink` or `paper`, so a glyph drawn over another replaces it. A
// character without a glyph is drawn blank.
void drawGlyph(u16* screen, int x, int y, char c, u16 ink, u16 paper);

} // namespace meter
