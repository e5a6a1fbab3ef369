// The forward-mapped rotation's figures: angle 0 and 0.5, the pivot that
// stays put, the source never read, and nothing stored for a turn that is
// not finite. The comparison with the oracle over many arguments is
// draw_oracle_test's.
#include "prep.h"
#include "reference/primitives_reference.h"
#include "support/guarded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace {

// Pixel k holds k, so every stored pixel names the element it came from.
std::vector<u16> numberedPicture(int length)
{
    std::vector<u16> picture(length);
    // The largest picture here has 86 * 77 = 6622 pixels, so the mask leaves the numbers distinct.
    // It keeps bit 15 clear in the picture, so that the bit on screen can only come from the
    // drawing.
    for (int k = 0; k < length; ++k)
        picture[k] = k & 0x7FFF;
    return picture;
}

// Draws into a visible area cleared to 0, so a stored pixel is one with
// bit 15 set, and checks the guard memory.
struct Drawn {
    guarded::Screen screen;
    std::vector<u16> picture;

    Drawn(u16 bufferX, u16 bufferY, u16 width, u8 height, float angle)
        : picture(numberedPicture(width * height))
    {
        screen.fillVisible(0);
        // The source is null because the routine draws without reading it; the screen cleared
        // above takes the place of a background.
        drawBitmapWithBlanks(nullptr, screen.pixels(), bufferX, bufferY, picture.data(), 0, 0,
                             width, height, angle);
        EXPECT_TRUE(screen.hiddenRowsIntact());
    }
    bool stored(int column, int row) const { return screen.at(column, row) & 0x8000; }
    // Returns 0 both for a cleared pixel and for picture element 0, so ask stored() where the two
    // must be told apart.
    int element(int column, int row) const { return screen.at(column, row) & 0x7FFF; }
    // Counts pixels of the screen, not stores: picture pixels that land on the same place count
    // once.
    int storedCount() const
    {
        int count = 0;
        for (int k = 0; k < guarded::Screen::kVisible; ++k)
            count += (screen.pixels()[k] & 0x8000) != 0;
        return count;
    }
};

constexpr u16 kDemoX = 50, kDemoY = 80, kDemoWidth = 86;
constexpr u8 kDemoHeight = 77;

TEST(BitmapWithBlanks, EvenSizesAtAngleZeroAreAPlainCopy)
{
    Drawn drawn(10, 10, 4, 2, 0.0f);
    EXPECT_EQ(drawn.storedCount(), 8);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(drawn.screen.at(10 + j, 10 + i), (j + 4 * i) | 0x8000);
}

TEST(BitmapWithBlanks, OddHeightFoldsTwoColumnsLastStays)
{
    Drawn drawn(10, 10, 5, 3, 0.0f);
    // Half of the height 3 is 1.5, so picture columns 1 and 2 lie half a pixel to either side of
    // it and both land on column 11. The 15 picture pixels thus fill 4 columns of 3 rows, 12 in
    // all, and column 14 stays empty.
    const int columnOf[5] = {10, 11, 11, 12, 13};
    EXPECT_EQ(drawn.storedCount(), 12);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 5; ++j) {
            int keptColumn = j == 1 ? 2 : j; // column 11 keeps picture column 2
            EXPECT_EQ(drawn.element(columnOf[j], 10 + i), keptColumn + 5 * i);
        }
        EXPECT_FALSE(drawn.stored(14, 10 + i));
    }
}

TEST(BitmapWithBlanks, ColumnZeroAndRowZeroAreNeverWritten)
{
    // Picture columns 1 and 2 share column 1, and rows 1 and 2 share row 1. The five picture
    // pixels in column 0 or row 0 are dropped, and the other four meet at (1, 1), where the last
    // one drawn, element 8, stays.
    Drawn drawn(0, 0, 3, 3, 0.0f);
    EXPECT_EQ(drawn.storedCount(), 1);
    EXPECT_EQ(drawn.element(1, 1), 2 + 3 * 2);

    std::vector<Landing> landings = referenceBlankLandings(0, 0, 0, 0, 3, 3, 0.0f);
    std::vector<int> elements;
    for (const Landing& landing : landings) {
        EXPECT_EQ(std::make_pair(landing.column, landing.row), std::make_pair(1, 1));
        elements.push_back(landing.element);
    }
    // The oracle lists landings in drawing order, overwritten ones included, so the last entry is
    // the element found on the screen.
    EXPECT_EQ(elements, (std::vector<int>{1 + 3, 2 + 3, 1 + 6, 2 + 6}));
}

TEST(BitmapWithBlanks, EmptyPicturesStoreNothing)
{
    EXPECT_EQ(Drawn(10, 10, 0, 5, 0.3f).storedCount(), 0);
    EXPECT_EQ(Drawn(10, 10, 5, 0, 0.3f).storedCount(), 0);
}

