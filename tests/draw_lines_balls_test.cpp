// The line, the distance and the two disc routines: their figures, the
// line's colour from chosen rand results, bit-for-bit agreement with the
// plain oracles in reference/ over random arguments, and far-off, huge or
// NaN arguments that must store nothing outside the visible area and end
// promptly.
#include "prep.h"
#include "reference/primitives_reference.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

// drawLine takes its colour from the C library's rand. This executable
// defines rand itself: the linker resolves the drawing library's call to
// this definition before it looks at the C library, so the tests choose the
// results without the routine changing. Scripted results come first; once
// they run out a fixed sequence keeps every run the same.
namespace {
std::deque<int> scriptedRandResults;
long randCalls = 0;
unsigned fallbackState = 1;
} // namespace

int rand() noexcept
{
    ++randCalls;
    if (!scriptedRandResults.empty()) {
        int result = scriptedRandResults.front();
        scriptedRandResults.pop_front();
        return result;
    }
    fallbackState = fallbackState * 1103515245u + 12345u;
    return (fallbackState >> 1) & RAND_MAX;
}

namespace {

using Position = std::pair<int, int>; // column, row
using Positions = std::set<Position>;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Positions of the visible area whose pixel differs from `before`.
Positions changed(const GuardedScreen& screen, const GuardedScreen& before)
{
    Positions positions;
    for (int row = 0; row < 192; ++row)
        for (int column = 0; column < 256; ++column)
            if (screen.at(column, row) != before.at(column, row))
                positions.insert({column, row});
    return positions;
}

Positions rectangle(int firstColumn, int lastColumn, int firstRow, int lastRow)
{
    Positions positions;
    for (int column = firstColumn; column <= lastColumn; ++column)
        for (int row = firstRow; row <= lastRow; ++row)
            positions.insert({column, row});
    return positions;
}

Positions joined(Positions a, const Positions& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// A line drawn in a colour no pattern pixel can be mistaken for: the
// visible area is cleared to 0 and rand gives 1, 1, 1.
Positions lineStores(int x1, int y1, int x2, int y2)
{
    GuardedScreen blank, screen;
    blank.fillVisible(0);
    screen.fillVisible(0);
    scriptedRandResults = {1, 1, 1};
    drawLine(screen.screen, x1, y1, x2, y2);
    EXPECT_TRUE(screen.guardIntact());
    for (const Position& position : changed(screen, blank))
        EXPECT_EQ(screen.at(position.first, position.second), 0x7FFF);
    return changed(screen, blank);
}

struct LineCase {
    int x1, y1, x2, y2;
    std::vector<Position> pixels; // in drawing order
};

std::vector<Position> straight(Position from, int columnStep, int rowStep, int count)
{
    std::vector<Position> pixels;
    for (int k = 0; k < count; ++k)
        pixels.push_back({from.first + k * columnStep, from.second + k * rowStep});
    return pixels;
}

TEST(Line, StoresTheLaggingPathAndStopsShortOnTheMinorAxis)
{
    const std::vector<LineCase> cases = {
        {0, 0, 4, 4, {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        {20, 20, 10, 25, {{20, 20}, {19, 20}, {18, 20}, {17, 21}, {16, 21}, {15, 22},
                          {14, 22}, {13, 23}, {12, 23}, {11, 24}, {10, 24}}},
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
    const ColourCase cases[] = {
        {1, 0, 0, 0x7C00}, {0, 1, 0, 0x03E0}, {0, 0, 1, 0x001F},
        {2, 0, 0, 0xF800}, {1, 2, 3, 0x7FDD}, {0, 0, 0, 0x0000},
    };
    for (const ColourCase& c : cases) {
        GuardedScreen screen;
        scriptedRandResults = {c.first, c.second, c.third};
        long callsBefore = randCalls;
        drawLine(screen.screen, 10, 10, 10, 10);
        EXPECT_EQ(randCalls - callsBefore, 3);
        EXPECT_EQ(screen.at(10, 10), c.color) << c.first << " " << c.second << " " << c.third;
        EXPECT_EQ(referenceLineColor(c.first, c.second, c.third), c.color);
    }
}

// Colours from any rand results, and end points anywhere in the visible
// area, or a few hundred pixels off it, where only the visible part of the
// path may be stored.
TEST(Line, MatchesTheOracleOnRandomEndPoints)
{
    std::mt19937 random(7);
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int call = 0; call < 4000; ++call) {
        bool offScreen = call % 2 == 1;
        int x1 = offScreen ? uniform(-600, 900) : uniform(0, 255);
        int y1 = offScreen ? uniform(-600, 800) : uniform(0, 191);
        int x2 = offScreen ? uniform(-600, 900) : uniform(0, 255);
        int y2 = offScreen ? uniform(-600, 800) : uniform(0, 191);
        std::vector<int> results = {uniform(0, RAND_MAX), uniform(0, RAND_MAX),
                                    uniform(0, RAND_MAX)};

        GuardedScreen drawn, expected;
        scriptedRandResults.assign(results.begin(), results.end());
        drawLine(drawn.screen, x1, y1, x2, y2);
        scriptedRandResults.assign(results.begin(), results.end());
        referenceLine(expected.screen, x1, y1, x2, y2);
        ASSERT_TRUE(drawn.guardIntact());
        ASSERT_EQ(drawn.memory, expected.memory)
            << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
    }
}

// Where pixel k of a line lies, in the closed form of its lagging error
// term, worked in 128 bits so that no pair of ints can overflow it; only
// the pixels whose major coordinate is on the screen are worked out.
Positions visibleClosedFormPath(int x1, int y1, int x2, int y2)
{
    __int128 xDiff = (__int128)x2 - x1, yDiff = (__int128)y2 - y1;
    bool horizontal = (xDiff < 0 ? -xDiff : xDiff) > (yDiff < 0 ? -yDiff : yDiff);
    __int128 majorStart = horizontal ? x1 : y1, minorStart = horizontal ? y1 : x1;
    __int128 majorDiff = horizontal ? xDiff : yDiff, minorDiff = horizontal ? yDiff : xDiff;
    int majorSign = majorDiff < 0 ? -1 : 1, minorSign = minorDiff < 0 ? -1 : 1;
    __int128 major = majorDiff * majorSign, minor = minorDiff * minorSign;
    int majorEnd = horizontal ? 256 : 192;

    Positions positions;
    for (int coordinate = 0; coordinate < majorEnd; ++coordinate) {
        __int128 k = (coordinate - majorStart) * majorSign;
        if (k < 0 || k > major)
            continue;
        __int128 minorSteps = k * minor == 0 ? 0 : (k * minor - 1) / major;
        __int128 other = minorStart + minorSign * minorSteps;
        Position position = horizontal ? Position(coordinate, (int)other)
                                       : Position((int)other, coordinate);
        if (other >= 0 && other < (horizontal ? 192 : 256))
            positions.insert(position);
    }
    return positions;
}

TEST(Line, FarOffEndPointsStoreOnlyTheVisiblePartOfThePath)
{
    EXPECT_EQ(lineStores(-1000000000, 100, 1000000000, 100), rectangle(0, 255, 100, 100));
    EXPECT_EQ(lineStores(INT_MAX, 5, INT_MIN, 5), rectangle(0, 255, 5, 5));
    EXPECT_EQ(lineStores(7, INT_MIN, 7, INT_MAX), rectangle(7, 7, 0, 191));

    // The tie of a diagonal walks the rows, its column one step behind.
    Positions diagonal;
    for (int column = 0; column <= 190; ++column)
        diagonal.insert({column, column + 1});
    EXPECT_EQ(lineStores(INT_MIN, INT_MIN, INT_MAX, INT_MAX), diagonal);
    EXPECT_EQ(lineStores(INT_MIN, INT_MAX, INT_MAX, INT_MIN), Positions{});
    EXPECT_EQ(lineStores(300, 300, 300, 300), Positions{});
    EXPECT_EQ(lineStores(-1, 5, -1, 5), Positions{});

    std::mt19937 random(11);
    auto anywhere = [&]() {
        switch (random() % 4) {
        case 0: return std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(random);
        case 1: return std::uniform_int_distribution<int>(-100000, 100000)(random);
        case 2: return std::uniform_int_distribution<int>(-5, 260)(random);
        default: return random() % 2 ? INT_MIN : INT_MAX;
        }
    };
    for (int call = 0; call < 3000; ++call) {
        int x1 = anywhere(), y1 = anywhere(), x2 = anywhere(), y2 = anywhere();
        ASSERT_EQ(lineStores(x1, y1, x2, y2), visibleClosedFormPath(x1, y1, x2, y2))
            << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
    }
}

TEST(Dist, RoundsTheDoubleRootOfTheSumOfSquares)
{
    EXPECT_EQ(dist(3, 4, 0, 0), 5.0f);
    EXPECT_EQ(dist(10, 10, 10, 10), 0.0f);
    EXPECT_EQ(dist(0, 0, 1, 1), 1.41421354f);

    std::mt19937 random(3);
    std::uniform_int_distribution<int> near(-30000, 30000);
    for (int k = 0; k < 100000; ++k) {
        int i = near(random), j = near(random), mx = near(random), my = near(random);
        if ((long long)(i - mx) * (i - mx) + (long long)(j - my) * (j - my) > INT_MAX)
            continue;
        ASSERT_EQ(dist(i, j, mx, my), referenceDist(i, j, mx, my)) << i << " " << j << " "
                                                                   << mx << " " << my;
    }
}

TEST(Dist, SumsTooLargeForAnIntStillGiveTheDistance)
{
    EXPECT_EQ(dist(46341, 0, 0, 0), 46341.0f);
    EXPECT_EQ(dist(INT_MAX, 0, INT_MIN, 0), 4294967295.0f);
    EXPECT_EQ(dist(0, INT_MIN, 0, INT_MAX), 4294967295.0f);
    EXPECT_FLOAT_EQ(dist(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 4294967295.0 * std::sqrt(2.0));
}

// What drawBall stores and what drawBackBall restores, on a visible area
// that starts as a pattern no stored pixel repeats.
struct Balls {
    Positions stored;
    Positions restored;
};

Balls drawBalls(int x1, int y1, float myRadius)
{
    const u16 color = 0x8123;
    GuardedScreen before(0x0000), ball(0x0000), source(0x4000), dest(0x0000);
    before.fillVisible(0);
    ball.fillVisible(0);
    dest.fillVisible(0);
    drawBall(ball.screen, x1, y1, myRadius, color);
    drawBackBall(source.screen, dest.screen, x1, y1, myRadius);
    EXPECT_TRUE(ball.guardIntact());
    EXPECT_TRUE(dest.guardIntact());
    EXPECT_TRUE(source.guardIntact());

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
        SCOPED_TRACE(::testing::Message() << "(" << c.x1 << ", " << c.y1 << ") radius "
                                          << c.myRadius);
        Balls balls = drawBalls(c.x1, c.y1, c.myRadius);
        EXPECT_EQ(balls.stored, c.stored);
        EXPECT_EQ(balls.restored, c.restored);
    }
}

TEST(Ball, DiscsAndTheirSquares)
{
    const Positions none;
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

TEST(Ball, MatchesTheOraclesOnRandomArguments)
{
    std::mt19937 random(5);
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int call = 0; call < 1500; ++call) {
        int x1 = uniform(-30, 285), y1 = uniform(-30, 221);
        float myRadius = call % 3 == 0 ? uniform(-2, 40)
                                       : std::uniform_real_distribution<float>(-2, 40)(random);
        u16 color = random();
        SCOPED_TRACE(::testing::Message() << "(" << x1 << ", " << y1 << ") radius "
                                          << myRadius);

        GuardedScreen drawn, expected, source(0x4000);
        drawBall(drawn.screen, x1, y1, myRadius, color);
        referenceBall(expected.screen, x1, y1, myRadius, color);
        ASSERT_EQ(drawn.memory, expected.memory);

        GuardedScreen restored, expectedRestored;
        drawBackBall(source.screen, restored.screen, x1, y1, myRadius);
        referenceBackBall(source.screen, expectedRestored.screen, x1, y1, myRadius);
        ASSERT_EQ(restored.memory, expectedRestored.memory);
    }
}

TEST(Ball, EveryStoredPositionIsRestoredByTheBackBall)
{
    std::mt19937 random(9);
    for (int call = 0; call < 300; ++call) {
        int x1 = std::uniform_int_distribution<int>(-10, 265)(random);
        int y1 = std::uniform_int_distribution<int>(-10, 201)(random);
        float myRadius = std::uniform_real_distribution<float>(0, 20)(random);
        Balls balls = drawBalls(x1, y1, myRadius);
        for (const Position& p : balls.stored)
            ASSERT_TRUE(balls.restored.count(p)) << x1 << " " << y1 << " " << myRadius;
    }
}

// Radii and centres past any screen: a square of 1e30 pixels would never
// finish if it were walked, and none of it may reach past the visible area.
TEST(Ball, HugeOrNonFiniteArgumentsStayOnTheScreen)
{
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
