// The picture converter on files made to hurt it: image data that runs on
// past the last row or stops short of it, chunks that declare gigabytes,
// colours a gamma or a 16-bit reading would shift, and paths and names
// that try to reach the generated source.
#include "support/png_bytes.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// 4 x 2 RGB, two samples past each rounding step of the 8 -> 5 bit rule.
const std::string kSamples = {char(255), 0,         0,  4,  5,         13,        127, char(128),
                              char(250), char(251), 12, 8,  0,         char(255), 0,   0,
                              0,         char(255), 40, 80, char(160), 1,         2,   3};

// The pixels the converter must give for kSamples: what the rule gives.
std::string expectedPixels()
{
    std::string pixels;
    for (size_t i = 0; i < kSamples.size(); i += 3) {
        const auto five = [&](size_t k) {
            return ((unsigned char)kSamples[i + k] * 31u + 127) / 255;
        };
        const unsigned pixel = five(0) | five(1) << 5 | five(2) << 10 | 0x8000;
        pixels += {char(pixel & 0xff), char(pixel >> 8)};
    }
    return pixels;
}

// kSamples at 16 bits, each low byte set so that only the top byte may count.
std::string sixteenBitSamples()
{
    std::string samples;
    for (char c : kSamples)
        samples += {c, char(0x9d)};
    return samples;
}

class PicconvHostile : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = fs::path(PICCONV_TEST_DIR) /
              ("hostile_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "out");
    }

    tool_run::Result convert(const std::string& input, const fs::path& dataDir,
                             const fs::path& headerDir, const std::string& symbol = "pic",
                             const tool_run::PipedInput* piped = nullptr)
    {
        return tool_run::run(
            PICCONV, {input, "4", "2", symbol, dataDir.string(), headerDir.string()}, dir, piped);
    }
    tool_run::Result convert(const fs::path& input)
    {
        return convert(input.string(), dir / "out", dir / "out");
    }
};

TEST_F(PicconvHostile, ReadsTheFilesOwnNumbers)
{
    const std::string rows = png_bytes::deflated(png_bytes::rawRows(kSamples, 12));
    std::string oneByteChunks;
    for (char c : rows)
        oneByteChunks += png_bytes::chunk("IDAT", std::string(1, c));
    std::string manyTexts;
    for (int k = 0; k < 300; k++)
        manyTexts += png_bytes::chunk("tEXt", std::string("Comment\0", 8) + std::to_string(k));
    const std::string plain = png_bytes::file(4, 2, 8, 2, kSamples);
    const std::string end = png_bytes::chunk("IEND", "");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain", plain},
        // A gamma of 1.0 (and a profile) would brighten every channel if applied.
        {"gamma", png_bytes::file(4, 2, 8, 2, kSamples,
                                  png_bytes::chunk("gAMA", png_bytes::bigEndian(100000)) +
                                      png_bytes::chunk("sRGB", std::string(1, 0)))},
        {"sixteen_bits", png_bytes::file(4, 2, 16, 2, sixteenBitSamples())},
        {"sixteen_bits_gamma",
         png_bytes::file(4, 2, 16, 2, sixteenBitSamples(),
                         png_bytes::chunk("gAMA", png_bytes::bigEndian(45455)))},
        {"one_byte_chunks", png_bytes::start(4, 2) + oneByteChunks + end},
        {"many_texts", png_bytes::start(4, 2) + manyTexts + png_bytes::chunk("IDAT", rows) + end},
        {"text_after_the_image",
         png_bytes::start(4, 2) + png_bytes::chunk("IDAT", rows) +
             png_bytes::chunk("tEXt", std::string("Comment\0", 8) + std::string(3 << 20, 'x')) +
             end},
        // Nothing after IEND belongs to the picture: it is never read.
        {"junk_after_the_end", plain + std::string(1 << 16, 'j')},
    };
    for (const auto& c : cases) {
        const fs::path input = dir / (std::string(c.name) + ".png");
        writeBytes(input, c.bytes);
        const tool_run::Result r = convert(input);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.errors;
        EXPECT_EQ(readAll(dir / "out" / "pic.bin"), expectedPixels()) << c.name;
    }
}

