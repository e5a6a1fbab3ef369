// The lines example: a fan of lines from the middle of the upper screen to
// its edge, one more each frame, each line in one colour, on the demo's
// picture, which comes back whole when a new fan starts.
#include "support/program_run.h"
#include "reference/primitives_reference.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using programs::kScreen;

constexpr int kLinesPerFan = 112;

// The fan's end points: clockwise round the edge from the top-left corner,
// 8 pixels apart.
void fanEnd(int k, int& x, int& y)
{
    if (k < 32) {
        x = 8 * k, y = 0;
    } else if (k < 56) {
        x = 255, y = 8 * (k - 32);
    } else if (k < 88) {
        x = 255 - 8 * (k - 56), y = 191;
    } else {
        x = 0, y = 191 - 8 * (k - 88);
    }
}

class LinesExample : public ::testing::TestWithParam<int> {};

// Every pixel off the fan shows the picture; the pixels a line keeps (those
// no later line drew over) share one colour, which differs from the picture
// somewhere along it.
TEST_P(LinesExample, ShowsTheFanDrawnSoFar)
{
    const int frames = GetParam();
    programs::Vram vram = programs::runAndSaveVram(
        DSSPIN_EXAMPLE, frames,
        std::string(DSSPIN_TEST_OUTPUT_DIR) + "/lines-" + std::to_string(frames) + ".bin");
    const std::vector<u16> upper =
        programs::readPicture(DSSPIN_PICTURES_DIR, "zuvak_fun_img_bin", kScreen);
    const std::vector<u16> lower =
        programs::readPicture(DSSPIN_PICTURES_DIR, "splash_bounce_img_bin", kScreen);

    // Which line last drew each pixel; the fan starts afresh every 112 frames.
    const int lines = (frames - 1) % kLinesPerFan + 1;
    std::vector<int> owner(kScreen, -1);
    for (int k = 0; k < lines; ++k) {
        int x, y;
        fanEnd(k, x, y);
        for (const LinePixel& pixel : referenceLinePath(128, 96, x, y))
            owner[pixel.row * 256 + pixel.column] = k;
    }

    std::vector<int> colour(lines, -1);
    std::vector<bool> visible(lines, false);
    for (int p = 0; p < kScreen; ++p) {
        const u16 shown = vram.upper()[p];
        const int k = owner[p];
        if (k < 0) {
            ASSERT_EQ(shown, upper[p]) << "off the fan: column " << p % 256 << ", row " << p / 256;
            continue;
        }
        if (colour[k] < 0)
            colour[k] = shown;
        ASSERT_EQ(shown, colour[k])
            << "line " << k << ": column " << p % 256 << ", row " << p / 256;
        visible[k] = visible[k] || shown != upper[p];
    }
    for (int k = 0; k < lines; ++k)
        EXPECT_TRUE(visible[k]) << "line " << k << " cannot be told from the picture";

    for (int p = 0; p < kScreen; ++p) {
        ASSERT_EQ(vram.copy()[p], upper[p]) << "clean copy, element " << p;
        ASSERT_EQ(vram.lower()[p], lower[p]) << "lower screen, element " << p;
    }
}

// One line; part of the fan; the whole fan; a new fan on a wiped screen.
INSTANTIATE_TEST_SUITE_P(Frames, LinesExample, ::testing::Values(1, 45, 112, 150));

} // namespace
