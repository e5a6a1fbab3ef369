// The rotated-picture renderer's figures with the demo's arguments, at the
// edges of the visible area and with nothing to draw from, for every
// kernel; and the triangle test. The comparison with the oracle over many
// arguments is draw_oracle_test's.
#include "prep.h"
#include "reference/rotated_reference.h"
#include "rotated/triangle_tests.h"
#include "rotated/turn.h"
#include "support/guarded.h"
#include "support/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The two frame buffers on guarded memory (support/guarded.h), so that a
// stray access outside them faults and a store below row 191 shows in the
// hidden rows. Every kind of pixel of the visible area is told apart by its
// top bits: picture pixels have bit 15 set, the clean background bit 14,
// the untouched destination bit 13.
struct Screens {
    guarded::Screen sourceScreen{"source frame buffer", 0};
    guarded::Screen destScreen{"destination frame buffer"};
    u16* source = sourceScreen.pixels();
    u16* dest = destScreen.pixels();

    Screens()
    {
        for (int k = 0; k < guarded::Screen::kVisible; ++k) {
            source[k] = 0x4000 | (k & 0x3FFF);
            dest[k] = 0x2000 | (k & 0x1FFF);
        }
    }
    u16 at(int column, int row) const { return dest[row * 256 + column]; }
    bool isPicture(int column, int row) const { return at(column, row) & 0x8000; }
    int element(int column, int row) const { return at(column, row) & 0x7FFF; }
    bool isRestored(int column, int row) const
    {
        return at(column, row) == source[row * 256 + column];
    }
    bool isUntouched(int column, int row) const
    {
        return at(column, row) == (0x2000 | ((row * 256 + column) & 0x1FFF));
    }
};

// A picture whose pixel k holds k, so that every drawn pixel names the
// element it came from; elements past `length` hold a marker that would
// show as an element number past the picture.
std::vector<u16> numberedPicture(int length, int capacity)
{
    std::vector<u16> picture(capacity, 0x1FFF);
    for (int k = 0; k < length; ++k)
        picture[k] = k;
    return picture;
}

void drawDemo(Screens& screens, std::vector<u16>& picture, float angle)
{
    drawRotatedBitMap(screens.source, screens.dest, 50, 80, picture.data(), 0, 0, 86, 77, angle);
}

struct Box {
    int left, top, right, bottom;
};

// The smallest rectangle holding every written pixel, and how many of the
// written pixels are picture pixels and restored ones.
struct Census {
    Box written{256, 192, -1, -1};
    Box picture{256, 192, -1, -1};
    int pictureCount = 0;
    int restoredCount = 0;
};

void widen(Box& box, int column, int row)
{
    box.left = std::min(box.left, column);
    box.right = std::max(box.right, column);
    box.top = std::min(box.top, row);
    box.bottom = std::max(box.bottom, row);
}

Census takeCensus(const Screens& screens)
{
    Census census;
    for (int row = 0; row < 192; ++row)
        for (int column = 0; column < 256; ++column) {
            if (screens.isUntouched(column, row))
                continue;
            widen(census.written, column, row);
            if (screens.isPicture(column, row)) {
                ++census.pictureCount;
                widen(census.picture, column, row);
            } else {
                EXPECT_TRUE(screens.isRestored(column, row)) << column << "," << row;
                ++census.restoredCount;
            }
        }
    return census;
}

void expectGuardsUntouched(const Screens& screens)
{
    EXPECT_TRUE(screens.destScreen.hiddenRowsIntact()) << screens.destScreen.firstHiddenChange();
}

// The figures hold for every kernel.
class RotatedFigures : public WithEachKernel {};
RUN_WITH_EACH_KERNEL(RotatedFigures);
class RotatedMends : public WithEachKernel {};
RUN_WITH_EACH_KERNEL(RotatedMends);

