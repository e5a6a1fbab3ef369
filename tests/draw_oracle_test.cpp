// Every drawing routine against its plain oracle in reference/, bit for
// bit, inside its contract, on guarded memory: one table of argument
// generators per routine, the rotated renderer's once for each kernel.
#include "draw_checks.h"
#include "prep.h"
#include "reference/primitives_reference.h"
#include "reference/rotated_reference.h"
#include "support/cases.h"
#include "support/kernels.h"
#include "support/turn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

using guarded::Against;
constexpr double kPi = std::numbers::pi;
using PictureRow = CaseRow<PictureCall>;

// Angles a caller might pass inside the contract: small, exact quarter
// turns, large ones where single precision is coarse, and steps of the loop.
float contractAngle(Random& random)
{
    switch (random.between(0, 4)) {
    case 0: return random.uniform(-7.0f, 7.0f);
    case 1: return (float)(random.between(-8, 8) * kPi / 2);
    case 2: return random.uniform(-1e6f, 1e6f);
    case 3: return random.uniform(-40.0f, 40.0f);
    default: return (float)random.between(-1000, 1000) * 0.02f;
    }
}

Against eitherGuard(Random& random) { return random.oneIn(2) ? Against::start : Against::end; }

// A picture whose drawing box, at any angle, lies inside the visible area:
// the turned corners stay within half the diagonal of the centre.
PictureCall insideTheScreen(Random& random, int)
{
    PictureCall c{};
    c.width = random.between(0, 120);
    c.height = random.between(0, 120);
    c.bitmapX = random.between(0, 255);
    c.bitmapY = random.oneIn(2) ? random.between(0, 20) : random.between(0, 255);
    c.angle = contractAngle(random);
    c.against = eitherGuard(random);
    int reach = (int)std::ceil(std::hypot(c.width, c.height) / 2) + 2;
    c.bufferX = reach - c.width / 2 + random.between(0, std::max(0, 255 - 2 * reach));
    c.bufferY = reach - c.height / 2 + random.between(0, std::max(0, 191 - 2 * reach));
    return c;
}

// Mostly on the screen, sometimes hanging over an edge or beyond it, one
// in ten pictures large; near a quarter turn about a third of the time.
PictureCall onAndAroundTheScreen(Random& random, int index)
{
    PictureCall c{};
    c.width = random.between(0, index % 10 == 0 ? 400 : 120);
    c.height = random.between(0, index % 10 == 0 ? 255 : 100);
    c.bitmapX = random.between(0, 255);
    c.bitmapY = random.between(0, 255);
    c.bufferX = random.oneIn(4) ? (u16)random.between(-300, 300) : random.between(0, 255);
    c.bufferY = random.oneIn(4) ? (u16)random.between(-250, 250) : random.between(0, 191);
    const float nearAQuarterTurn =
        random.between(0, 8) * (float)(kPi / 4) + random.uniform(-1e-3f, 1e-3f);
    c.angle = random.oneIn(3) ? nearAQuarterTurn : random.uniform(-10.0f, 10.0f);
    c.against = eitherGuard(random);
    return c;
}

PictureCall demo(float angle) { return {50, 80, 0, 0, 86, 77, angle}; }

PictureCall demoTurn(Random&, int index) { return demo(angleOfPass(index)); }

// Angles the loop reaches after many passes, where the float step is
// coarse, and angles whose sine or cosine is tiny (the products then need
// more fraction bits than the integer kernel keeps).
const float kFarAngles[] = {20.00026702880859375f, 19730.447265625f, 524288.0f,
                            (float)kPi, (float)(kPi / 2), (float)(-kPi / 2),
                            (float)(3 * kPi / 2), std::nextafter((float)kPi, 0.0f),
                            1e-6f, -1e-6f, 1e-30f, 1e30f, -3.0e7f};

PictureCall demoAtFarAngles(Random&, int index) { return demo(kFarAngles[index]); }

// Widths and heights of 0 and 1 give flat outlines; 2 to 4 give truncated
// corners that may make the outline concave or turn a triangle round. At
// (0, 0) their picture positions fall in column 0 and row 0, which are left
// alone even where there is no picture to read.
PictureCall tinyPictures(Random&, int index)
{
    const int step = index / 50 - 80, shape = index % 50;
    const bool atTheCorner = shape >= 25;
    const u16 width = shape % 25 / 5, height = shape % 5;
    const float angle = step * 0.0785f;
    if (atTheCorner)
        return {0, 0, 0, 0, width, (u8)height, angle};
    return {100, 90, 3, 1, width, (u8)height, angle};
}

