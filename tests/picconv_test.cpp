// The picture converter run as the build runs it, on tiny PNGs written here.
#include "support/child_process.h"
#include "support/png_bytes.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One PNG to write: rows of samples at `bitDepth` (1, 2, 4, 8 or 16 bits;
// 16-bit samples are stored as given), an optional palette and tRNS.
struct PngForm {
    PngForm(int w, int h, int type, int depth = 8)
        : width(w), height(h), colourType(type), bitDepth(depth)
    {
    }
    int width, height, colourType, bitDepth;
    bool interlaced = false;
    // Must hold width * height * channels values, because writePng indexes it unchecked. Each
    // value must fit in bitDepth bits: below 8 bits, a larger one could spill into a neighbour
    // packed in the same byte.
    std::vector<unsigned> samples; // row-major, channels interleaved
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    int greyKey = -1; // a grey value made transparent by tRNS
};

int channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1; // palette index
    }
}

// Returns void because ASSERT_NE needs that, so a failed open ends this function and not the
// calling test. The chunks are set before png_write_info, which writes them out, and the file is
// closed before the return so that a reader gets the whole of it.
void writePng(const fs::path& path, const PngForm& form)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // Written as given, palette indices past the palette's end included.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, form.width, form.height, form.bitDepth, form.colourType,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!form.palette.empty())
        png_set_PLTE(png, info, form.palette.data(), int(form.palette.size()));
    if (!form.paletteAlpha.empty())
        png_set_tRNS(png, info, form.paletteAlpha.data(), int(form.paletteAlpha.size()), nullptr);
    if (form.greyKey >= 0) {
        png_color_16 key{};
        key.gray = png_uint_16(form.greyKey);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);

    // Pack each row's samples MSB first, as PNG stores them.
    const int perRow = form.width * channels(form.colourType);
    std::vector<std::vector<png_byte>> rows(form.height);
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < form.height; ++y) {
        auto& row = rows[y];
        // Rounds the bits up to whole bytes: 9 samples of 2 bits are 18 bits, and (18 + 7) / 8 = 3
        // bytes. The zero fill matters because packed samples are ORed in.
        row.assign((size_t(perRow) * form.bitDepth + 7) / 8, 0);
        for (int i = 0; i < perRow; ++i) {
            unsigned v = form.samples[size_t(y) * perRow + i];
            if (form.bitDepth == 16) {
                row[i * 2] = png_byte(v >> 8);
                row[i * 2 + 1] = png_byte(v);
            } else {
                // At 2 bits, sample 5 starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4, so
                // it fills bits 5 and 4. At 8 bits the shift is 0.
                int bit = i * form.bitDepth;
                row[bit / 8] |= png_byte(v << (8 - form.bitDepth - bit % 8));
            }
        }
        rowPointers.push_back(row.data());
    }
    // libpng makes the Adam7 passes itself from these full rows, which is why the whole picture is
    // held in memory first.
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A file that cannot be opened reads as an empty string, so a missing output shows up as a
// mismatch in the caller's comparison.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Joins byte pairs low byte first and drops an odd last byte. The casts keep bytes from 0x80 up
// from being sign-extended: 0x1F, 0x80 gives 0x801F.
std::vector<unsigned> readPixels(const fs::path& path)
{
    std::string bytes = readAll(path);
    std::vector<unsigned> pixels;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        pixels.push_back((unsigned char)bytes[i] | (unsigned char)bytes[i + 1] << 8);
    return pixels;
}

