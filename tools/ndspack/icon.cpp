#include "icon.h"

#include "fail.h"

#include <png.h>

#include <algorithm>
#include <vector>

namespace ndspack {
namespace {

// 8-bit channel to the display's 5 bits, rounded to nearest, as the
// picture converter does.
unsigned toFiveBits(unsigned v) { return (v * 31 + 127) / 255; }

// The simplified reader holds its own state; this releases it however the
// reading function is left.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
};

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

} // namespace

Icon readIcon(const std::string& path)
{
    const auto refuse = [&](const std::string& why) { fail("icon '" + path + "': " + why); };
    PngImage png;
    if (!png_image_begin_read_from_file(&png.image, path.c_str()))
        refuse(std::string("cannot read it as a PNG (") + png.image.message + ")");
    // The size is known from the header alone, before anything is allocated.
    if (png.image.width != kIconSize || png.image.height != kIconSize)
        refuse(std::to_string(png.image.width) + " x " + std::to_string(png.image.height) +
               " pixels, but an icon is 32 x 32");
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(png.image));
    if (!png_image_finish_read(&png.image, nullptr, rgba.data(), 0, nullptr))
        refuse(std::string("corrupt or truncated PNG (") + png.image.message + ")");

    Icon icon;
    int colours = 0;
    for (int y = 0; y < kIconSize; y++)
        for (int x = 0; x < kIconSize; x++) {
            const png_byte* p = &rgba[(size_t(y) * kIconSize + x) * 4];
            uint8_t& index = icon.pixels[y * kIconSize + x];
            if (p[3] == 0) {
                index = 0;
                continue;
            }
            if (p[3] != 0xFF)
                refuse("pixel " + at(x, y) +
                       " is partly transparent; an icon's pixels are transparent or opaque");
            const uint16_t colour = toFiveBits(p[0]) | toFiveBits(p[1]) << 5 | toFiveBits(p[2]) << 10;
            const auto first = icon.palette.begin() + 1, end = first + colours;
            auto found = std::find(first, end, colour);
            if (found == end) {
                if (colours == 15)
                    refuse("more than 15 colours (the 16th at pixel " + at(x, y) +
                           "); an icon has 15 and transparency");
                *found = colour;
                colours++;
            }
            index = uint8_t(found - icon.palette.begin());
        }
    return icon;
}

} // namespace ndspack
