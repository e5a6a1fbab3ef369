// The drawing tests' case tables: one row per generator, case i of a row
// drawn from Random(seed, i) alone (support/random_cases.h). Built for the
// host, where draw_test checks every case against the oracles, and for the
// DS, where the drawing probe runs them on the ARM9 (tests/emulator).
#include "draw_rows.h"

#include "support/turn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>

using guarded::Against;

namespace {

constexpr double kPi = std::numbers::pi;

float fromBits(u32 bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

using PictureRow = CaseRow<PictureCall>;
using LineRow = CaseRow<LineCall>;
using BallRow = CaseRow<BallCall>;

// Angles a caller might pass inside the contract: small, exact quarter
// turns, large ones where single precision is coarse, and steps of the loop.
float contractAngle(Random& random)
{
    switch (random.between(0, 4)) {
    case 0:
        return random.uniform(-7.0f, 7.0f);
    case 1:
        return (float)(random.between(-8, 8) * kPi / 2);
    case 2:
        return random.uniform(-1e6f, 1e6f);
    case 3:
        return random.uniform(-40.0f, 40.0f);
    default:
        return (float)random.between(-1000, 1000) * 0.02f;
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
const float kFarAngles[] = {20.00026702880859375f,
                            19730.447265625f,
                            524288.0f,
                            (float)kPi,
                            (float)(kPi / 2),
                            (float)(-kPi / 2),
                            (float)(3 * kPi / 2),
                            std::nextafter((float)kPi, 0.0f),
                            1e-6f,
                            -1e-6f,
                            1e-30f,
                            1e30f,
                            -3.0e7f};

PictureCall demoAtFarAngles(Random&, int index) { return demo(kFarAngles[index]); }

// Angles of the loop where the C library's float cosf or sinf is not the
// double function rounded to float, at which the demo's picture shows the
// difference: a renderer that took the float functions draws these
// otherwise. Found with glibc 2.36 by drawing each of the loop's angles
// both ways, the first six of each kind; the pass in the loop follows.
const u32 kRotatedTrigAngles[] = {
    // The cosine: passes 18421, 48698, 64629, 152514, 188710, 203354.
    0x43B83024, 0x44739271, 0x44A1A704, 0x453ECA2C, 0x456C1434, 0x457E66DC,
    // The sine: passes 83075, 110833, 137938, 156043, 182080, 203862.
    0x44CFCFFC, 0x450AA33A, 0x452C8D4C, 0x4543348E, 0x4563C888, 0x457F0994};
const u32 kBlanksTrigAngles[] = {
    // The cosine: passes 10474, 17535, 21723, 26659, 67302, 77197.
    0x43517CE9, 0x43AF553A, 0x43D9309E, 0x440544F9, 0x44A85768, 0x44C11A64,
    // The sine: passes 812, 10223, 23688, 31693, 35798, 36431.
    0x4181EBE4, 0x434C7784, 0x43ECD441, 0x441E76C9, 0x44330251, 0x44362D59};

PictureCall demoWhereFloatTrigDiffers(Random&, int index)
{
    return demo(fromBits(kRotatedTrigAngles[index]));
}

PictureCall demoBlanksWhereFloatTrigDiffers(Random&, int index)
{
    return demo(fromBits(kBlanksTrigAngles[index]));
}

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
    {0, 0, 0, 0, 86, 77, 0.3f}, // box over the top-left edge
    {1, 1, 0, 0, 86, 77, 0.0f}, // ring in column 0 and row 0
    {200, 150, 0, 0, 86, 77, 1.1f}, // over the right and bottom edges
    {65500, 100, 0, 0, 86, 77, 2.0f}, // columns that would wrap as u16
    {100, 65500, 0, 0, 86, 77, -2.0f}, // rows that would wrap as u16
    {20, 10, 0, 0, 400, 200, 0.7f}, // element numbers cut to 16 bits
    {30, 30, 255, 255, 120, 90, 4.0f}, // large offsets
    {100, 100, 0, 0, 1, 1, 0.8f}, // one pixel
    {100, 100, 0, 0, 1, 40, 1.3f}, // one column
    {100, 100, 0, 0, 60, 1, 2.9f}, // one row
    {100, 100, 0, 0, 86, 77, 1e7f}, // huge angle
};

PictureCall awkwardCalls(Random&, int index) { return kAwkwardCalls[index]; }

// Every picture width from 0 to 64 at each of the eight columns a row's
// first pixel can take within a block of the stores (eight pixels, four
// words), upright, a little turned, at a quarter and a half turn, one pixel
// and seven pixels high: every remainder a picture or background run
// leaves after its blocks.
const float kRemainderAngles[] = {0.0f, 0.02f, 1.5707964f, 3.1415927f};

PictureCall everyRemainder(Random&, int index)
{
    const u16 width = index % 65;
    const u16 column = 40 + index / 65 % 8;
    const float angle = kRemainderAngles[index / 520 % 4];
    const u8 height = index / 2080 == 0 ? 1 : 7;
    return {column, 60, 0, 0, width, height, angle};
}

// The demo picture at angles past 2^19, where a float's step is 1/32 of a
// radian and more, up to where it is 2, on and off the screen's edges.
PictureCall farOnAngles(Random& random, int index)
{
    const float magnitude = random.uniform(524288.0f, 33554432.0f);
    PictureCall c = demo(index % 2 ? -magnitude : magnitude);
    if (index % 3 == 0) {
        c.bufferX = (u16)random.between(-80, 250);
        c.bufferY = (u16)random.between(-70, 190);
    }
    return c;
}

// Pictures of close to 65536 elements, the most a 16-bit element number
// reaches, and about square (the long thin ones are awkwardCalls'), anywhere
// on the screen.
PictureCall largestPictures(Random& random, int)
{
    PictureCall c{};
    c.width = random.between(256, 400);
    c.height = std::min(255, 65536 / c.width);
    c.bitmapX = random.between(0, 255);
    c.bitmapY = random.between(0, 255);
    c.bufferX = random.between(0, 255);
    c.bufferY = random.between(0, 191);
    c.angle = random.uniform(-7.0f, 7.0f);
    c.against = eitherGuard(random);
    return c;
}

// Turns by NaN and the infinities draw nothing: the demo's picture, one
// at the top-left corner and a wide one, each at the four of them.
PictureCall notFiniteAngles(Random&, int index)
{
    const float angles[] = {
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    const PictureCall places[] = {demo(0), {0, 0, 3, 1, 40, 30, 0}, {20, 10, 0, 0, 400, 200, 0}};
    PictureCall c = places[index / 4];
    c.angle = angles[index % 4];
    return c;
}

const PictureRow kRotatedRows[] = {
    {"demoTurn", 1, 315, demoTurn},
    {"demoAtFarAngles", 2, (int)std::size(kFarAngles), demoAtFarAngles},
    {"tinyPictures", 3, 161 * 50, tinyPictures},
    {"emptyPictures", 4, 24, emptyPictures},
    {"boxesCutByTheScreen", 5, 10 * 18, boxesCutByTheScreen},
    {"awkwardCalls", 6, (int)std::size(kAwkwardCalls), awkwardCalls},
    {"insideTheScreen", 7, 800, insideTheScreen},
    {"onAndAroundTheScreen", 8, 3000, onAndAroundTheScreen},
    {"everyRemainder", 9, 65 * 8 * 4 * 2, everyRemainder},
    {"farOnAngles", 10, 200, farOnAngles},
    {"largestPictures", 14, 60, largestPictures},
    {"demoWhereFloatTrigDiffers", 15, (int)std::size(kRotatedTrigAngles),
     demoWhereFloatTrigDiffers},
    {"notFiniteAngles", 17, 12, notFiniteAngles},
};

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
    {"demoWhereFloatTrigDiffers", 16, (int)std::size(kBlanksTrigAngles),
     demoBlanksWhereFloatTrigDiffers},
    {"notFiniteAngles", 18, 12, notFiniteAngles},
};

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

DistCall pointsWithinThirtyThousand(Random& random, int)
{
    return {random.between(-30000, 30000), random.between(-30000, 30000),
            random.between(-30000, 30000), random.between(-30000, 30000)};
}

const CaseRow<DistCall> kDistRows[] = {
    {"pointsWithinThirtyThousand", 41, 200000, pointsWithinThirtyThousand},
};

// A picture's corners turned as the renderer turns them, truncated toward
// the centre: mostly convex and clockwise, flat or crossed when small.
Corners turnedPicture(Random& random, int)
{
    const int width = random.between(0, 60), height = random.between(0, 60);
    const float angle = random.uniform(-7.0f, 7.0f);
    const float cosine = (float)std::cos((double)angle), sine = (float)std::sin((double)angle);
    const int cx = width / 2, cy = height / 2;
    const int cornerX[4] = {-cx, width - cx, width - cx, -cx};
    const int cornerY[4] = {-cy, -cy, height - cy, height - cy};
    Corners k;
    for (int i = 0; i < 4; ++i) {
        float x = (float)cornerX[i], y = (float)cornerY[i];
        k.xN[i] = (int)(x * cosine - y * sine) + cx;
        k.yN[i] = (int)(x * sine + y * cosine) + cy;
    }
    return k;
}

// Any four corners: crossed, counter-clockwise, collinear, coinciding.
Corners anyCorners(Random& random, int)
{
    const int reach = random.oneIn(3) ? 3 : 40;
    Corners k;
    for (int i = 0; i < 4; ++i) {
        k.xN[i] = random.between(-reach, reach);
        k.yN[i] = random.between(-reach, reach);
    }
    if (random.oneIn(4)) // all on one line
        for (int i = 1; i < 4; ++i) {
            k.xN[i] = k.xN[0] + i * (k.xN[1] - k.xN[0]);
            k.yN[i] = k.yN[0] + i * (k.yN[1] - k.yN[0]);
        }
    return k;
}

const CaseRow<Corners> kCornerRows[] = {
    {"turnedPictures", 91, 3000, turnedPicture},
    {"anyCorners", 92, 3000, anyCorners},
};

// Floats a kernel multiplies: sines and cosines of the demo's turn and of
// angles near the quarter turns, floats of every exponent from 2^-40 to
// 2^7 with random mantissas (products of 8-bit numbers with them round,
// and tie, in every way), the ends of the float range, zeros and subnormals.
std::vector<float> multiplicandsOfTheKernels()
{
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 fromBits(1),
                                 fromBits(0x807FFFFF),
                                 fromBits(0x00800000),
                                 fromBits(0x7F7FFFFF),
                                 fromBits(0x3F7FFFFF),
                                 fromBits(0x3F800001),
                                 fromBits(0xBF800001)};
    for (int pass = 0; pass < 315; pass++) {
        const float angle = (float)(pass * 0.02);
        values.push_back((float)std::cos((double)angle));
        values.push_back((float)std::sin((double)angle));
    }
    Random random(41, 0);
    for (int k = 0; k < 4000; k++) {
        values.push_back(random.withExponent(127 - 40, 127 + 7));
    }
    return values;
}

} // namespace

// The box one position wider than the corners, as the renderer makes it.
dsspin::detail::RotatedCall boxedCall(const Corners& corners)
{
    dsspin::detail::RotatedCall c{};
    std::copy(corners.xN, corners.xN + 4, c.xN);
    std::copy(corners.yN, corners.yN + 4, c.yN);
    c.left = *std::min_element(c.xN, c.xN + 4) - 1;
    c.right = *std::max_element(c.xN, c.xN + 4) + 1;
    c.top = *std::min_element(c.yN, c.yN + 4) - 1;
    c.bottom = *std::max_element(c.yN, c.yN + 4) + 1;
    return c;
}

std::span<const CaseRow<PictureCall>> rotatedRows() { return kRotatedRows; }
std::span<const CaseRow<PictureCall>> blanksRows() { return kBlanksRows; }
std::span<const CaseRow<LineCall>> lineRows() { return kLineRows; }
std::span<const CaseRow<BallCall>> ballRows() { return kBallRows; }
std::span<const CaseRow<DistCall>> distRows() { return kDistRows; }
std::span<const CaseRow<Corners>> cornerRows() { return kCornerRows; }
std::vector<float> fixedSumMultiplicands() { return multiplicandsOfTheKernels(); }
