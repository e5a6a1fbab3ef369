// The cartridge images the build made, read back as a loader and a format
// reader see them: the binaries clear of the secure area, and the banner
// with data/icon.png and each program's own title lines.
#include "support/child_process.h"
#include "tools/banner_reading.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace ndspack_test;

// One built program and what its banner must say. The title is UTF-16, its lines parted by
// newlines, and is compared whole with what titleOf reads.
struct Image {
    const char* file; // under the DS build's folder
    const char16_t* title;
};

// The first test goes through all these rows, so a new program is covered by adding one here; the
// thumbnailer test names dsspin.nds itself.
const Image kImages[] = {
    {"dsspin.nds", u"dsspin\nA rocket turning at dusk\nThe dsspin project"},
    {"dsspin-meter.nds", u"dsspin-meter\nThe demo with a pass meter\nThe dsspin project"},
    {"examples/dsspin-blanks.nds",
     u"dsspin-blanks\nTwo ways to turn a picture\nThe dsspin project"},
    {"examples/dsspin-lines.nds",
     u"dsspin-lines\nA fan of random-coloured lines\nThe dsspin project"},
    {"examples/dsspin-balls.nds",
     u"dsspin-balls\nA disc bouncing over a picture\nThe dsspin project"},
};

TEST(RomImage, BinariesClearOfSecureAreaAndBanner)
{
    // Decoded once, as the images share one icon. A wrong pixel count would fail the comparison
    // for every image with the same cause, so the test stops here instead.
    const std::vector<uint16_t> icon = pngColours(DSSPIN_ICON);
    ASSERT_EQ(icon.size(), 32u * 32u) << DSSPIN_ICON;
    for (const Image& image : kImages) {
        SCOPED_TRACE(image.file);
        const Bytes rom = readBytes(fs::path(DSSPIN_NDS_DIR) / image.file);
        // Enough for the header reads and for the scan up to 0x8000, neither of which checks its
        // bounds.
        ASSERT_GE(rom.size(), 0x8000u);
        const uint32_t arm9 = read32(rom, 0x20), arm9Size = read32(rom, 0x2C);
        const uint32_t arm7 = read32(rom, 0x30), arm7Size = read32(rom, 0x3C);
        const uint32_t banner = read32(rom, 0x68), used = read32(rom, 0x80);
        EXPECT_GE(arm9, 0x8000u) << "the ARM9 binary starts in the secure area";
        // Only the order is required, since the programs differ in size: each part may start right
        // where the one before ends, but not earlier.
        EXPECT_GE(arm7, arm9 + arm9Size);
        EXPECT_GE(banner, arm7 + arm7Size);
        EXPECT_EQ(banner % 0x200, 0u);
        EXPECT_GE(used, banner + kBannerSize);
        // The used size must take in the whole banner, yet the file may run on past it with
        // padding.
        EXPECT_LE(used, rom.size());
        EXPECT_TRUE(std::all_of(rom.begin() + 0x4000, rom.begin() + 0x8000, [](uint8_t b) {
            return b == 0;
        })) << "something lies in the secure area";
        EXPECT_EQ(read16(rom, 0x15E), referenceCrc16(rom.data(), 0x15E)) << "header CRC";

        const Bytes b = bannerOf(rom);
        ASSERT_EQ(b.size(), kBannerSize);
        EXPECT_EQ(read16(b, 0), 1) << "banner version";
        // The sum starts at 0x20, so the version and the CRC field itself, at offset 2, lie
        // outside what it covers.
        EXPECT_EQ(read16(b, 2), referenceCrc16(&b[0x20], kBannerSize - 0x20)) << "banner CRC";
        EXPECT_EQ(iconColours(b), icon) << "the icon is not data/icon.png";
        // The banner holds a title for each of six languages, and every one must carry the same
        // text, so that a console shows it whatever its language setting.
        for (int language = 0; language < 6; language++)
            EXPECT_EQ(titleOf(b, language), image.title) << "language " << language;
    }
}

// A reader of the format nobody here wrote. Asked for 32 pixels it gives
// the icon unscaled, each 5-bit channel widened by a plain shift (31 to
// 248), and index 0 fully transparent.
TEST(RomImage, AnIndependentThumbnailerShowsTheIcon)
{
    if (std::string(DSSPIN_NDS_THUMBNAILER).empty())
        GTEST_SKIP()
            << "gnome-nds-thumbnailer is not installed (scripts/install-deps installs it)";
    const fs::path out = fs::path(::testing::TempDir()) / "dsspin-thumbnail.png";
    // The output name is the same on every run. Without this, a thumbnail from an earlier run
    // could pass for the result of one that wrote nothing.
    fs::remove(out);
    const std::string command = shellQuoted(DSSPIN_NDS_THUMBNAILER) + " -s 32 " +
                                shellQuoted((fs::path(DSSPIN_NDS_DIR) / "dsspin.nds").string()) +
                                " " + shellQuoted(out.string());
    ASSERT_EQ(child_process::shell(command), 0) << command;

    png_image thumbnail{};
    thumbnail.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&thumbnail, out.c_str())) << thumbnail.message;
    ASSERT_EQ(thumbnail.width, 32u);
    ASSERT_EQ(thumbnail.height, 32u);
    // Set after the header is read, since beginning the read fills in the file's own format, and
    // before PNG_IMAGE_SIZE, which depends on it: 4 bytes for each of 32 x 32 pixels, 4096 in all.
    thumbnail.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(thumbnail));
    ASSERT_TRUE(png_image_finish_read(&thumbnail, nullptr, rgba.data(), 0, nullptr))
        << thumbnail.message;

    const std::vector<uint16_t> icon = pngColours(DSSPIN_ICON);
    ASSERT_EQ(icon.size(), 32u * 32u);
    for (int i = 0; i < 32 * 32; i++) {
        const png_byte* p = &rgba[4 * i];
        // Only alpha counts here: the colour under a fully transparent pixel is not seen, so a
        // reader may leave anything there.
        if (icon[i] == kTransparent) {
            EXPECT_EQ(p[3], 0) << "pixel (" << i % 32 << ", " << i / 32 << ")";
            continue;
        }
        // Red is in the low five bits, then green, then blue. A pixel of 0x03E0 has green 31 and
        // nothing else, and so must come out as 0, 248, 0, 255.
        const png_byte want[4] = {png_byte((icon[i] & 31) << 3),
                                  png_byte((icon[i] >> 5 & 31) << 3),
                                  png_byte((icon[i] >> 10 & 31) << 3), 255};
        EXPECT_TRUE(std::equal(want, want + 4, p)) << "pixel (" << i % 32 << ", " << i / 32 << ")";
    }
}

} // namespace
