// The blanks example: the same picture turning on both screens, solid above
// (inverse mapping) and with blanks below (forward mapping), each on a
// plain background that the previous frame's picture no longer marks.
#include "support/program_run.h"
#include "support/turn.h"
#include "reference/primitives_reference.h"
#include "reference/rotated_reference.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using programs::kScreen;

constexpr u16 kBackground = 0xFC1F; // the example's plain magenta

std::vector<u16> smallPicture()
{
    return programs::readPicture(DSSPIN_PICTURES_DIR, "click1_img_bin", 86 * 77);
}

// The angle the example draws at in its last frame: it steps as the demo
// does, once a frame.
float angleAtFrame(int frames) { return angleOfPass(frames - 1); }

programs::Vram runBlanks(int frames)
{
    return programs::runAndSaveVram(DSSPIN_EXAMPLE, frames,
                                    std::string(DSSPIN_TEST_OUTPUT_DIR) + "/blanks-" +
                                        std::to_string(frames) + ".bin");
}

// Background pixels that no path of background pixels (left, right, up,
// down) joins to the edge of the screen: holes inside the picture.
int enclosedBackground(const u16* screen)
{
    std::vector<char> reached(kScreen, 0);
    std::vector<int> todo;
    auto visit = [&](int x, int y) {
        if (x < 0 || x >= 256 || y < 0 || y >= 192)
            return;
        const int k = y * 256 + x;
        if (!reached[k] && screen[k] == kBackground) {
            reached[k] = 1;
            todo.push_back(k);
        }
    };
    for (int x = 0; x < 256; ++x) {
        visit(x, 0);
        visit(x, 191);
    }
    for (int y = 0; y < 192; ++y) {
        visit(0, y);
        visit(255, y);
    }
    while (!todo.empty()) {
        const int k = todo.back();
        todo.pop_back();
        visit(k % 256 - 1, k / 256);
        visit(k % 256 + 1, k / 256);
        visit(k % 256, k / 256 - 1);
        visit(k % 256, k / 256 + 1);
    }
    int enclosed = 0;
    for (int k = 0; k < kScreen; ++k)
        enclosed += screen[k] == kBackground && !reached[k];
    return enclosed;
}

int pictureArea(const u16* screen)
{
    int area = 0;
    for (int k = 0; k < kScreen; ++k)
        area += screen[k] != kBackground;
    return area;
}

// What one draw at `angle` leaves on a plain screen, from the oracles.
std::vector<u16> upperAlone(float angle)
{
    std::vector<u16> picture = smallPicture();
    std::vector<u16> copy(kScreen, kBackground), shown(kScreen, kBackground);
    referenceRotatedBitMap(copy.data(), shown.data(), 85, 58, picture.data(), 0, 0, 86, 77, angle);
    return shown;
}

std::vector<u16> lowerAlone(float angle)
{
    std::vector<u16> picture = smallPicture();
    std::vector<u16> shown(kScreen, kBackground);
    referenceBitmapWithBlanks(shown.data(), shown.data(), 90, 53, picture.data(), 0, 0, 86, 77,
                              angle);
    return shown;
}

void expectScreen(const u16* screen, const std::vector<u16>& expected, const char* which)
{
    for (int k = 0; k < kScreen; ++k)
        ASSERT_EQ(screen[k], expected[k])
            << which << " screen, column " << k % 256 << ", row " << k / 256;
}

TEST(BlanksExample, UprightBothScreensAreSolid)
{
    programs::Vram vram = runBlanks(1);
    EXPECT_EQ(enclosedBackground(vram.upper()), 0);
    EXPECT_EQ(enclosedBackground(vram.lower()), 0);
    // Upright, the inverse mapping covers the picture and a column and a
    // row beyond it; the forward mapping folds picture column 39 onto 38.
    EXPECT_GE(pictureArea(vram.upper()), 86 * 77);
    EXPECT_EQ(pictureArea(vram.lower()), 85 * 77);
}

// Near an eighth of a turn the forward mapping misses the most positions.
TEST(BlanksExample, TurnedOnlyTheLowerScreenHasBlanks)
{
    const int frames = 40;
    programs::Vram vram = runBlanks(frames);
    EXPECT_EQ(enclosedBackground(vram.upper()), 0);
    EXPECT_GT(enclosedBackground(vram.lower()), 500);
    EXPECT_GT(pictureArea(vram.upper()), 6000);

    // Nothing of the 39 earlier frames is left on either screen, and the
    // upper screen's clean copy is still plain.
    const float angle = angleAtFrame(frames);
    expectScreen(vram.upper(), upperAlone(angle), "upper");
    expectScreen(vram.lower(), lowerAlone(angle), "lower");
    for (int k = 0; k < kScreen; ++k)
        ASSERT_EQ(vram.copy()[k], kBackground) << "copy, element " << k;
}

} // namespace