class Picconv : public ::testing::Test {
protected:
    fs::path dir, dataDir, headerDir;

    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir = fs::path(PICCONV_TEST_DIR) / name;
        fs::remove_all(dir);
        dataDir = dir / "out";
        headerDir = dir / "include";
        fs::create_directories(dataDir);
        fs::create_directories(headerDir);
    }

    struct Result {
        int status; // as waitpid gives it; -1: no end within a minute
        std::string errors;
        long peakKilobytes; // the converter's largest resident size
    };

    // Runs the converter, its data segment and heap held to `dataLimit`
    // bytes when that is not 0.
    Result convert(const fs::path& input, int width, int height,
                   const std::string& symbol = "pic_img_bin", rlim_t dataLimit = 0)
    {
        fs::path errors = dir / "stderr.txt";
        const std::string args[] = {
            PICCONV, input.string(),   std::to_string(width), std::to_string(height),
            symbol,  dataDir.string(), headerDir.string()};
        pid_t child = fork();
        if (child == 0) {
            int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            rlimit limit{dataLimit, dataLimit};
            if (dataLimit)
                setrlimit(RLIMIT_DATA, &limit);
            std::vector<char*> argv;
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(PICCONV, argv.data());
            _exit(127);
        }
        rusage usage{};
        const int status = child_process::waitWithDeadline(child, &usage);
        return {status, readAll(errors), usage.ru_maxrss};
    }

    // Converts and returns the pixels, failing the test if conversion fails.
    std::vector<unsigned> pixelsOf(const PngForm& form, const std::string& name)
    {
        fs::path png = dir / (name + ".png");
        writePng(png, form);
        Result r = convert(png, form.width, form.height);
        EXPECT_EQ(r.status, 0) << name << ": " << r.errors;
        return readPixels(dataDir / "pic_img_bin.bin");
    }

    bool outputsEmpty() { return fs::is_empty(dataDir) && fs::is_empty(headerDir); }
};

// Channels chosen on both sides of the rounding steps of the 8 -> 5 bit rule.
TEST_F(Picconv, ConvertsKnownChannelsToKnownPixels)
{
    // The last row's channels lie next to the midpoints between two 5-bit
    // levels: 37 is 4.498 levels, 218 is 26.502, so each rounds to its
    // nearest level only.
    PngForm form{4, 3, PNG_COLOR_TYPE_RGB};
    form.samples = {255, 0,   0,   0,   255, 0,   0,   0,   255, 0,   0,   0,
                    255, 255, 255, 4,   5,   13,  127, 128, 250, 251, 12,  8,
                    37,  218, 36,  219, 38,  217, 0,   0,   0,   255, 255, 255};
    EXPECT_EQ(pixelsOf(form, "known"),
              (std::vector<unsigned>{0x801F, 0x83E0, 0xFC00, 0x8000, 0xFFFF, 0x8820, 0xFA0F,
                                     0x843F, 0x9364, 0xE8BB, 0x8000, 0xFFFF}));
    EXPECT_EQ(fs::file_size(dataDir / "pic_img_bin.bin"), 24u);
}

TEST_F(Picconv, WritesHeaderAndAssemblerFile)
{
    PngForm form{2, 2, PNG_COLOR_TYPE_RGB};
    form.samples.assign(12, 40);
    pixelsOf(form, "tiny");

    std::string header = readAll(headerDir / "pic_img_bin.h");
    std::string line1 = header.substr(0, header.find('\n'));
    std::string line2 =
        header.substr(line1.size() + 1, header.find('\n', line1.size() + 1) - line1.size() - 1);
    EXPECT_EQ(line1.rfind("#include \"ds.h\"", 0), 0u) << line1;
    EXPECT_EQ(line2, "extern const u8 pic_img_bin[];");
    EXPECT_EQ(header.find("_end"), std::string::npos);

    std::string assembly = readAll(dataDir / "pic_img_bin.s");
    // The newlines are part of the match: without them ".global pic_img_bin" would also be found
    // in the _end line, and ".4byte 8" in ".4byte 80". The 8 is 2 x 2 pixels of 2 bytes.
    for (const char* expected :
         {".section .rodata", ".balign 4", ".global pic_img_bin\n", ".global pic_img_bin_end",
          ".global pic_img_bin_size", ".4byte 8\n", ".section .note.GNU-stack,\"\",%progbits"})
        EXPECT_NE(assembly.find(expected), std::string::npos) << expected;
    EXPECT_NE(assembly.find(fs::absolute(dataDir / "pic_img_bin.bin").string()),
              std::string::npos);
}

// Every colour encoding libpng can expand must give what plain 8-bit RGB of
// the same colours gives. The picture is 9 x 7 so every Adam7 pass has pixels.
struct Colours {
    static constexpr int width = 9, height = 7;
    std::vector<png_color> palette;
    std::vector<unsigned> index;