// Flat pictures, long and empty.
PictureCall emptyPictures(Random&, int index)
{
    const int sizes[] = {0, 1, 77, 200};
    const float angles[] = {0.0f, 0.3f, 2.0f};
    const u16 size = sizes[index / 6];
    const float angle = angles[index / 2 % 3];
    return index % 2 ? PictureCall{0, 0, 0, 0, size, 0, angle}
                     : PictureCall{0, 0, 0, 0, 0, (u8)size, angle};
}

// The demo picture where its box crosses column 0, row 0, column 255, row
// 191 and the wrap of the u16 coordinates, at 18 angles a place: 0.37
// radian apart, summed in float, below 6.3.
PictureCall boxesCutByTheScreen(Random&, int index)
{
    const int places[][2] = {{0, 0},     {1, 1},     {-20, 40},   {40, -20},   {230, 170},
                             {250, 100}, {100, 185}, {65500, 10}, {10, 65500}, {300, 300}};
    float angle = 0;
    for (int k = 0; k < index % 18; ++k)
        angle += 0.37f;
    const auto& place = places[index / 18];
    return {(u16)place[0], (u16)place[1], 0, 0, 86, 77, angle};
}

// Element numbers cut to 16 bits, turned-back coordinates beyond 16 bits,
// large offsets, one pixel, one column, one row, and boxes far past the
// screen.
const PictureCall kAwkwardCalls[] = {
    {0, 0, 0, 0, 65535, 3, 0.0f},
    {0, 0, 7, 2, 65535, 9, 0.001f},
    {20, 30, 255, 255, 1000, 255, 1.0f},
    {0, 0, 0, 0, 50000, 50, 1.5707964f},
    // Half a turn: the column one past the right edge turns back to 32768
    // from the centre, which no longer fits a 16-bit lane.
    {2, 10, 0, 0, 65535, 3, (float)kPi},
    {0, 0, 0, 0, 86, 77, 0.3f},        // box over the top-left edge
    {1, 1, 0, 0, 86, 77, 0.0f},        // ring in column 0 and row 0
    {200, 150, 0, 0, 86, 77, 1.1f},    // over the right and bottom edges
    {65500, 100, 0, 0, 86, 77, 2.0f},  // columns that would wrap as u16
    {100, 65500, 0, 0, 86, 77, -2.0f}, // rows that would wrap as u16
    {20, 10, 0, 0, 400, 200, 0.7f},    // element numbers cut to 16 bits
    {30, 30, 255, 255, 120, 90, 4.0f}, // large offsets
    {100, 100, 0, 0, 1, 1, 0.8f},      // one pixel
    {100, 100, 0, 0, 1, 40, 1.3f},     // one column
    {100, 100, 0, 0, 60, 1, 2.9f},     // one row
    {100, 100, 0, 0, 86, 77, 1e7f},    // huge angle
};

PictureCall awkwardCalls(Random&, int index) { return kAwkwardCalls[index]; }

const PictureRow kRotatedRows[] = {
    {"demoTurn", 1, 315, demoTurn},
    {"demoAtFarAngles", 2, (int)std::size(kFarAngles), demoAtFarAngles},
    {"tinyPictures", 3, 161 * 50, tinyPictures},
    {"emptyPictures", 4, 24, emptyPictures},
    {"boxesCutByTheScreen", 5, 10 * 18, boxesCutByTheScreen},
    {"awkwardCalls", 6, (int)std::size(kAwkwardCalls), awkwardCalls},
    {"insideTheScreen", 7, 800, insideTheScreen},
    {"onAndAroundTheScreen", 8, 3000, onAndAroundTheScreen},
};

class RotatedAgainstOracle : public WithEachKernelAnd<PictureRow> {};

TEST_P(RotatedAgainstOracle, Row)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(row(), [&](const PictureCall& c) {
        return checkPictureCall(drawRotatedBitMap, referenceRotatedBitMap, c, watchdog);
    });
}

RUN_WITH_EACH_KERNEL_AND(RotatedAgainstOracle, kRotatedRows);

// Random pictures, offsets, places and turns, some wide enough for the
// element numbers to wrap past 65535.
PictureCall placesAndWidePictures(Random& random, int index)
{
    const bool wide = index % 10 == 0, far = index % 7 == 0;
    PictureCall c{};
    c.width = wide ? random.between(300, 65535) : random.between(0, 300);
    c.height = wide ? random.between(1, 3) : random.between(0, 255);
    c.bitmapX = random.between(0, 255);
    c.bitmapY = random.between(0, 255);
    c.bufferX = far ? random.between(0, 65535) : random.between(0, 300);
    c.bufferY = far ? random.between(0, 65535) : random.between(0, 250);
    c.angle = random.uniform(-10.0f, 10.0f);
    c.against = eitherGuard(random);
    return c;
}

