// The banner the packer writes for loaders' menus: read back as a menu
// would, from an icon and title lines chosen to catch each way of getting
// the format wrong, and its refusal of icons and titles no menu can show.
#include "support/child_process.h"
#include "tools/banner_reading.h"
#include "tools/ndspack_run.h"

#include <functional>

namespace {

using namespace ndspack_test;

// Packs an image with the packer, cuts the banner out of the ROM and decodes it with independent
// readers, so that packer and test do not share a mistake. The fixture swaps the banner arguments
// of an otherwise usual command line. Tests of accepted input go through `bannerOf`, then
// `iconColours` and `titleOf`, and compare with the source PNG or the expected text. The refusal
// test uses the same swapped command line but looks only at the packer's failure.
class NdsPackBanner : public NdsPackWithBinaries {
protected:
    // The usual arguments with `bannerArgs` in place of the usual banner.
    std::string withBanner(const std::string& bannerArgs)
    {
        std::string args = standardArgs(arm9, arm7);
        // Erases from the option to the end of the string, so this relies on the banner being the
        // last of the usual arguments; were it absent, `erase` would throw on `npos`. `bannerArgs`
        // must bring its own leading space.
        args.erase(args.find(" --banner "));
        return args + bannerArgs;
    }

    Bytes packedBanner(const std::string& bannerArgs)
    {
        std::string errors;
        EXPECT_EQ(pack(withBanner(bannerArgs), &errors), 0) << errors;
        // `bannerOf` returns an empty vector when the header gives no offset or one too near the
        // end, so callers assert the size before indexing.
        return bannerOf(readRom());
    }
};

TEST_F(NdsPackBanner, HoldsIconPaletteAndTitlesUnderCrc)
{
    std::string errors;
    ASSERT_EQ(pack(standardArgs(arm9, arm7), &errors), 0) << errors;
    const Bytes rom = readRom();
    EXPECT_EQ(read32(rom, 0x068), 0xB000u) << "banner offset";
    // The CRC covers the header's first 0x15E bytes, the offset at 0x068 among them, so the packer
    // must fill in the offset before it sums the header.
    EXPECT_EQ(read16(rom, 0x15E), referenceCrc16(rom.data(), 0x15E))
        << "header CRC with the offset in";
    const Bytes banner = bannerOf(rom);
    ASSERT_EQ(banner.size(), kBannerSize);

    EXPECT_EQ(read16(banner, 0x000), 1) << "version";
    // The sum takes 0x820 bytes: 0x200 of tiles, 0x20 of palette and six titles of 0x100 each. It
    // starts at 0x20, so it covers neither itself nor the version.
    EXPECT_EQ(read16(banner, 0x002), referenceCrc16(&banner[0x20], 0x840 - 0x20))
        << "CRC of icon and titles";
    for (size_t i = 0x04; i < 0x20; i++)
        ASSERT_EQ(banner[i], 0) << "reserved byte " << i << " (later versions' CRCs among them)";
    // Checked on its own because `iconColours` turns index 0 into kTransparent without looking at
    // its palette entry.
    EXPECT_EQ(read16(banner, 0x220), 0) << "colour 0, the transparent one, is left zero";

    // Compares colours, not indices, so the packer may order its palette as it likes. Each 8-bit
    // channel is rounded to 5 bits first: 128 becomes (128 * 31 + 127) / 255 = 16.
    const std::vector<uint16_t> want = pngColours(icon), got = iconColours(banner);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(got[y * 32 + x], want[y * 32 + x])
                << "icon pixel (" << x << ", " << y << ")";

    // Every language slot must hold the same text, the last one running from 0x740 to the banner's
    // end at 0x840. The padding check catches stray bytes after the terminator, which a menu would
    // not show.
    for (int language = 0; language < 6; language++) {
        bool zeroPadded = false;
        EXPECT_EQ(titleOf(banner, language, &zeroPadded), u"dsspin\nA test image\nThe tests")
            << language;
        EXPECT_TRUE(zeroPadded) << language;
    }
}

TEST_F(NdsPackBanner, EncodesTitlesAsUtf16UpToTheSlotsEnd)
{
    // The expected titles count UTF-16 units, not UTF-8 bytes: é is two bytes on the command line
    // but one unit here. The longest is 123 + 1 + 1 letters and 2 breaks, 127 units; with no zero
    // in the last unit, `titleOf` would return 128 and the comparison would fail.
    const struct {
        const char* what;
        std::string args;
        std::u16string title;
    } cases[] = {
        {"accents and a dash", " 'Café' 'Über — élan' 'ñ'", u"Café\nÜber — élan\nñ"},
        {"kana", " 'ロケット' b c", u"ロケット\nb\nc"},
        // 125 letters and two line breaks fill all but the final zero.
        {"the longest title", " " + std::string(123, 'x') + " y z",
         std::u16string(123, u'x') + u"\ny\nz"},
    };
    for (const auto& c : cases) {
        const Bytes banner = packedBanner(" --banner " + shellQuoted(icon.string()) + c.args);
        ASSERT_EQ(banner.size(), kBannerSize) << c.what;
        for (int language = 0; language < 6; language++)
            EXPECT_EQ(titleOf(banner, language), c.title) << c.what << ", language " << language;
        EXPECT_EQ(read16(banner, 0x002), referenceCrc16(&banner[0x20], 0x840 - 0x20)) << c.what;
    }
}

TEST_F(NdsPackBanner, AcceptsEveryPngFormOfAnIcon)
{
    // The same pixels through a palette with tRNS and as 16-bit RGBA must
    // give the same icon as 8-bit RGBA.
    const std::vector<uint16_t> reference = pngColours(icon);
    // These prefixes make ImageMagick write a given PNG form whatever the file's name says. The
    // result is held against the original icon's colours, so a conversion that altered a pixel
    // would fail here too.
    for (const char* form : {"PNG8:", "PNG64:"}) {
        const fs::path converted = dir / "converted.png";
        ASSERT_EQ(child_process::shell("convert " + shellQuoted(icon.string()) + " " + form +
                                       shellQuoted(converted.string())),
                  0)
            << "ImageMagick";
        const Bytes banner = packedBanner(" --banner " + shellQuoted(converted.string()) +
                                          " dsspin 'A test image' 'The tests'");
        ASSERT_EQ(banner.size(), kBannerSize) << form;
        EXPECT_EQ(iconColours(banner), reference) << form;
    }
}

TEST_F(NdsPackBanner, RefusesIconsAndTitlesNoMenuCanShow)
{
    std::vector<uint8_t> rgba = testIconRgba();
    // Writes a changed copy of the test icon and returns its path already quoted. Each call starts
    // from the unchanged pixels, so every file has just one defect.
    const auto variant = [&](const char* name,
                             const std::function<void(std::vector<uint8_t>&)>& change,
                             unsigned width = 32) {
        std::vector<uint8_t> pixels = rgba;
        change(pixels);
        const fs::path p = dir / name;
        EXPECT_TRUE(writeRgbaPng(p, width, pixels));
        return shellQuoted(p.string());
    };
    // A 16th colour where a transparent pixel was: (0, 0) has colour 0.
    const std::string sixteen =
        variant("sixteen.png", [](auto& p) { p[0] = 255, p[1] = 255, p[2] = 255, p[3] = 255; });
    // Byte 4 * (3 * 32 + 5) + 3 = 407 is the alpha of pixel (5, 3), the position the message must
    // name; 128 is neither clear nor opaque.
    const std::string partly =
        variant("partly.png", [](auto& p) { p[4 * (3 * 32 + 5) + 3] = 128; });
    // This and the tall icon both hold 4224 bytes; only the width passed tells 33 x 32 from 32 x
    // 33.
    const std::string wide = variant(
        "wide.png", [](auto& p) { p.resize(33 * 32 * 4, 255); }, 33);
    const std::string tall = variant("tall.png", [](auto& p) { p.resize(32 * 33 * 4, 255); });
    const fs::path notPng = write("not.png", {'G', 'I', 'F', '8', '9', 'a'});
    const Bytes whole = readBytes(icon);
    // Half the file still begins with the PNG signature, so it must fail as a damaged PNG and not
    // as some other kind of file.
    const fs::path cut = write("cut.png", Bytes(whole.begin(), whole.begin() + whole.size() / 2));
    const std::string lines = " dsspin 'A test image' 'The tests'";
    const std::string iconArg = " --banner " + shellQuoted(icon.string());

    // The status is 1 for content the packer rejects and 2 for a wrong number of values, as in the
    // last row. The overlong title has 124 + 1 + 1 letters and 2 breaks, 128 units, which leaves
    // no room for the final zero: one more than the longest accepted above.
    const struct {
        const char* what;
        std::string args;
        std::string message;
        int status = 1;
    } cases[] = {
        {"16 colours", " --banner " + sixteen + lines,
         "more than 15 colours (the 16th at pixel ("},
        {"a partly transparent pixel", " --banner " + partly + lines,
         "pixel (5, 3) is partly transparent"},
        {"33 wide", " --banner " + wide + lines, "33 x 32, expected 32 x 32"},
        {"33 tall", " --banner " + tall + lines, "32 x 33, expected 32 x 32"},
        {"not a PNG", " --banner " + shellQuoted(notPng.string()) + lines, "not a PNG file"},
        {"cut short", " --banner " + shellQuoted(cut.string()) + lines,
         "corrupt or truncated PNG"},
        {"missing icon", " --banner " + shellQuoted((dir / "none.png").string()) + lines,
         "cannot open"},
        {"three lines too long", iconArg + " " + std::string(124, 'x') + " y z",
         "take 128 UTF-16 units"},
        {"an empty line", iconArg + " dsspin '' z", "title line '': empty"},
        {"a tab", iconArg + " dsspin " + shellQuoted("a\tb") + " z",
         "'a<U+0009>b': has a character that does not print (U+0009)"},
        {"a line break of its own", iconArg + " dsspin " + shellQuoted("a\nb") + " z",
         "'a<U+000A>b': has a character that does not print"},
        {"broken UTF-8", iconArg + " dsspin " + shellQuoted("caf\xc3") + " z", "is not UTF-8"},
        {"an overlong encoding", iconArg + " dsspin " + shellQuoted("\xc0\xaf") + " z",
         "is not UTF-8"},
        {"an encoded surrogate", iconArg + " dsspin " + shellQuoted("\xed\xa0\x80") + " z",
         "is not UTF-8"},
        {"a value past U+10FFFF", iconArg + " dsspin " + shellQuoted("\xf4\x90\x80\x80") + " z",
         "'<0xF4><0x90><0x80><0x80>': is not UTF-8"},
        {"a lead byte UTF-8 never uses",
         iconArg + " dsspin " + shellQuoted("\xfc\x80\x80\x80") + " z",
         "'<0xFC><0x80><0x80><0x80>': is not UTF-8"},
        {"a character past U+FFFF", iconArg + " dsspin " + shellQuoted("\xf0\x9f\x9a\x80") + " z",
         "has a character past U+FFFF"},
        {"two lines only", iconArg + " dsspin z", "needs 4 value(s)", 2},
    };
    for (const auto& c : cases)
        expectRefusal(c.what, withBanner(c.args), c.message, c.status);
}

} // namespace