    // Twelve entries, so each index also fits in 4 bits. The step of 5 has no factor in common
    // with 12, so neighbours in a row differ, and i / 9 shifts each row: pixel 9, the start of row
    // 1, gets (45 + 1) % 12 = 10.
    Colours()
    {
        for (int i = 0; i < 12; ++i)
            palette.push_back(
                {png_byte(i * 23), png_byte(255 - i * 19), png_byte((i * 97) % 256)});
        for (int i = 0; i < width * height; ++i)
            index.push_back((i * 5 + i / 9) % 12);
    }

    // Turns the indices into direct colour. A scale of 257 widens 8 bits to 16 by repeating the
    // byte, 23 * 257 = 0x1717, so the top byte is the original value. Alpha is not scaled and must
    // be given at the target depth; with 3 channels it is ignored.
    std::vector<unsigned> samples(int channelsPerPixel, unsigned alpha, unsigned scale) const
    {
        std::vector<unsigned> s;
        for (unsigned i : index) {
            for (png_byte c : {palette[i].red, palette[i].green, palette[i].blue})
                s.push_back(c * scale);
            if (channelsPerPixel == 4)
                s.push_back(alpha);
        }
        return s;
    }
};

TEST_F(Picconv, ColourEncodingsMatchEightBitRgb)
{
    const Colours c;
    PngForm rgb{c.width, c.height, PNG_COLOR_TYPE_RGB};
    rgb.samples = c.samples(3, 0, 1);
    // The baseline comes from the converter too, so this test shows that the encodings agree; the
    // colour rule itself is checked by ConvertsKnownChannelsToKnownPixels.
    const std::vector<unsigned> expected = pixelsOf(rgb, "rgb");
    ASSERT_EQ(expected.size(), size_t(c.width * c.height));

    PngForm rgba{c.width, c.height, PNG_COLOR_TYPE_RGB_ALPHA};
    rgba.samples = c.samples(4, 255, 1);
    PngForm rgb16{c.width, c.height, PNG_COLOR_TYPE_RGB, 16};
    rgb16.samples = c.samples(3, 0, 257);
    PngForm rgba16{c.width, c.height, PNG_COLOR_TYPE_RGB_ALPHA, 16};
    rgba16.samples = c.samples(4, 65535, 257);
    PngForm palette8{c.width, c.height, PNG_COLOR_TYPE_PALETTE};
    palette8.samples = c.index;
    palette8.palette = c.palette;
    PngForm palette4 = palette8;
    palette4.bitDepth = 4;
    PngForm paletteOpaqueTrns = palette8;
    paletteOpaqueTrns.paletteAlpha.assign(12, 255);
    PngForm rgbInterlaced = rgb;
    rgbInterlaced.interlaced = true;
    PngForm palette4Interlaced = palette4;
    palette4Interlaced.interlaced = true;
    PngForm rgb16Interlaced = rgb16;
    rgb16Interlaced.interlaced = true;

    const std::pair<const char*, PngForm> cases[] = {
        {"rgba", rgba},
        {"rgb16", rgb16},
        {"rgba16", rgba16},
        {"palette8", palette8},
        {"palette4", palette4},
        {"palette_opaque_trns", paletteOpaqueTrns},
        {"rgb_interlaced", rgbInterlaced},
        {"palette4_interlaced", palette4Interlaced},
        {"rgb16_interlaced", rgb16Interlaced},
    };
    for (const auto& [name, form] : cases)
        EXPECT_EQ(pixelsOf(form, name), expected) << name;
}