// Every refusal with the converter's memory bounded whatever the file
// declares, and no output made.
TEST_F(PicconvHostile, RefusesBadImageDataAndHugeChunks)
{
    const std::string raw = png_bytes::rawRows(kSamples, 12), end = png_bytes::chunk("IEND", "");
    const std::string rows = png_bytes::deflated(raw);
    const std::string header = png_bytes::start(4, 2);
    const std::string interlacedHeader =
        png_bytes::kSignature +
        png_bytes::chunk("IHDR", png_bytes::bigEndian(4) + png_bytes::bigEndian(2) +
                                     std::string{8, 2, 0, 0, 1});
    const auto declared = [&](const char* kind, uint32_t length) {
        return png_bytes::declaredChunk(header, kind, length);
    };
    const png_bytes::RefusedFile cases[] = {
        {"rows_run_on",
         header + png_bytes::chunk("IDAT", png_bytes::deflated(raw + std::string(1 << 20, '\0'))) +
             end,
         0, "corrupt or truncated PNG (Extra compressed data in IDAT)"},
        {"image_data_after_its_end",
         header + png_bytes::chunk("IDAT", rows) + png_bytes::chunk("IDAT", "more") + end, 0,
         "corrupt or truncated PNG (Extra compression data in IDAT)"},
        {"rows_stop_short",
         header + png_bytes::chunk("IDAT", png_bytes::deflated(raw.substr(0, 13))) + end, 0,
         "corrupt or truncated PNG (the image data ends before the last row)"},
        // Adam7's passes of a 4 x 2 picture hold more than 20 bytes.
        {"interlaced_rows_stop_short",
         interlacedHeader + png_bytes::chunk("IDAT", png_bytes::deflated(std::string(20, '\0'))) +
             end,
         0, "corrupt or truncated PNG (the image data ends before the last row)"},
        {"no_end", header + png_bytes::chunk("IDAT", rows), 0,
         "corrupt or truncated PNG (the file ends before its IEND chunk)"},
        {"palette_suggestion_99MiB", declared("sPLT", 99u << 20), (99u << 20) + 64,
         "corrupt or truncated PNG (sPLT: chunk data is too large)"},
        {"palette_suggestion_1GiB", declared("sPLT", 1u << 30), (1u << 30) + 64,
         "corrupt or truncated PNG (sPLT: chunk data is too large)"},
        {"text_5MiB", declared("tEXt", 5u << 20), (5u << 20) + 64,
         "corrupt or truncated PNG (tEXt: chunk data is too large)"},
        {"profile_1GiB", declared("iCCP", 1u << 30), (1u << 30) + 64,
         "corrupt or truncated PNG (iCCP: chunk data is too large)"},
    };
    for (const auto& c : cases) {
        const fs::path input = dir / (std::string(c.name) + ".png");
        png_bytes::write(input, c);
        const tool_run::Result r = convert(input);
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.errors;
        EXPECT_NE(r.errors.find(input.string() + ": " + c.fault), std::string::npos)
            << c.name << ": " << r.errors;
        EXPECT_LT(r.peakKilobytes, 64 * 1024) << c.name << ": peak resident size";
        EXPECT_TRUE(fs::is_empty(dir / "out")) << c.name;
        fs::remove(input);
    }
}

// Image data without end, through a pipe: the converter stops at the first
// byte past the last row, so it takes no more of the pipe than its reading
// piece and the pipe's buffer, however much more there is.
TEST_F(PicconvHostile, StopsReadingAtTheLastRow)
{
    const png_bytes::EndlessImage image = png_bytes::endlessImage(4, 2, 8, 2, kSamples);
    const tool_run::PipedInput piped{image.start, image.more, 4 << 20};
    const tool_run::Result r = convert("/dev/fd/3", dir / "out", dir / "out", "pic", &piped);
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_NE(r.errors.find("Extra compressed data in IDAT"), std::string::npos) << r.errors;
    EXPECT_LT(r.bytesTaken, size_t(1) << 20) << "bytes of the pipe taken";
}

// A path can hold anything a name can: a newline and a preprocessor line, a
// quote, a backslash that would join the next line to a comment. The header
// and the assembler file must still say only what the converter means.
TEST_F(PicconvHostile, KeepsPathsOutOfTheGeneratedSource)
{
    const fs::path picture = dir / "in\n#error injected from the input path\\";
    const fs::path data = dir / "data \"\n.error \"injected\"\\",
                   headers = dir / "headers\n#error injected";
    for (const fs::path& folder : {data, headers})
        fs::create_directories(folder);
    writeBytes(picture, png_bytes::file(4, 2, 8, 2, kSamples));
    const tool_run::Result r = convert(picture.string(), data, headers);
    ASSERT_EQ(r.status, 0) << r.errors;

    const std::string header = readAll(headers / "pic.h");
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 2) << header;
    EXPECT_EQ(header.find("#error"), header.rfind("#error")) << "only inside the comment:\n"
                                                             << header;
    const tool_run::Result compiled =
        tool_run::run(HOST_CXX,
                      {"-fsyntax-only", "-I", DSSPIN_PLATFORM_DIR, "-I", DSSPIN_INCLUDE_DIR, "-x",
                       "c++", (headers / "pic.h").string()},
                      dir);
    EXPECT_EQ(compiled.status, 0) << compiled.errors;
    const fs::path object = dir / "pic.o";
    const tool_run::Result assembled = tool_run::run(
        HOST_CXX, {"-c", "-x", "assembler", (data / "pic.s").string(), "-o", object.string()},
        dir);
    EXPECT_EQ(assembled.status, 0) << assembled.errors;
    // The pixels came in through .incbin, so the quoted path named the file.
    const std::string bytes = readAll(object);
    EXPECT_NE(bytes.find(expectedPixels()), std::string::npos);
}

} // namespace
