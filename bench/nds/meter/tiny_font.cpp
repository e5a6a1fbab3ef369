/*
 * Turns a character into a 5 x 5 block of pixels: a linear search of a constant table gives the
 * glyph's five row masks, and the drawing loop paints each bit as ink or paper through drawPixel.
 * No state is kept between calls.
 */
#include "tiny_font.h"

#include "prep.h"

namespace meter {
namespace {

struct Glyph {
    char c;
    u8 rows[kGlyphSize]; // bit 4 is the leftmost cell
};

// The match is exact, so lower-case letters must be folded to capitals before they get here, as
// the bench image's drawText does.
constexpr Glyph kGlyphs[] = {
    {'0', {0b01110, 0b10011, 0b10101, 0b11001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b11110, 0b00001, 0b01110, 0b10000, 0b11111}},
    {'3', {0b11110, 0b00001, 0b00110, 0b00001, 0b11110}},
    {'4', {0b10010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b11110}},
    {'6', {0b01110, 0b10000, 0b11110, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b00100}},
    {'8', {0b01110, 0b10001, 0b01110, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b01111, 0b00001, 0b01110}},
    {'A', {0b01110, 0b10001, 0b11111, 0b10001, 0b10001}},
    {'B', {0b11110, 0b10001, 0b11110, 0b10001, 0b11110}},
    {'C', {0b01111, 0b10000, 0b10000, 0b10000, 0b01111}},
    {'D', {0b11110, 0b10001, 0b10001, 0b10001, 0b11110}},
    {'E', {0b11111, 0b10000, 0b11110, 0b10000, 0b11111}},
    {'F', {0b11111, 0b10000, 0b11110, 0b10000, 0b10000}},
    {'H', {0b10001, 0b10001, 0b11111, 0b10001, 0b10001}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'K', {0b10010, 0b10100, 0b11000, 0b10100, 0b10010}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10001, 0b10001}},
    {'N', {0b10001, 0b11001, 0b10101, 0b10011, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'P', {0b11110, 0b10001, 0b11110, 0b10000, 0b10000}},
    {'R', {0b11110, 0b10001, 0b11110, 0b10010, 0b10001}},
    {'S', {0b01111, 0b10000, 0b01110, 0b00001, 0b11110}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'W', {0b10001, 0b10001, 0b10101, 0b10101, 0b01010}},
    {'X', {0b10001, 0b01010, 0b00100, 0b01010, 0b10001}},
};

const u8* rowsOf(char c)
{
    // Iterating by reference matters: the returned pointer must point into the static table, not
    // into a loop copy that dies on return.
    for (const Glyph& glyph : kGlyphs)
        if (glyph.c == c)
            return glyph.rows;
    return nullptr;
}

} // namespace

void drawGlyph(u16* screen, int x, int y, char c, u16 ink, u16 paper)
{
    const u8* rows = rowsOf(c);
    for (int row = 0; row < kGlyphSize; ++row) {
        // A missing glyph, the space included, gives empty rows, so all 25 cells become paper;
        // this is how trailing spaces erase older text.
        const u8 bits = rows ? rows[row] : 0;
        for (int column = 0; column < kGlyphSize; ++column) {
            // Column 0 tests bit 4 and column 4 tests bit 0: the second row of '7', 0b00001, inks
            // only the rightmost cell.
            const bool set = bits & (1u << (kGlyphSize - 1 - column));
            drawPixel(screen, (u16)(x + column), (u16)(y + row), set ? ink : paper);
        }
    }
}

} // namespace meter
