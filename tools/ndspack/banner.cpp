#include "banner.h"

#include "common/text.h"
#include "crc16.h"
#include "common/refusal.h"

#include <cstdio>

namespace ndspack {
namespace {

constexpr uint32_t kTiles = 0x020;
constexpr uint32_t kPalette = 0x220;
constexpr uint32_t kTitles = 0x240;
constexpr uint32_t kTitleSize = 0x100;
constexpr int kLanguages = 6; // Japanese, English, French, German, Italian, Spanish

void put16(std::vector<uint8_t>& b, uint32_t at, uint16_t value)
{
    b[at] = value & 0xFF;
    b[at + 1] = value >> 8;
}

// Decodes one line, refusing what no menu could show: broken UTF-8,
// characters that do not print (common/text.h), and characters past
// U+FFFF, which the DS's fonts lack.
void appendUtf16(const std::string& line, std::u16string& out)
{
    const auto refuse = [&](const std::string& why) { tools::fail("title line '" + line + "': " + why); };
    if (line.empty())
        refuse("empty");
    for (size_t i = 0; i < line.size();) {
        const tools::Decoded d = tools::decodeUtf8(line, i);
        if (d.length == 0)
            refuse("is not UTF-8");
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(d.character));
        if (d.character > 0xFFFF)
            refuse(std::string("has a character past U+FFFF (") + code + ")");
        if (!tools::prints(d.character))
            refuse(std::string("has a character that does not print (") + code + ")");
        out += char16_t(d.character);
        i += d.length;
    }
}

} // namespace

std::vector<uint8_t> makeBanner(const Icon& icon, const std::vector<std::string>& lines)
{
    std::u16string title;
    for (const std::string& line : lines) {
        if (!title.empty())
            title += u'\n';
        appendUtf16(line, title);
    }
    if (title.size() >= kTitleSize / 2)
        tools::fail("the title lines take " + std::to_string(title.size()) +
                    " UTF-16 units with their line breaks; a banner's title holds 127");

    std::vector<uint8_t> banner(kBannerSize, 0);
    put16(banner, 0x000, 0x0001); // version 1: the six languages above
    // 4 x 4 tiles of 8 x 8 pixels, each row of a tile 4 bytes, the left
    // pixel of each pair in the low nibble.
    for (int y = 0; y < kIconSize; y++)
        for (int x = 0; x < kIconSize; x += 2) {
            const uint32_t tile = (y / 8) * 4 + x / 8;
            const uint32_t at = kTiles + tile * 32 + (y % 8) * 4 + (x % 8) / 2;
            banner[at] = icon.pixels[y * kIconSize + x] | icon.pixels[y * kIconSize + x + 1] << 4;
        }
    for (int i = 0; i < 16; i++)
        put16(banner, kPalette + 2 * i, icon.palette[i]);
    for (int language = 0; language < kLanguages; language++)
        for (size_t i = 0; i < title.size(); i++)
            put16(banner, kTitles + language * kTitleSize + 2 * i, title[i]);
    put16(banner, 0x002, crc16(&banner[kTiles], kBannerSize - kTiles));
    return banner;
}

} // namespace ndspack
