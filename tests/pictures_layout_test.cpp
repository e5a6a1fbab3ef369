// The pictures as linked into the program: where each starts, what follows
// it, and that the linked bytes are the converter's output.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "click1_img_bin.h"
#include "splash_bounce_img_bin.h"
#include "zuvak_fun_img_bin.h"

// The program itself never uses these; the headers leave them out.
extern const u8 click1_img_bin_end[], click1_img_bin_size[];
extern const u8 zuvak_fun_img_bin_end[], zuvak_fun_img_bin_size[];
extern const u8 splash_bounce_img_bin_end[], splash_bounce_img_bin_size[];

namespace {

// start, end and sizeWord are addresses of linked symbols. sizeWord points at the four bytes of
// the size and does not hold the number itself; symbol is also the base name of the .bin file.
struct Picture {
    const char* symbol;
    const u8* start;
    const u8* end;
    const u8* sizeWord;
    int width, height;
};

const Picture pictures[] = {
    {"click1_img_bin", click1_img_bin, click1_img_bin_end, click1_img_bin_size, 86, 77},
    {"zuvak_fun_img_bin", zuvak_fun_img_bin, zuvak_fun_img_bin_end, zuvak_fun_img_bin_size, 256,
     192},
    {"splash_bounce_img_bin", splash_bounce_img_bin, splash_bounce_img_bin_end,
     splash_bounce_img_bin_size, 256, 192},
};

// Assembles the pixel from single bytes, low byte first, so it works at whatever alignment picture
// has; index counts pixels, not bytes.
u16 pixelAt(const u8* picture, int index)
{
    return u16(picture[2 * index] | picture[2 * index + 1] << 8);
}

TEST(Pictures, LayoutOfEachPicture)
{
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.symbol);
        const size_t bytes = size_t(p.width) * p.height * 2;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.start) % 4, 0u);
        EXPECT_EQ(size_t(p.end - p.start), bytes);
        // The size word follows the pixels without padding, which works because each picture is a
        // multiple of 4 bytes long: 86 * 77 * 2 = 13244 = 4 * 3311.
        EXPECT_EQ(p.sizeWord, p.end);
        // The top byte is widened first so that the shift by 24 cannot reach the sign bit of an
        // int.
        const u32 word =
            p.sizeWord[0] | p.sizeWord[1] << 8 | p.sizeWord[2] << 16 | u32(p.sizeWord[3]) << 24;
        EXPECT_EQ(word, bytes);

        std::ifstream in(std::string(DSSPIN_PICTURES_DIR) + "/" + p.symbol + ".bin",
                         std::ios::binary);
        const std::string raw{std::istreambuf_iterator<char>(in), {}};
        ASSERT_EQ(raw.size(), bytes);
        EXPECT_EQ(raw.compare(0, bytes, reinterpret_cast<const char*>(p.start), bytes), 0);

        int hidden = 0;
        std::set<u16> colours;
        for (int i = 0; i < p.width * p.height; ++i) {
            // A direct-colour bitmap pixel with bit 15 clear is transparent on the DS, so such
            // pixels are counted.
            hidden += !(pixelAt(p.start, i) & 0x8000);
            colours.insert(pixelAt(p.start, i));
        }
        EXPECT_EQ(hidden, 0);
        // Full-colour pictures, not flat stand-ins.
        EXPECT_GE(colours.size(), 800u);
        EXPECT_LE(colours.size(), 1400u);
    }
}

TEST(Pictures, SmallPictureEndsWithPixel6621)
{
    // Pixel (85, 76) is u16 number 76 * 86 + 85 and fills the last two bytes.
    const int last = 76 * 86 + 85;
    ASSERT_EQ(last, 6621);
    EXPECT_EQ(click1_img_bin + 2 * (last + 1), click1_img_bin_end);
    // A direct u16 read must agree with the byte-wise one, which holds on a little-endian machine.
    EXPECT_EQ(reinterpret_cast<const u16*>(click1_img_bin)[last], pixelAt(click1_img_bin, last));
}

} // namespace