TEST_P(RotatedFigures, UprightPictureAndItsMendedEdge)
{
    Screens screens;
    std::vector<u16> picture = numberedPicture(86 * 77, 65536);
    drawDemo(screens, picture, 0.0f);
    Census census = takeCensus(screens);

    // Box columns -1..87 and rows -1..78, every position repainted.
    EXPECT_EQ(census.pictureCount + census.restoredCount, 7120);
    EXPECT_EQ(census.written.left, 49);
    EXPECT_EQ(census.written.right, 137);
    EXPECT_EQ(census.written.top, 79);
    EXPECT_EQ(census.written.bottom, 158);

    for (int j = 0; j < 77; ++j)
        for (int i = 0; i < 86; ++i)
            ASSERT_EQ(screens.at(50 + i, 80 + j), 0x8000 | (i + 86 * j)) << i << "," << j;
    // One past the last column shows the first pixel of the next row.
    for (int j = 0; j < 76; ++j)
        EXPECT_EQ(screens.at(136, 80 + j), 0x8000 | (86 + 86 * j)) << j;
    // The 88 positions that would read past the picture show the background.
    for (int i = 0; i <= 86; ++i)
        EXPECT_TRUE(screens.isRestored(50 + i, 157)) << i;
    EXPECT_TRUE(screens.isRestored(136, 156));

    EXPECT_EQ(census.pictureCount, 6786 - 88);
    EXPECT_EQ(census.restoredCount, 334 + 88);
    expectGuardsUntouched(screens);
}

TEST_P(RotatedFigures, HalfRadianTurn)
{
    Screens screens;
    std::vector<u16> picture = numberedPicture(86 * 77, 65536);
    drawDemo(screens, picture, 0.5f);
    Census census = takeCensus(screens);

    // Box columns -14..99 and rows -16..93, all of it repainted.
    EXPECT_EQ(census.written.left, 50 - 14);
    EXPECT_EQ(census.written.right, 50 + 99);
    EXPECT_EQ(census.written.top, 80 - 16);
    EXPECT_EQ(census.written.bottom, 80 + 93);
    EXPECT_EQ(census.pictureCount + census.restoredCount, 12540);
    EXPECT_EQ(census.pictureCount, 6419);
    EXPECT_EQ(census.restoredCount, 6121);

    // The turned corners (24, -15), (98, 26), (62, 92), (-13, 51) are the
    // extreme picture pixels, each alone on its outermost row or column.
    EXPECT_EQ(census.picture.top, 80 - 15);
    EXPECT_EQ(census.picture.right, 50 + 98);
    EXPECT_EQ(census.picture.bottom, 80 + 92);
    EXPECT_EQ(census.picture.left, 50 - 13);
    const int corners[4][2] = {{24, -15}, {98, 26}, {62, 92}, {-13, 51}};
    for (const auto& corner : corners)
        EXPECT_TRUE(screens.isPicture(50 + corner[0], 80 + corner[1])) << corner[0];
    int topRow = 0, rightColumn = 0;
    for (int column = 0; column < 256; ++column)
        topRow += screens.isPicture(column, 65);
    for (int row = 0; row < 192; ++row)
        rightColumn += screens.isPicture(148, row);
    EXPECT_EQ(topRow, 1);
    EXPECT_EQ(rightColumn, 1);

    int leastX = 99, greatestX = -1, leastY = 99, greatestY = -1;
    for (int row = 0; row < 192; ++row)
        for (int column = 0; column < 256; ++column)
            if (screens.isPicture(column, row)) {
                int element = screens.element(column, row);
                ASSERT_LT(element, 86 * 77);
                leastX = std::min(leastX, element % 86);
                greatestX = std::max(greatestX, element % 86);
                leastY = std::min(leastY, element / 86);
                greatestY = std::max(greatestY, element / 86);
            }
    EXPECT_EQ(leastX, 1);
    EXPECT_EQ(greatestX, 85);
    EXPECT_EQ(leastY, 1);
    EXPECT_EQ(greatestY, 76);
}

TEST(TriangleTest, SignCountsZeroAsPositive)
{
    EXPECT_EQ(sign(0), 1);
    EXPECT_EQ(sign(-1), -1);
    EXPECT_EQ(sign(std::numeric_limits<int>::min()), -1);
    EXPECT_EQ(sign(std::numeric_limits<int>::max()), 1);
}

