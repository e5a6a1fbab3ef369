// The line, the distance and the two disc routines: their figures, the
// line's colour from chosen rand results, and far-off, huge or NaN
// arguments that must store nothing outside the visible area. The
// comparison with the oracles over many arguments is draw_oracle_test's,
// the safety over any arguments draw_safety_test's.
#include "prep.h"
#include "reference/primitives_reference.h"
#include "support/guarded.h"
#include "support/scripted_rand.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace {

using Position = std::pair<int, int>; // column, row
using Positions = std::set<Position>;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Positions of the visible area whose pixel differs from `before`.
Positions changed(const guarded::Screen& screen, const guarded::Screen& before)
{
    // A store that writes the value already there goes unseen, so callers fill both screens with a
    // value the routine under test does not store. Rows past 191 are not scanned here;
    // hiddenRowsIntact covers those.
    Positions positions;
    for (int row = 0; row < 192; ++row)
        for (int column = 0; column < 256; ++column)
            if (screen.at(column, row) != before.at(column, row))
                positions.insert({column, row});
    return positions;
}

// Both bounds are inclusive: rectangle(9, 10, 9, 10) is four positions. A last bound below its
// first gives the empty set.
Positions rectangle(int firstColumn, int lastColumn, int firstRow, int lastRow)
{
    Positions positions;
    for (int column = firstColumn; column <= lastColumn; ++column)
        for (int row = firstRow; row <= lastRow; ++row)
            positions.insert({column, row});
    return positions;
}