TEST_F(Picconv, GreyEncodingsMatchEightBitRgb)
{
    // Multiples of 85 are exact at 2 bits a sample too.
    const int width = 9, height = 7;
    std::vector<unsigned> grey;
    // i * 7 % 4 runs 0, 3, 2, 1, which gives the greys 0, 255, 170, 85.
    for (int i = 0; i < width * height; ++i)
        grey.push_back((i * 7 % 4) * 85);

    PngForm rgb{width, height, PNG_COLOR_TYPE_RGB};
    for (unsigned g : grey)
        rgb.samples.insert(rgb.samples.end(), {g, g, g});
    const std::vector<unsigned> expected = pixelsOf(rgb, "rgb");

    PngForm grey8{width, height, PNG_COLOR_TYPE_GRAY};
    grey8.samples = grey;
    PngForm grey2{width, height, PNG_COLOR_TYPE_GRAY, 2};
    // Expanding 2 bits to 8 multiplies by 85, so 170 is stored as 2 and comes back as 170.
    for (unsigned g : grey)
        grey2.samples.push_back(g / 85);
    PngForm grey16{width, height, PNG_COLOR_TYPE_GRAY, 16};
    for (unsigned g : grey)
        grey16.samples.push_back(g * 257);
    PngForm greyAlpha{width, height, PNG_COLOR_TYPE_GRAY_ALPHA};
    for (unsigned g : grey)
        greyAlpha.samples.insert(greyAlpha.samples.end(), {g, 255});
    PngForm greyUnusedKey = grey8; // a tRNS key no pixel has
    greyUnusedKey.greyKey = 1;
    PngForm grey2Interlaced = grey2;
    grey2Interlaced.interlaced = true;

    const std::pair<const char*, PngForm> cases[] = {
        {"grey8", grey8},
        {"grey2", grey2},
        {"grey16", grey16},
        {"grey_alpha", greyAlpha},
        {"grey_unused_key", greyUnusedKey},
        {"grey2_interlaced", grey2Interlaced},
    };
    for (const auto& [name, form] : cases)
        EXPECT_EQ(pixelsOf(form, name), expected) << name;
}

