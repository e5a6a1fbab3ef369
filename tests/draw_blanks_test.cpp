// The forward-mapped rotation: its figures at angle 0 and 0.5, the pivot
// that stays put, bit-for-bit agreement with the plain oracle in reference/
// over random arguments, and nothing stored for a turn that is not finite.
#include "prep.h"
#include "reference/primitives_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// Pixel k holds k, so every stored pixel names the element it came from.
std::vector<u16> numberedPicture(int length)
{
    std::vector<u16> picture(length);
    for (int k = 0; k < length; ++k)
        picture[k] = k & 0x7FFF;
    return picture;
}

// Draws into a visible area cleared to 0, so a stored pixel is one with
// bit 15 set, and checks the guard memory.
struct Drawn {
    GuardedScreen screen;
    std::vector<u16> picture;

    Drawn(u16 bufferX, u16 bufferY, u16 width, u8 height, float angle)
        : picture(numberedPicture(width * height))
    {
        screen.fillVisible(0);
        drawBitmapWithBlanks(nullptr, screen.screen, bufferX, bufferY, picture.data(), 0, 0,
                             width, height, angle);
        EXPECT_TRUE(screen.guardIntact());
    }
    bool stored(int column, int row) const { return screen.at(column, row) & 0x8000; }
    int element(int column, int row) const { return screen.at(column, row) & 0x7FFF; }
    int storedCount() const
    {
        int count = 0;
        for (int k = 0; k < GuardedScreen::kVisible; ++k)
            count += (screen.screen[k] & 0x8000) != 0;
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

TEST(BitmapWithBlanks, OddHeightFoldsTwoColumnsTogetherAndTheLastStays)
{
    Drawn drawn(10, 10, 5, 3, 0.0f);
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
    Drawn drawn(0, 0, 3, 3, 0.0f);
    EXPECT_EQ(drawn.storedCount(), 1);
    EXPECT_EQ(drawn.element(1, 1), 2 + 3 * 2);

    std::vector<Landing> landings = referenceBlankLandings(0, 0, 0, 0, 3, 3, 0.0f);
    std::vector<int> elements;
    for (const Landing& landing : landings) {
        EXPECT_EQ(std::make_pair(landing.column, landing.row), std::make_pair(1, 1));
        elements.push_back(landing.element);
    }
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
            int column = j <= 38 ? 50 + j : 49 + j;
            EXPECT_EQ(drawn.element(column, 80 + i), j + kDemoWidth * i);
        }
    }
}

TEST(BitmapWithBlanks, DemoPictureAtHalfARadian)
{
    Drawn drawn(kDemoX, kDemoY, kDemoWidth, kDemoHeight, 0.5f);
    EXPECT_EQ(drawn.storedCount(), 5628);

    std::vector<Landing> landings =
        referenceBlankLandings(kDemoX, kDemoY, 0, 0, kDemoWidth, kDemoHeight, 0.5f);
    ASSERT_EQ(landings.size(), 6622u);
    auto landingOf = [&](int j, int i) {
        const Landing& landing = landings[i * kDemoWidth + j];
        EXPECT_EQ(landing.element, i * kDemoWidth + j);
        return std::make_pair(landing.column, landing.row);
    };
    EXPECT_EQ(landingOf(0, 0), std::make_pair(75, 67));
    EXPECT_EQ(landingOf(85, 0), std::make_pair(149, 108));
    EXPECT_EQ(landingOf(85, 76), std::make_pair(112, 174));
    EXPECT_EQ(landingOf(0, 76), std::make_pair(40, 133));
}