TEST(BitmapWithBlanks, DemoPictureAtAngleZero)
{
    Drawn drawn(kDemoX, kDemoY, kDemoWidth, kDemoHeight, 0.0f);
    // 86 picture columns fold into 85, and 85 * 77 = 6545.
    EXPECT_EQ(drawn.storedCount(), 6545);
    for (int row = 0; row < 192; ++row)
        for (int column = 0; column < 256; ++column)
            if (drawn.stored(column, row)) {
                EXPECT_TRUE(column >= 50 && column <= 134 && row >= 80 && row <= 156);
            }
    for (int i = 0; i < kDemoHeight; ++i) {
        for (int j = 0; j < kDemoWidth; ++j) {
            if (j == 38)
                continue; // shares column 88 with picture column 39, which stays
            // Up to the fold a column keeps its offset from 50, and after it everything sits one
            // place further left: column 39 lands on 88 and column 85 on 134.
            int column = j <= 38 ? 50 + j : 49 + j;
            EXPECT_EQ(drawn.element(column, 80 + i), j + kDemoWidth * i);
        }
    }
}

TEST(BitmapWithBlanks, DemoPictureAtHalfARadian)
{
    Drawn drawn(kDemoX, kDemoY, kDemoWidth, kDemoHeight, 0.5f);
    // All 6622 picture pixels land on the screen, but 994 of them fall on a place that another one
    // also takes, leaving 5628.
    EXPECT_EQ(drawn.storedCount(), 5628);

    std::vector<Landing> landings =
        referenceBlankLandings(kDemoX, kDemoY, 0, 0, kDemoWidth, kDemoHeight, 0.5f);
    // Has to stop the test on failure, because landingOf indexes the list by picture position,
    // which holds only if no landing was dropped.
    ASSERT_EQ(landings.size(), 6622u);
    auto landingOf = [&](int j, int i) {
        const Landing& landing = landings[i * kDemoWidth + j];
        EXPECT_EQ(landing.element, i * kDemoWidth + j);
        return std::make_pair(landing.column, landing.row);
    };
    // The four corners of the picture, which pin down the direction of the turn as well as its
    // centre.
    EXPECT_EQ(landingOf(0, 0), std::make_pair(75, 67));
    EXPECT_EQ(landingOf(85, 0), std::make_pair(149, 108));
    EXPECT_EQ(landingOf(85, 76), std::make_pair(112, 174));
    EXPECT_EQ(landingOf(0, 76), std::make_pair(40, 133));
}

// The pivot is column 38.5, row 43 of the 86 x 77 picture, so the two
// pixels beside it land on the same frame-buffer pixel whatever the turn.
TEST(BitmapWithBlanks, PivotStaysInPlaceAtEveryAngle)
{
    // From -7 to 7 radians, more than a full turn each way, and then one very large angle.
    std::vector<float> angles;
    for (int k = -700; k <= 700; ++k)
        angles.push_back(k * 0.01f);
    angles.push_back(1e6f);
    for (float angle : angles) {
        SCOPED_TRACE(angle);
        int pivotStores = 0;
        for (const Landing& landing :
             referenceBlankLandings(kDemoX, kDemoY, 0, 0, kDemoWidth, kDemoHeight, angle)) {
            if (landing.element == 43 * kDemoWidth + 38 ||
                landing.element == 43 * kDemoWidth + 39) {
                EXPECT_EQ(std::make_pair(landing.column, landing.row), std::make_pair(88, 123));
                ++pivotStores;
            }
        }
        // Without this count the test would also pass if neither pixel landed at all.
        EXPECT_EQ(pivotStores, 2);
        // Only bit 15 is checked here, since a later picture pixel may land on the same place and
        // replace the element.
        EXPECT_TRUE(Drawn(kDemoX, kDemoY, kDemoWidth, kDemoHeight, angle).stored(88, 123));
    }
}

TEST(BitmapWithBlanks, NeverReadsTheSourceBuffer)
{
    std::vector<u16> picture = numberedPicture(kDemoWidth * kDemoHeight);
    guarded::Screen withoutSource, ontoItself;
    drawBitmapWithBlanks(nullptr, withoutSource.pixels(), kDemoX, kDemoY, picture.data(), 0, 0,
                         kDemoWidth, kDemoHeight, 1.1f);
    // Here the source changes while the picture is drawn, so a routine that read it could give
    // another result than the one given no source.
    drawBitmapWithBlanks(ontoItself.pixels(), ontoItself.pixels(), kDemoX, kDemoY, picture.data(),
                         0, 0, kDemoWidth, kDemoHeight, 1.1f);
    EXPECT_TRUE(withoutSource.sameMemory(ontoItself));
}

TEST(BitmapWithBlanks, NonFiniteAnglesDrawNothing)
{
    std::vector<u16> picture = numberedPicture(kDemoWidth * kDemoHeight);
    // Sine and cosine of an infinity or a NaN are NaN, so no picture pixel has a place to land.
    // The whole memory is compared with a fresh screen, guard rows included, to catch a stray
    // store.
    for (float angle :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()}) {
        guarded::Screen untouched, drawn;
        drawBitmapWithBlanks(nullptr, drawn.pixels(), kDemoX, kDemoY, picture.data(), 0, 0,
                             kDemoWidth, kDemoHeight, angle);
        EXPECT_TRUE(drawn.sameMemory(untouched)) << angle;
    }
}

} // namespace