TEST(TriangleTest, OrderOfVerticesDecidesTheEdges)
{
    struct Case {
        int x1, x2, x3, y1, y2, y3, px, py, inside;
    };
    const Case cases[] = {
        // Clockwise on the screen: edges and vertices are inside.
        {0, 86, 86, 0, 0, 77, 50, 30, 1},
        {0, 86, 86, 0, 0, 77, 86, 77, 1},
        {0, 86, 86, 0, 0, 77, 43, 0, 1},
        {0, 86, 86, 0, 0, 77, 86, 40, 1},
        {0, 86, 86, 0, 0, 77, 43, 38, 1},
        {0, 86, 86, 0, 0, 77, 0, 40, 0},
        {0, 86, 86, 0, 0, 77, 87, 40, 0},
        {0, 86, 86, 0, 0, 77, 50, -1, 0},
        // Counter-clockwise: edges and vertices are outside.
        {0, 86, 86, 0, 77, 0, 50, 30, 1},
        {0, 86, 86, 0, 77, 0, 43, 38, 1},
        {0, 86, 86, 0, 77, 0, 0, 0, 0},
        {0, 86, 86, 0, 77, 0, 86, 77, 0},
        {0, 86, 86, 0, 77, 0, 43, 0, 0},
        {0, 86, 86, 0, 77, 0, 86, 40, 0},
        // Collinear: the whole line, beyond the vertices too.
        {0, 2, 4, 0, 2, 4, 1, 1, 1},
        {0, 2, 4, 0, 2, 4, 5, 5, 1},
        {0, 2, 4, 0, 2, 4, -3, -3, 1},
        {0, 2, 4, 0, 2, 4, 1, 2, 0},
        // Coinciding vertices: every point.
        {7, 7, 7, 3, 3, 3, -100, 50, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointInTriangle(c.x1, c.x2, c.x3, c.y1, c.y2, c.y3, c.px, c.py), c.inside)
            << "(" << c.x1 << "," << c.y1 << ") (" << c.x2 << "," << c.y2 << ") (" << c.x3 << ","
            << c.y3 << ") point (" << c.px << "," << c.py << ")";
}

// The cross products wrap in 32 bits, as on the ARM9, and so must the
// differences before them: at the ends of the int range those overflow a
// signed int, which the sanitizer build reports. The model below takes the
// exact differences in 64 bits and keeps the low 32 bits of the products.
int wrappingSign(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t xp, int64_t yp)
{
    uint64_t product1 = (uint64_t)(xa - xp) * (uint64_t)(yb - yp);
    uint64_t product2 = (uint64_t)(xb - xp) * (uint64_t)(ya - yp);
    return (int32_t)(uint32_t)(product1 - product2) < 0 ? -1 : 1;
}

int wrappingPointInTriangle(int x1, int x2, int x3, int y1, int y2, int y3, int x4, int y4)
{
    int a = wrappingSign(x1, y1, x2, y2, x4, y4);
    int b = wrappingSign(x2, y2, x3, y3, x4, y4);
    int c = wrappingSign(x3, y3, x1, y1, x4, y4);
    return a == b && b == c;
}

TEST(TriangleTest, DifferencesWrapAtTheEndsOfTheIntRange)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // INT_MAX - (-1) wraps to 2^31; every product is then 0, as on a line.
    EXPECT_EQ(pointInTriangle(kMax, 0, 0, 0, 0, 0, -1, 0), 1);
    EXPECT_EQ(pointInTriangle(0, 0, 0, kMin, 0, 0, 0, 1), 1);

    const int ends[] = {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};
    std::mt19937 random(14);
    auto pick = [&] { return random() % 2 ? ends[random() % std::size(ends)] : (int)random(); };
    for (int trial = 0; trial < 20000; ++trial) {
        int v[8];
        for (int& value : v)
            value = pick();
        ASSERT_EQ(pointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]),
                  wrappingPointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]))
            << v[0] << " " << v[1] << " " << v[2] << " " << v[3] << " " << v[4] << " " << v[5]
            << " " << v[6] << " " << v[7];
    }
}