// Positions in both sets count once: the two 15-pixel bars of the radius 2.7 disc share 9
// positions and join to 21.
Positions joined(Positions a, const Positions& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// A line drawn in a colour no pattern pixel can be mistaken for: the
// visible area is cleared to 0 and rand gives 1, 1, 1.
Positions lineStores(int x1, int y1, int x2, int y2)
{
    guarded::Screen blank, screen;
    blank.fillVisible(0);
    screen.fillVisible(0);
    // The script must be in place before drawLine asks for its colour. Results of 1, 1, 1 fill the
    // three 5-bit fields, 0x7C00, 0x03E0 and 0x001F, giving 0x7FFF, which cannot be confused with
    // the cleared 0.
    scriptRand({1, 1, 1});
    drawLine(screen.pixels(), x1, y1, x2, y2);
    EXPECT_TRUE(screen.hiddenRowsIntact());
    for (const Position& position : changed(screen, blank))
        EXPECT_EQ(screen.at(position.first, position.second), 0x7FFF);
    return changed(screen, blank);
}

struct LineCase {
    int x1, y1, x2, y2;
    std::vector<Position> pixels; // in drawing order
};

// The count includes the starting pixel, so ten steps from column 10 to column 0 need a count of
// 11.
std::vector<Position> straight(Position from, int columnStep, int rowStep, int count)
{
    std::vector<Position> pixels;
    for (int k = 0; k < count; ++k)
        pixels.push_back({from.first + k * columnStep, from.second + k * rowStep});
    return pixels;
}

TEST(Line, StoresTheLaggingPathAndStopsShortOnTheMinorAxis)
{
    // The figures match a sum that grows by the minor length at each step and moves the minor axis
    // only once it exceeds the major length. From (0, 0) to (4, 2) the sums 2 and 4 stay in row 0,
    // 6 passes 4 and moves to row 1 leaving 2, and the next 4 stays: the path ends at (4, 1), not
    // (4, 2). With equal lengths the rows are the major axis.
    const std::vector<LineCase> cases = {
        {0, 0, 4, 4, {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        {20,
         20,
         10,
         25,
         {{20, 20},
          {19, 20},
          {18, 20},
          {17, 21},
          {16, 21},
          {15, 22},
          {14, 22},
          {13, 23},
          {12, 23},
          {11, 24},
          {10, 24}}},
        {10, 10, 0, 10, straight({10, 10}, -1, 0, 11)},
        {10, 10, 10, 0, straight({10, 10}, 0, -1, 11)},
        {10, 10, 10, 10, {{10, 10}}},
    };
    for (const LineCase& line : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << line.x1 << ", " << line.y1 << ") to ("
                                          << line.x2 << ", " << line.y2 << ")");
        std::vector<Position> path;
        for (const LinePixel& pixel : referenceLinePath(line.x1, line.y1, line.x2, line.y2))
            path.push_back({int(pixel.column), int(pixel.row)});
        // The oracle is held to the written figures too, in drawing order. The screen can show
        // only which pixels were stored, so drawLine is compared as a set.
        EXPECT_EQ(path, line.pixels);
        EXPECT_EQ(lineStores(line.x1, line.y1, line.x2, line.y2),
                  Positions(line.pixels.begin(), line.pixels.end()));
    }
}

TEST(Line, ColourSpillsFromThreeRandResults)
{
    struct ColourCase {
        int first, second, third;
        u16 color;
    };
    // Each result is multiplied by 31, shifted to its field and combined by OR, so large results
    // spill into the fields above. For 1, 2, 3 the parts are 0x7C00, 0x07C0 and 0x005D, giving
    // 0x7FDD; adding them would give 0x841D.
    const ColourCase cases[] = {
        {1, 0, 0, 0x7C00}, {0, 1, 0, 0x03E0}, {0, 0, 1, 0x001F},
        {2, 0, 0, 0xF800}, {1, 2, 3, 0x7FDD}, {0, 0, 0, 0x0000},
    };
    for (const ColourCase& c : cases) {
        guarded::Screen screen;
        scriptRand({c.first, c.second, c.third});
        // Counted as a difference, since only the calls made by this drawLine matter.
        long callsBefore = randCallCount();
        drawLine(screen.pixels(), 10, 10, 10, 10);
        EXPECT_EQ(randCallCount() - callsBefore, 3);
        EXPECT_EQ(screen.at(10, 10), c.color) << c.first << " " << c.second << " " << c.third;
        EXPECT_EQ(referenceLineColor(c.first, c.second, c.third), c.color);
    }
}

TEST(Line, FarOffEndPointsStoreOnlyTheVisiblePartOfThePath)
{
    EXPECT_EQ(lineStores(-1000000000, 100, 1000000000, 100), rectangle(0, 255, 100, 100));
    EXPECT_EQ(lineStores(INT_MAX, 5, INT_MIN, 5), rectangle(0, 255, 5, 5));
    EXPECT_EQ(lineStores(7, INT_MIN, 7, INT_MAX), rectangle(7, 7, 0, 191));

    // The tie of a diagonal walks the rows, its column one step behind.
    Positions diagonal;
    // Column k pairs with row k + 1, so row 0 would need column -1 and row 191 ends at column 190.
    for (int column = 0; column <= 190; ++column)
        diagonal.insert({column, column + 1});
    EXPECT_EQ(lineStores(INT_MIN, INT_MIN, INT_MAX, INT_MAX), diagonal);
    // Column and row sum to -1 at the start of this falling diagonal, so wherever the row is 0 or
    // more the column is negative.
    EXPECT_EQ(lineStores(INT_MIN, INT_MAX, INT_MAX, INT_MIN), Positions{});
    EXPECT_EQ(lineStores(300, 300, 300, 300), Positions{});
    // Taken as a plain index, column -1 of row 5 would be 5 * 256 - 1 = 1279, the last pixel of
    // row 4.
    EXPECT_EQ(lineStores(-1, 5, -1, 5), Positions{});
}

TEST(Dist, RoundsTheDoubleRootOfTheSumOfSquares)
{
    EXPECT_EQ(dist(3, 4, 0, 0), 5.0f);
    EXPECT_EQ(dist(10, 10, 10, 10), 0.0f);
    EXPECT_EQ(dist(0, 0, 1, 1), 1.41421354f);
}

TEST(Dist, SumsTooLargeForAnIntStillGiveTheDistance)
{
    // 46341 squared is 2147488281, just past INT_MAX, while 46340 squared still fits. The full int
    // span, 4294967295, rounds to 2^32 as a float on both sides of the comparisons below.
    EXPECT_EQ(dist(46341, 0, 0, 0), 46341.0f);
    EXPECT_EQ(dist(INT_MAX, 0, INT_MIN, 0), 4294967295.0f);
    EXPECT_EQ(dist(0, INT_MIN, 0, INT_MAX), 4294967295.0f);
    EXPECT_FLOAT_EQ(dist(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 4294967295.0 * std::sqrt(2.0));
}

// What drawBall stores and what drawBackBall restores, on a visible area
// that starts as a pattern no stored pixel repeats. The ball's colour has
// bit 15 clear: drawBall stores the colour as it is, hidden or shown (the
// oracle tables' colours have it set).
struct Balls {
    Positions stored;
    Positions restored;
};

Balls drawBalls(int x1, int y1, float myRadius)
{
    const u16 color = 0x0123;
    guarded::Screen before, ball, source("source frame buffer", 0, 0x4000), dest;
    before.fillVisible(0);
    ball.fillVisible(0);
    dest.fillVisible(0);
    drawBall(ball.pixels(), x1, y1, myRadius, color);
    drawBackBall(source.pixels(), dest.pixels(), x1, y1, myRadius);
    EXPECT_TRUE(ball.hiddenRowsIntact());
    EXPECT_TRUE(dest.hiddenRowsIntact());

    Balls balls{changed(ball, before), changed(dest, before)};
    for (const Position& p : balls.stored)
        EXPECT_EQ(ball.at(p.first, p.second), color);
    for (const Position& p : balls.restored)
        EXPECT_EQ(dest.at(p.first, p.second), source.at(p.first, p.second));
    return balls;
}

struct BallCase {
    int x1, y1;
    float myRadius;
    Positions stored, restored;
};

void expectBalls(const std::vector<BallCase>& cases)
{
    for (const BallCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "(" << c.x1 << ", " << c.y1 << ") radius " << c.myRadius);
        Balls balls = drawBalls(c.x1, c.y1, c.myRadius);
        EXPECT_EQ(balls.stored, c.stored);
        EXPECT_EQ(balls.restored, c.restored);
    }
}

TEST(Ball, DiscsAndTheirSquares)
{
    const Positions none;
    // A disc pixel lies strictly nearer than the radius: at radius 2 the pixel two columns away is
    // left out. The square runs from the truncated centre minus radius up to, but not including,
    // centre plus radius: radius 1.5 at 10 goes from 8.5, cut to 8, to 11, below 11.5. Column 0
    // and row 0 are left alone by both.
    expectBalls({
        {10, 10, 0.0f, none, none},
        {10, 10, -3.0f, none, none},
        {10, 10, 0.5f, {{10, 10}}, rectangle(9, 10, 9, 10)},
        {10, 10, 1.0f, {{10, 10}}, rectangle(9, 10, 9, 10)},
        {10, 10, 1.5f, rectangle(9, 11, 9, 11), rectangle(8, 11, 8, 11)},
        {10, 10, 2.0f, rectangle(9, 11, 9, 11), rectangle(8, 11, 8, 11)},
        {100, 100, 2.7f, joined(rectangle(98, 102, 99, 101), rectangle(99, 101, 98, 102)),
         rectangle(97, 102, 97, 102)},
        {0, 0, 3.0f, rectangle(1, 2, 1, 2), rectangle(1, 2, 1, 2)},
        {255, 191, 2.0f, rectangle(254, 255, 190, 191), rectangle(253, 255, 189, 191)},
        {1000, 1000, 5.0f, none, none},
    });
}

// Radii and centres past any screen: a square of 1e30 pixels would never
// finish if it were walked, and none of it may reach past the visible area.
TEST(Ball, HugeOrNonFiniteArgumentsStayOnTheScreen)
{
    // Starts at 1 because neither routine stores in column 0 or row 0, even when the radius covers
    // the whole screen.
    const Positions screenTest = rectangle(1, 255, 1, 191);
    const Positions none;
    expectBalls({
        {100, 100, kInfinity, screenTest, screenTest},
        {100, 100, 1e30f, screenTest, screenTest},
        {100, 100, std::numeric_limits<float>::max(), screenTest, screenTest},
        {INT_MIN, INT_MIN, 1e10f, screenTest, screenTest},
        {INT_MAX, INT_MIN, kInfinity, screenTest, screenTest},
        {INT_MIN, INT_MAX, 1e9f, none, none},
        {100, 100, -kInfinity, none, none},
        {100, 100, kNaN, none, none},
        {INT_MIN, INT_MIN, kNaN, none, none},
        {100, 100, -1e30f, none, none},
    });

    // A square reaching the screen from far away: only its on-screen corner.
    Balls corner = drawBalls(-2000000000, 100, 2000000100.0f);
    for (const Position& p : corner.restored)
        EXPECT_TRUE(p.first >= 1 && p.first <= 255 && p.second >= 1 && p.second <= 191);
}

} // namespace
