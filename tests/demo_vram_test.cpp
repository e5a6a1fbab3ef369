// The whole program, end to end: runs dsspin headless for N frames, saves
// video memory and compares it with what N passes of the loop must leave,
// worked out here from the raw pictures and the plain renderer oracle.
#include "reference/rotated_reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kScreen = 256 * 192;    // pixels of a full-screen picture
constexpr int kBank = 131072 / 2;     // pixels of a 128 KiB VRAM bank
constexpr int kDumpPixels = 4 * kBank; // banks A, B, C, D in a row

std::vector<char> readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<u16> readPicture(const char* symbol, int pixels)
{
    std::vector<char> bytes = readBytes(std::string(DSSPIN_PICTURES_DIR) + "/" + symbol + ".bin");
    EXPECT_EQ(bytes.size(), size_t(pixels) * 2) << symbol;
    std::vector<u16> picture(pixels);
    std::memcpy(picture.data(), bytes.data(), std::min(bytes.size(), picture.size() * 2));
    return picture;
}

// Banks A and B hold the main bitmap: the shown rows 0-191, then from row
// 192 the off-screen copy of the background. Bank C is the lower screen.
std::vector<u16> expectedVram(int frames)
{
    std::vector<u16> small = readPicture("click1_img_bin", 86 * 77);
    std::vector<u16> upper = readPicture("zuvak_fun_img_bin", kScreen);
    std::vector<u16> lower = readPicture("splash_bounce_img_bin", kScreen);

    std::vector<u16> vram(kDumpPixels, 0);
    u16* shown = vram.data();
    u16* copy = vram.data() + kScreen;
    std::copy(upper.begin(), upper.end(), shown);
    std::copy(upper.begin(), upper.end(), copy);
    std::copy(lower.begin(), lower.end(), vram.data() + 2 * kBank);

    float angle = 0;
    for (int pass = 0; pass < frames; ++pass) {
        referenceRotatedBitMap(copy, shown, 50, 80, small.data(), 0, 0, 86, 77, angle);
        angle = (float)((double)angle + 0.02);
    }
    return vram;
}

class WholeProgram : public ::testing::TestWithParam<int> {};

TEST_P(WholeProgram, VideoMemoryAfterFrames)
{
    const int frames = GetParam();
    const std::string dump =
        std::string(DSSPIN_TEST_OUTPUT_DIR) + "/vram-" + std::to_string(frames) + ".bin";
    std::remove(dump.c_str());
    const std::string command = std::string(DSSPIN_PROGRAM) +
                                " --headless --unpaced --frames " + std::to_string(frames) +
                                " --save-vram " + dump;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<char> bytes = readBytes(dump);
    ASSERT_EQ(bytes.size(), size_t(kDumpPixels) * 2);
    std::vector<u16> vram(kDumpPixels);
    std::memcpy(vram.data(), bytes.data(), bytes.size());
    std::vector<u16> expected = expectedVram(frames);

    for (int k = 0; k < kDumpPixels; ++k)
        ASSERT_EQ(vram[k], expected[k])
            << "bank " << char('A' + k / kBank) << ", pixel " << k % kBank << " (row "
            << (k % kBank) / 256 << ", column " << k % 256 << ")";
}

INSTANTIATE_TEST_SUITE_P(Frames, WholeProgram, ::testing::Values(1, 2, 315, 1000));

} // namespace