// The arguments of one call of drawRotatedBitMap past the frame buffers.
struct Call {
    u16 bufferX, bufferY;
    u8 bitmapX, bitmapY;
    u16 width;
    u8 height;
    float angle;
};

// The call drawRotatedBitMap hands on: the turn and its corners as the
// routine works them out, the box cut to the visible area.
dsspin::detail::RotatedCall callOf(Screens& screens, u16* bitmap, const Call& k)
{
    const int width = k.width, height = k.height;
    dsspin::detail::RotatedCall c{};
    c.source = screens.source;
    c.dest = screens.dest;
    c.bitmap = bitmap;
    c.bufferX = k.bufferX;
    c.bufferY = k.bufferY;
    c.bitmapX = k.bitmapX;
    c.bitmapY = k.bitmapY;
    c.width = k.width;
    c.pictureLength = width * height == 0 ? 0 : k.bitmapX + (k.bitmapY + height) * width;
    dsspin::detail::turnBy(k.angle, &c.cosine, &c.sine);
    c.cx = width / 2;
    c.cy = height / 2;
    dsspin::detail::turnCorners(c, height);
    c.left = std::max(*std::min_element(c.xN, c.xN + 4) - 1, -c.bufferX);
    c.right = std::min(*std::max_element(c.xN, c.xN + 4) + 1, 255 - c.bufferX);
    c.top = std::max(*std::min_element(c.yN, c.yN + 4) - 1, -c.bufferY);
    c.bottom = std::min(*std::max_element(c.yN, c.yN + 4) + 1, 191 - c.bufferY);
    return c;
}

// The plain triangle tests stand in for the spans where an edge function
// would leave 32 bits in the box. No picture the arguments can describe
// comes that far inside the visible area, so they are tried here on calls
// the spans draw too: they must draw what the oracle draws, column 0 and
// row 0 left alone included.
TEST(TriangleTestsPath, DrawsWhatTheOracleDraws)
{
    const Call calls[] = {
        {0, 0, 0, 0, 86, 77, 0.0f}, // picture in column 0 and row 0
        {0, 0, 0, 0, 86, 77, 0.3f}, // over the top-left edge
        {1, 1, 0, 0, 86, 77, 0.0f}, // the ring in column 0 and row 0 put back
        {200, 150, 0, 0, 86, 77, 1.1f}, // over the right and bottom edges
        {65500, 100, 0, 0, 86, 77, 2.0f}, // columns that would wrap as u16
        {20, 10, 0, 0, 400, 200, 0.7f}, // element numbers cut to 16 bits
        {30, 30, 255, 255, 120, 90, 4.0f}, // large offsets, past the picture
    };
    std::vector<u16> picture = numberedPicture(65536, 65536);
    for (const Call& k : calls) {
        Screens screens, oracle;
        dsspin::detail::drawByTriangleTests(callOf(screens, picture.data(), k));
        referenceRotatedBitMap(oracle.source, oracle.dest, k.bufferX, k.bufferY, picture.data(),
                               k.bitmapX, k.bitmapY, k.width, k.height, k.angle);
        EXPECT_TRUE(screens.destScreen.sameMemory(oracle.destScreen))
            << "at (" << k.bufferX << ", " << k.bufferY << "), " << k.width << "x" << int(k.height)
            << ", angle " << k.angle;
    }
}