const PictureRow kBlanksRows[] = {
    {"insideTheScreen", 11, 400, insideTheScreen},
    {"placesAndWidePictures", 12, 600, placesAndWidePictures},
    {"awkwardCalls", 13, (int)std::size(kAwkwardCalls), awkwardCalls},
};

class BlanksAgainstOracle : public ::testing::TestWithParam<PictureRow> {};

TEST_P(BlanksAgainstOracle, Row)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(GetParam(), [&](const PictureCall& c) {
        return checkPictureCall(drawBitmapWithBlanks, referenceBitmapWithBlanks, c, watchdog);
    });
}

INSTANTIATE_TEST_SUITE_P(, BlanksAgainstOracle, ::testing::ValuesIn(kBlanksRows),
                         CASE_ROW_NAMES);

using LineRow = CaseRow<LineCall>;

// Any colour: rand results from 0 to RAND_MAX.
LineCall lineFrom(Random& random, int x1, int y1, int x2, int y2)
{
    const int first = random.between(0, RAND_MAX), second = random.between(0, RAND_MAX);
    return {x1, y1, x2, y2, {first, second, random.between(0, RAND_MAX)}};
}

LineCall endPointsOnTheScreen(Random& random, int)
{
    int x1 = random.between(0, 255), y1 = random.between(0, 191);
    int x2 = random.between(0, 255), y2 = random.between(0, 191);
    return lineFrom(random, x1, y1, x2, y2);
}

// A few hundred pixels off the screen, where only the visible part of the
// path may be stored.
LineCall endPointsAroundTheScreen(Random& random, int)
{
    int x1 = random.between(-600, 900), y1 = random.between(-600, 800);
    int x2 = random.between(-600, 900), y2 = random.between(-600, 800);
    return lineFrom(random, x1, y1, x2, y2);
}

const LineRow kLineRows[] = {
    {"endPointsOnTheScreen", 21, 3000, endPointsOnTheScreen},
    {"endPointsAroundTheScreen", 22, 2000, endPointsAroundTheScreen},
};

class LineAgainstOracle : public ::testing::TestWithParam<LineRow> {};

TEST_P(LineAgainstOracle, Row)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(GetParam(), [&](const LineCall& c) { return checkLine(c, true, watchdog); });
}

INSTANTIATE_TEST_SUITE_P(, LineAgainstOracle, ::testing::ValuesIn(kLineRows), CASE_ROW_NAMES);

using BallRow = CaseRow<BallCall>;

// Whole radii a third of the time, so that the square's edges fall on
// whole positions.
float radiusUpTo(Random& random, int most)
{
    return random.oneIn(3) ? (float)random.between(-3, most) : random.uniform(-3, most);
}

BallCall centresNearTheScreen(Random& random, int)
{
    return {random.between(-30, 285), random.between(-30, 221), radiusUpTo(random, 40)};
}

BallCall centresFarAround(Random& random, int)
{
    return {random.between(-300, 600), random.between(-300, 500), radiusUpTo(random, 200)};
}

const BallRow kBallRows[] = {
    {"centresNearTheScreen", 31, 1800, centresNearTheScreen},
    {"centresFarAround", 32, 600, centresFarAround},
};

class BallsAgainstOracle : public ::testing::TestWithParam<BallRow> {};

TEST_P(BallsAgainstOracle, Row)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(GetParam(), [&](const BallCall& c) { return checkBalls(c, true, watchdog); });
}

INSTANTIATE_TEST_SUITE_P(, BallsAgainstOracle, ::testing::ValuesIn(kBallRows), CASE_ROW_NAMES);

DistCall pointsWithinThirtyThousand(Random& random, int)
{
    return {random.between(-30000, 30000), random.between(-30000, 30000),
            random.between(-30000, 30000), random.between(-30000, 30000)};
}

const CaseRow<DistCall> kDistRows[] = {
    {"pointsWithinThirtyThousand", 41, 200000, pointsWithinThirtyThousand},
};

class DistAgainstOracle : public ::testing::TestWithParam<CaseRow<DistCall>> {};

TEST_P(DistAgainstOracle, Row)
{
    runRow(GetParam(), checkDist);
}

INSTANTIATE_TEST_SUITE_P(, DistAgainstOracle, ::testing::ValuesIn(kDistRows), CASE_ROW_NAMES);

} // namespace