// A valid 4 x 2 RGB picture's bytes, the base of the broken files below.
std::string validPngBytes(const fs::path& scratch)
{
    PngForm form{4, 2, PNG_COLOR_TYPE_RGB};
    form.samples.assign(24, 99);
    writePng(scratch, form);
    return readAll(scratch);
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a converter starts. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

using png_bytes::bigEndian;

// A PNG signature and the header of a width x height 8-bit RGB picture.
std::string pngStart(uint32_t width, uint32_t height) { return png_bytes::start(width, height); }

// 44 bytes: a chunk that declares 2 GiB of data, of which the file holds 3.
std::string chunkBomb(const std::string& kind)
{
    // The signature and header take 33 bytes, then come 4 for the length, 4 for the kind and 3 of
    // data, with no CRC. A reader that allocated by the declared length would ask for 2 GiB before
    // finding the end of the file.
    return pngStart(4, 2) + bigEndian(0x7fffffff) + kind + "abc";
}

// 65 bytes: a huge header, an empty image data chunk and the end.
std::string hugeHeader(uint32_t side)
{
    const char emptyDeflate[] = {0x78, char(0x9c), 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    // The explicit length is needed: the bytes contain zeros, and the string would otherwise stop
    // at the first one.
    return pngStart(side, side) + png_bytes::chunk("IDAT", std::string(emptyDeflate, 8)) +
           png_bytes::chunk("IEND", "");
}

// Every refusal: a status of 1 (not a crash), a message naming the file and
// the fault, the converter's memory bounded whatever the file declares, and
// the folders as they were: outputs an earlier run left (or any file by
// those names) are not this run's to remove, and no temporary stays.
TEST_F(Picconv, RejectsBadPicturesAndLeavesTheFoldersAsTheyWere)
{
    const std::string good = validPngBytes(dir / "good.png");
    fs::remove(dir / "good.png");
    // A flipped byte inside the image data: its chunk's CRC no longer holds.
    std::string corrupt = good;
    corrupt[good.find("IDAT") + 6] ^= 0x55;

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        int width, height;
        std::string fault;
        rlim_t dataLimit = 0;
    };
    auto bytes = [](std::string b) { return [b](const fs::path& p) { writeBytes(p, b); }; };
    auto png = [](PngForm s) { return [s](const fs::path& p) { writePng(p, s); }; };

    PngForm translucent{4, 2, PNG_COLOR_TYPE_RGB_ALPHA};
    translucent.samples.assign(32, 255);
    translucent.samples[(1 * 4 + 3) * 4 + 3] = 254; // pixel (3, 1)
    // Opaque in its top byte only: cutting samples to 8 bits first would hide it.
    PngForm translucent16{4, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16};
    translucent16.samples.assign(32, 0xffff);
    translucent16.samples[(0 * 4 + 2) * 4 + 3] = 0xff00; // pixel (2, 0)
    PngForm paletteHole{4, 2, PNG_COLOR_TYPE_PALETTE};
    paletteHole.palette = {{10, 20, 30}, {40, 50, 60}};
    paletteHole.paletteAlpha = {255, 0};
    paletteHole.samples = {0, 0, 1, 0, 0, 0, 0, 1}; // entry 1 first at (2, 0)
    PngForm greyKeyed{4, 2, PNG_COLOR_TYPE_GRAY};
    greyKeyed.samples = {9, 9, 9, 9, 9, 7, 9, 9};
    greyKeyed.greyKey = 7; // pixel (1, 1)
    // Palette indices past the palette's end, which libpng shows as black.
    PngForm pastPalette{4, 2, PNG_COLOR_TYPE_PALETTE};
    pastPalette.palette = {{10, 20, 30}, {40, 50, 60}};
    pastPalette.samples = {0, 1, 0, 2, 1, 1, 1, 1};
    PngForm pastPaletteInterlaced{9, 7, PNG_COLOR_TYPE_PALETTE, 2};
    pastPaletteInterlaced.interlaced = true;
    pastPaletteInterlaced.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    pastPaletteInterlaced.samples.assign(9 * 7, 2);
    pastPaletteInterlaced.samples[5 * 9 + 6] = 3;
    // Well within the size limit, but more than the converter may allocate.
    PngForm large{1024, 1024, PNG_COLOR_TYPE_GRAY};
    large.samples.assign(1024 * 1024, 77);

    const Case cases[] = {
        {"missing", nullptr, 4, 2, "cannot open"},
        {"text", bytes("just some text, not a picture\n"), 4, 2, "not a PNG file"},
        {"empty", bytes(""), 4, 2, "not a PNG file"},
        {"truncated", bytes(good.substr(0, good.size() / 2)), 4, 2, "corrupt or truncated PNG"},
        {"no_end", bytes(good.substr(0, good.size() - 12)), 4, 2, "corrupt or truncated PNG"},
        {"bad_crc", bytes(corrupt), 4, 2, "corrupt or truncated PNG"},
        {"narrow", bytes(good), 5, 2, "4 x 2, expected 5 x 2"},
        {"short", bytes(good), 4, 3, "4 x 2, expected 4 x 3"},
        {"translucent", png(translucent), 4, 2, "pixel (3, 1) is not fully opaque"},
        {"translucent16", png(translucent16), 4, 2, "pixel (2, 0) is not fully opaque"},
        {"palette_hole", png(paletteHole), 4, 2, "pixel (2, 0) is not fully opaque"},
        {"grey_keyed", png(greyKeyed), 4, 2, "pixel (1, 1) is not fully opaque"},
        {"past_palette", png(pastPalette), 4, 2,
         "pixel (3, 0) is palette entry 2, past the palette's 2 entries"},
        {"past_palette_interlaced", png(pastPaletteInterlaced), 9, 7,
         "pixel (6, 5) is palette entry 3, past the palette's 3 entries"},
        {"text_bomb", bytes(chunkBomb("tEXt")), 4, 2, "corrupt or truncated PNG"},
        {"ztext_bomb", bytes(chunkBomb("zTXt")), 4, 2, "corrupt or truncated PNG"},
        {"itext_bomb", bytes(chunkBomb("iTXt")), 4, 2, "corrupt or truncated PNG"},
        {"palette_suggestion_bomb", bytes(chunkBomb("sPLT")), 4, 2, "corrupt or truncated PNG"},
        {"huge_unasked", bytes(hugeHeader(20000)), 4, 2, "20000 x 20000, expected 4 x 2"},
        {"huge", bytes(hugeHeader(20000)), 20000, 20000,
         "a 20000 x 20000 picture takes 800000000 bytes, more than the DS's 4 MiB"},
        {"huger", bytes(hugeHeader(65535)), 65535, 65535, "a 65535 x 65535 picture takes"},
        // 4 MiB lies between 1448 x 1448 and 1449 x 1449 pixels: the smaller
        // is read (and refused for its empty image data), the larger is not.
        {"just_within_main_memory", bytes(hugeHeader(1448)), 1448, 1448,
         "corrupt or truncated PNG"},
        {"just_past_main_memory", bytes(hugeHeader(1449)), 1449, 1449,
         "a 1449 x 1449 picture takes 4199202 bytes, more than the DS's 4 MiB"},
        {"out_of_memory", png(large), 1024, 1024, "out of memory", 4 << 20},
    };
    const std::string earlier = "an earlier run's output";
    const std::vector<fs::path> outputs = {dataDir / "pic_img_bin.bin", dataDir / "pic_img_bin.s",
                                           headerDir / "pic_img_bin.h"};
    for (const Case& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        if (c.dataLimit) {
            std::printf("%s skipped: AddressSanitizer needs more memory than the limit\n", c.name);
            continue;
        }
#endif
        fs::path input = dir / (std::string(c.name) + ".png");
        if (c.make)
            c.make(input);
        for (const fs::path& output : outputs)
            writeBytes(output, earlier);

        Result r = convert(input, c.width, c.height, "pic_img_bin", c.dataLimit);
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1)
            << c.name << ": status " << r.status << ", " << r.errors;
        EXPECT_NE(r.errors.find(input.string() + ": " + c.fault), std::string::npos)
            << c.name << ": " << r.errors;
        EXPECT_LT(r.peakKilobytes, 128 * 1024) << c.name << ": peak resident size";
        for (const fs::path& output : outputs)
            EXPECT_EQ(readAll(output), earlier) << c.name << ": " << output;
        EXPECT_EQ(std::distance(fs::directory_iterator(dataDir), fs::directory_iterator()), 2)
            << c.name << ": files came or went";
        EXPECT_EQ(std::distance(fs::directory_iterator(headerDir), fs::directory_iterator()), 1)
            << c.name << ": files came or went";
        fs::remove(input);
    }
}