TEST_P(RotatedMends, EdgesOfTheVisibleArea)
{
    std::vector<u16> picture = numberedPicture(86 * 77, 86 * 77);
    {
        // Upright at (1, 1): the ring in column 0 and row 0 is restored.
        Screens screens;
        drawRotatedBitMap(screens.source, screens.dest, 1, 1, picture.data(), 0, 0, 86, 77, 0);
        for (int row = 0; row <= 79; ++row)
            EXPECT_TRUE(screens.isRestored(0, row)) << row;
        for (int column = 0; column <= 88; ++column)
            EXPECT_TRUE(screens.isRestored(column, 0)) << column;
        EXPECT_EQ(screens.at(1, 1), 0x8000);
    }
    {
        // Upright at (0, 0): picture pixels in column 0 and row 0 fail the
        // screen test and are left alone; the rest of the box is drawn.
        Screens screens;
        drawRotatedBitMap(screens.source, screens.dest, 0, 0, picture.data(), 0, 0, 86, 77, 0);
        for (int row = 0; row <= 77; ++row)
            EXPECT_TRUE(screens.isUntouched(0, row)) << row;
        for (int column = 0; column <= 86; ++column)
            EXPECT_TRUE(screens.isUntouched(column, 0)) << column;
        EXPECT_TRUE(screens.isRestored(0, 78));
        EXPECT_EQ(screens.at(1, 1), 0x8000 | 87);
        EXPECT_TRUE(screens.isRestored(87, 40));
        expectGuardsUntouched(screens);
    }
}

// A frame buffer is any u16 pointer: the source and the destination may
// lie two bytes apart from a word boundary, each or only one of them.
TEST_P(RotatedMends, FrameBuffersOnEitherHalfOfAWord)
{
    std::vector<u16> picture = numberedPicture(86 * 77, 86 * 77);
    const Call calls[] = {
        {50, 80, 0, 0, 86, 77, 0.5f}, {0, 0, 0, 0, 86, 77, 0.0f}, {171, 20, 0, 0, 86, 77, 2.0f}};
    for (int sourceShift : {0, 1})
        for (int destShift : {0, 1})
            for (const Call& k : calls) {
                std::vector<u16> drawn(256 * 192 + 2), oracle(256 * 192 + 2),
                    source(256 * 192 + 2);
                for (size_t i = 0; i < source.size(); ++i) {
                    source[i] = 0x4000 | (i & 0x3FFF);
                    drawn[i] = oracle[i] = 0x2000 | (i & 0x1FFF);
                }
                u16* from = source.data() + sourceShift;
                drawRotatedBitMap(from, drawn.data() + destShift, k.bufferX, k.bufferY,
                                  picture.data(), k.bitmapX, k.bitmapY, k.width, k.height,
                                  k.angle);
                referenceRotatedBitMap(from, oracle.data() + destShift, k.bufferX, k.bufferY,
                                       picture.data(), k.bitmapX, k.bitmapY, k.width, k.height,
                                       k.angle);
                EXPECT_TRUE(drawn == oracle)
                    << "source shifted " << sourceShift << ", destination " << destShift
                    << ", at (" << k.bufferX << ", " << k.bufferY << "), angle " << k.angle;
            }
}

TEST_P(RotatedMends, NothingToDrawFrom)
{
    // No pixel may be read: a null picture would fault if one were.
    const float notFinite[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    for (float angle : notFinite) {
        Screens screens, untouched;
        drawRotatedBitMap(screens.source, screens.dest, 50, 80, nullptr, 0, 0, 86, 77, angle);
        EXPECT_TRUE(screens.destScreen.sameMemory(untouched.destScreen)) << angle;
    }
    const Call empty[] = {
        {50, 80, 3, 4, 0, 77, 0.4f}, {50, 80, 3, 4, 86, 0, 0.4f}, {50, 80, 0, 0, 0, 0, 1.0f}};
    for (const Call& c : empty) {
        Screens screens;
        drawRotatedBitMap(screens.source, screens.dest, c.bufferX, c.bufferY, nullptr, c.bitmapX,
                          c.bitmapY, c.width, c.height, c.angle);
        Census census = takeCensus(screens);
        EXPECT_EQ(census.pictureCount, 0);
        EXPECT_GT(census.restoredCount, 0);
        Screens oracle;
        referenceRotatedBitMap(oracle.source, oracle.dest, c.bufferX, c.bufferY, nullptr,
                               c.bitmapX, c.bitmapY, c.width, c.height, c.angle);
        EXPECT_TRUE(screens.destScreen.sameMemory(oracle.destScreen))
            << c.width << "x" << int(c.height);
    }
}

} // namespace