// The pivot is column 38.5, row 43 of the 86 x 77 picture, so the two
// pixels beside it land on the same frame-buffer pixel whatever the turn.
TEST(BitmapWithBlanks, PivotStaysInPlaceAtEveryAngle)
{
    std::vector<float> angles;
    for (int k = -700; k <= 700; ++k)
        angles.push_back(k * 0.01f);
    angles.push_back(1e6f);
    for (float angle : angles) {
        SCOPED_TRACE(angle);
        int pivotStores = 0;
        for (const Landing& landing :
             referenceBlankLandings(kDemoX, kDemoY, 0, 0, kDemoWidth, kDemoHeight, angle)) {
            if (landing.element == 43 * kDemoWidth + 38 || landing.element == 43 * kDemoWidth + 39) {
                EXPECT_EQ(std::make_pair(landing.column, landing.row), std::make_pair(88, 123));
                ++pivotStores;
            }
        }
        EXPECT_EQ(pivotStores, 2);
        EXPECT_TRUE(Drawn(kDemoX, kDemoY, kDemoWidth, kDemoHeight, angle).stored(88, 123));
    }
}

TEST(BitmapWithBlanks, NeverReadsTheSourceBuffer)
{
    std::vector<u16> picture = numberedPicture(kDemoWidth * kDemoHeight);
    GuardedScreen withoutSource, ontoItself;
    drawBitmapWithBlanks(nullptr, withoutSource.screen, kDemoX, kDemoY, picture.data(), 0, 0,
                         kDemoWidth, kDemoHeight, 1.1f);
    drawBitmapWithBlanks(ontoItself.screen, ontoItself.screen, kDemoX, kDemoY, picture.data(), 0,
                         0, kDemoWidth, kDemoHeight, 1.1f);
    EXPECT_EQ(withoutSource.memory, ontoItself.memory);
}

TEST(BitmapWithBlanks, NonFiniteAnglesDrawNothing)
{
    std::vector<u16> picture = numberedPicture(kDemoWidth * kDemoHeight);
    for (float angle : {std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()}) {
        GuardedScreen untouched, drawn;
        drawBitmapWithBlanks(nullptr, drawn.screen, kDemoX, kDemoY, picture.data(), 0, 0,
                             kDemoWidth, kDemoHeight, angle);
        EXPECT_EQ(drawn.memory, untouched.memory) << angle;
    }
}

// Random pictures, offsets, places and turns, some wide enough for the
// element numbers to wrap past 65535; the picture holds exactly the
// elements the arguments reach, so a tool such as valgrind would catch a
// read past its end.
TEST(BitmapWithBlanks, MatchesTheOracleOnRandomArguments)
{
    std::mt19937 random(2024);
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int call = 0; call < 600; ++call) {
        bool wide = call % 10 == 0;
        u16 width = wide ? uniform(300, 65535) : uniform(0, 300);
        u8 height = wide ? uniform(1, 3) : uniform(0, 255);
        u8 bitmapX = uniform(0, 255), bitmapY = uniform(0, 255);
        bool far = call % 7 == 0;
        u16 bufferX = far ? uniform(0, 65535) : uniform(0, 300);
        u16 bufferY = far ? uniform(0, 65535) : uniform(0, 250);
        float angle = std::uniform_real_distribution<float>(-10.0f, 10.0f)(random);
        long long reach = bitmapX + (static_cast<long long>(bitmapY) + height) * width;
        std::vector<u16> picture(std::max<long long>(std::min<long long>(reach, 65536), 1));
        for (u16& pixel : picture)
            pixel = random();
        SCOPED_TRACE(::testing::Message() << "width " << width << " height " << int(height)
                                          << " bitmap " << int(bitmapX) << "," << int(bitmapY)
                                          << " at " << bufferX << "," << bufferY << " angle "
                                          << angle);

        GuardedScreen drawn, expected;
        drawBitmapWithBlanks(nullptr, drawn.screen, bufferX, bufferY, picture.data(), bitmapX,
                             bitmapY, width, height, angle);
        referenceBitmapWithBlanks(nullptr, expected.screen, bufferX, bufferY, picture.data(),
                                  bitmapX, bitmapY, width, height, angle);
        ASSERT_TRUE(drawn.guardIntact());
        ASSERT_EQ(drawn.memory, expected.memory);
    }
}

} // namespace
