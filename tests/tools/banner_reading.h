// Reads a cartridge banner back the way a loader's menu does, and a PNG the
// way the packer should have seen it, so the two can be compared pixel by
// pixel as the DS shows them (15-bit colours).
#pragma once

#include "tools/image_bytes.h"

#include <png.h>

#include <string>
#include <vector>

namespace ndspack_test {

constexpr uint32_t kBannerSize = 0x840;
constexpr uint16_t kTransparent = 0xFFFF; // not a 15-bit colour

// The 32 x 32 icon, rows top first: each pixel's palette colour, or
// kTransparent for index 0. Tiles of 8 x 8, four to a row, each row of a
// tile four bytes with the left pixel in the low nibble.
inline std::vector<uint16_t> iconColours(const Bytes& banner)
{
    std::vector<uint16_t> colours(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const uint8_t pair =
                banner[0x20 + ((y / 8) * 4 + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
            const int index = x % 2 ? pair >> 4 : pair & 15;
            colours[y * 32 + x] = index ? read16(banner, 0x220 + 2 * index) : kTransparent;
        }
    return colours;
}

// A PNG's pixels as 15-bit colours (8 bits to 5, rounded to nearest), or
// kTransparent where alpha is 0; empty when it cannot be read.
inline std::vector<uint16_t> pngColours(const fs::path& path, unsigned* width = nullptr)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return {};
    if (width)
        *width = image.width;
    std::vector<uint16_t> colours(rgba.size() / 4);
    const auto five = [](unsigned v) { return (v * 31 + 127) / 255; };
    for (size_t i = 0; i < colours.size(); i++) {
        const png_byte* p = &rgba[4 * i];
        colours[i] =
            p[3] == 0 ? kTransparent : uint16_t(five(p[0]) | five(p[1]) << 5 | five(p[2]) << 10);
    }
    return colours;
}

// Title `language` (0 Japanese, 1 English, 2 French, 3 German, 4 Italian,
// 5 Spanish) up to its first zero, and whether all after it is zero.
inline std::u16string titleOf(const Bytes& banner, int language, bool* zeroPadded = nullptr)
{
    std::u16string title;
    const size_t start = 0x240 + 0x100 * language;
    size_t i = 0;
    for (; i < 0x100 && read16(banner, start + i); i += 2)
        title += char16_t(read16(banner, start + i));
    if (zeroPadded) {
        *zeroPadded = true;
        for (; i < 0x100; i++)
            *zeroPadded = *zeroPadded && banner[start + i] == 0;
    }
    return title;
}

inline Bytes bannerOf(const Bytes& rom)
{
    const uint32_t at = read32(rom, 0x68);
    if (at == 0 || at + kBannerSize > rom.size())
        return {};
    return Bytes(rom.begin() + at, rom.begin() + at + kBannerSize);
}

} // namespace ndspack_test
