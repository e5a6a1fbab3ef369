// The whole program, end to end: runs dsspin headless for N frames, saves
// video memory and compares it with what N passes of the loop must leave,
// worked out here from the raw pictures and the plain renderer oracle.
#include "reference/rotated_reference.h"
#include "support/program_run.h"
#include "support/turn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using programs::kBank;
using programs::kScreen;

std::vector<u16> readPicture(const char* symbol, int pixels)
{
    return programs::readPicture(DSSPIN_PICTURES_DIR, symbol, pixels);
}

// Banks A and B hold the main bitmap: the shown rows 0-191, then from row
// 192 the off-screen copy of the background. Bank C is the lower screen.
std::vector<u16> expectedVram(int frames)
{
    std::vector<u16> small = readPicture("click1_img_bin", 86 * 77);
    std::vector<u16> upper = readPicture("zuvak_fun_img_bin", kScreen);
    std::vector<u16> lower = readPicture("splash_bounce_img_bin", kScreen);

    std::vector<u16> vram(4 * kBank, 0);
    u16* shown = vram.data();
    u16* copy = vram.data() + kScreen;
    std::copy(upper.begin(), upper.end(), shown);
    std::copy(upper.begin(), upper.end(), copy);
    std::copy(lower.begin(), lower.end(), vram.data() + 2 * kBank);

    float angle = 0;
    for (int pass = 0; pass < frames; ++pass, angle = nextAngle(angle))
        referenceRotatedBitMap(copy, shown, 50, 80, small.data(), 0, 0, 86, 77, angle);
    return vram;
}

class WholeProgram : public ::testing::TestWithParam<int> {};

TEST_P(WholeProgram, VideoMemoryAfterFrames)
{
    const int frames = GetParam();
    const std::string dump =
        std::string(DSSPIN_TEST_OUTPUT_DIR) + "/vram-" + std::to_string(frames) + ".bin";
    const std::vector<u16> vram = programs::runAndSaveVram(DSSPIN_PROGRAM, frames, dump).pixels;
    ASSERT_FALSE(HasFailure());
    const std::vector<u16> expected = expectedVram(frames);
    for (int k = 0; k < 4 * kBank; ++k)
        ASSERT_EQ(vram[k], expected[k])
            << "bank " << char('A' + k / kBank) << ", pixel " << k % kBank << " (row "
            << (k % kBank) / 256 << ", column " << k % 256 << ")";
}

INSTANTIATE_TEST_SUITE_P(Frames, WholeProgram, ::testing::Values(1, 2, 315, 1000));

} // namespace
