// The balls example: in every frame the upper screen shows the demo's
// picture with one white disc on it, nothing left of the disc's earlier
// places, and the disc moves.
#include "support/program_run.h"
#include "reference/primitives_reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using programs::kScreen;

constexpr int kRadius = 12;
constexpr u16 kBallColour = 0xFFFF;

// Long enough for the disc to turn back at each of the four edges.
constexpr int kFrames = 240;

struct Centre {
    int x, y;
};

// The centre of the one disc in `rgb` (the upper screen of a recorded
// frame), from the box round the pixels that differ from the picture.
Centre findDisc(const std::vector<unsigned char>& rgb, const std::vector<u16>& picture)
{
    int left = 256, right = -1, top = 192, bottom = -1;
    for (int p = 0; p < kScreen; ++p) {
        unsigned char background[3];
        programs::shownRgb(picture[p], background);
        if (rgb[3 * p] != background[0] || rgb[3 * p + 1] != background[1] ||
            rgb[3 * p + 2] != background[2]) {
            left = std::min(left, p % 256), right = std::max(right, p % 256);
            top = std::min(top, p / 256), bottom = std::max(bottom, p / 256);
        }
    }
    return {(left + right) / 2, (top + bottom) / 2};
}

TEST(BallsExample, EveryFrameShowsOneDiscOnTheCleanPicture)
{
    const std::string folder = std::string(DSSPIN_TEST_OUTPUT_DIR) + "/balls-frames";
    programs::runAndRecord(DSSPIN_EXAMPLE, kFrames, folder);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::vector<u16> upper =
        programs::readPicture(DSSPIN_PICTURES_DIR, "zuvak_fun_img_bin", kScreen);
    const std::vector<u16> lower =
        programs::readPicture(DSSPIN_PICTURES_DIR, "splash_bounce_img_bin", kScreen);

    std::vector<Centre> centres;
    for (int frame = 1; frame <= kFrames; ++frame) {
        const std::vector<unsigned char> rgb = programs::readFrame(folder, frame);
        ASSERT_EQ(rgb.size(), size_t(2 * kScreen * 3)) << "frame " << frame;
        const Centre centre = findDisc(rgb, upper);
        centres.push_back(centre);

        // The screen must be the picture with exactly this one disc on it.
        std::vector<u16> expected = upper;
        referenceBall(expected.data(), centre.x, centre.y, kRadius, kBallColour);
        expected.insert(expected.end(), lower.begin(), lower.end());
        for (int p = 0; p < 2 * kScreen; ++p) {
            unsigned char want[3];
            programs::shownRgb(expected[p], want);
            ASSERT_TRUE(rgb[3 * p] == want[0] && rgb[3 * p + 1] == want[1] &&
                        rgb[3 * p + 2] == want[2])
                << "frame " << frame << ", " << (p < kScreen ? "upper" : "lower")
                << " screen, column " << p % 256 << ", row " << (p % kScreen) / 256
                << " (disc found at " << centre.x << ", " << centre.y << ")";
        }
    }

    // It moves every frame, by a few pixels, and visits all four edges.
    int leftmost = 256, rightmost = 0, highest = 192, lowest = 0;
    for (int frame = 1; frame < kFrames; ++frame) {
        const Centre a = centres[frame - 1], b = centres[frame];
        EXPECT_TRUE(a.x != b.x || a.y != b.y) << "still at frame " << frame + 1;
        EXPECT_LE(std::abs(a.x - b.x) + std::abs(a.y - b.y), 8) << "jump at frame " << frame + 1;
        leftmost = std::min(leftmost, b.x), rightmost = std::max(rightmost, b.x);
        highest = std::min(highest, b.y), lowest = std::max(lowest, b.y);
    }
    EXPECT_LE(leftmost, 1 + kRadius + 3);
    EXPECT_GE(rightmost, 255 - kRadius - 3);
    EXPECT_LE(highest, 1 + kRadius + 2);
    EXPECT_GE(lowest, 191 - kRadius - 2);
}

} // namespace