TEST_F(Picconv, RejectsBadArguments)
{
    validPngBytes(dir / "good.png");
    const std::string notIdentifier = "is not a C identifier";
    for (auto [width, height, symbol, message] :
         {std::tuple{0, 2, "pic", "usage"}, std::tuple{4, -2, "pic", "usage"},
          std::tuple{65536, 2, "pic", "usage"}, std::tuple{4, 65536, "pic", "usage"},
          std::tuple{4, 2, "9pic", notIdentifier.c_str()},
          std::tuple{4, 2, "pic;rm", notIdentifier.c_str()},
          std::tuple{4, 2, "", notIdentifier.c_str()},
          std::tuple{4, 2, "caf\xc3\xa9", notIdentifier.c_str()},
          std::tuple{4, 2, "pic\n#error injected",
                     "symbol 'pic<U+000A>#error injected' is not"}}) {
        Result r = convert(dir / "good.png", width, height, symbol);
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2)
            << symbol << ": " << r.status;
        EXPECT_NE(r.errors.find(message), std::string::npos) << symbol << ": " << r.errors;
        EXPECT_TRUE(outputsEmpty());
    }
}

// Six arguments, no fewer and no more: a stray word on the command line is
// a wrong command line, not something to pass over.
TEST_F(Picconv, TakesSixArgumentsAndNoOthers)
{
    validPngBytes(dir / "good.png");
    const std::vector<std::string> six = {
        (dir / "good.png").string(), "4", "2", "pic", dataDir.string(), headerDir.string()};
    std::vector<std::string> seven = six, five = six;
    seven.push_back("extra");
    five.pop_back();
    for (const auto& args : {five, seven}) {
        const tool_run::Result r = tool_run::run(PICCONV, args, dir);
        EXPECT_EQ(r.status, 2) << args.size() << " arguments: " << r.errors;
        EXPECT_EQ(r.errors.rfind("picconv: usage: picconv INPUT.png WIDTH HEIGHT SYMBOL", 0), 0u)
            << r.errors;
        EXPECT_TRUE(outputsEmpty()) << args.size() << " arguments";
    }
    EXPECT_EQ(tool_run::run(PICCONV, six, dir).status, 0);
}

} // namespace
