/*
 * Converts a PNG to palette indices in one pass from the top row, giving each new 15-bit colour
 * the next free entry and refusing the picture at a 16th.
 */
#include "icon.h"

#include "common/five_bits.h"
#include "common/png_reader.h"
#include "common/refusal.h"

#include <algorithm>

namespace ndspack {
namespace {

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

} // namespace

Icon readIcon(const std::string& path)
{
    const std::string name = "icon '" + path + "'";
    const tools::RgbaPicture png = tools::readPng(path, name, kIconSize, kIconSize, tools::Transparency::wholePixels);
    Icon icon;
    int colours = 0;
    for (int y = 0; y < kIconSize; y++)
        for (int x = 0; x < kIconSize; x++) {
            const uint8_t* p = &png.rgba[(size_t(y) * kIconSize + x) * 4];
            uint8_t& index = icon.pixels[y * kIconSize + x];
            if (p[3] == 0) {
                index = 0;
                continue;
            }
            const uint16_t colour = tools::fifteenBitColour(p[0], p[1], p[2]);
            // Only entries filled so far are searched, so a colour of value 0 cannot match a
            // zeroed entry still unused.
            const auto first = icon.palette.begin() + 1, end = first + colours;
            auto found = std::find(first, end, colour);
            if (found == end) {
                // At 15 colours `end` is the palette's own end, so this must precede the write
                // through `found`.
                if (colours == 15)
                    tools::fail(name + ": more than 15 colours (the 16th at pixel " + at(x, y) +
                                "); an icon has 15 and transparency");
                *found = colour;
                colours++;
            }
            // Counted from the palette's start: the third distinct colour gets 3, and 0 stays for
            // transparency.
            index = uint8_t(found - icon.palette.begin());
        }
    return icon;
}

} // namespace ndspack
