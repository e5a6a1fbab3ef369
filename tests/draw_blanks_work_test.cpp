// The forward-mapped rotation's work is bounded by the visible area: a
// picture 65535 wide and 255 tall, on the screen, across its edge or far
// off it, must work out few more positions than it stores, and still store
// exactly what the plain oracle does. The host build of the drawing module
// keeps the work counter (DSSPIN_COUNT_DRAW_WORK).
#include "prep.h"
#include "reference/primitives_reference.h"
#include "support/guarded.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace dsspin::detail {
// draw.cpp's count of the positions worked out.
extern unsigned long long blankPositionsWorkedOut;
} // namespace dsspin::detail

namespace {

// Beyond the positions that store a pixel, a call may work out this many
// for each picture row: enough to find the row's visible stretch by
// bisection, far below the 65535 a row has.
constexpr unsigned long long kSearchPerRow = 100;

TEST(BitmapWithBlanksWork, FarOffPicturesCostTheirVisiblePart)
{
    struct Case {
        u16 width, bufferX, bufferY;
        float angle;
    };
    // A 65535-wide picture turns about a point 32767 rows below its middle,
    // so past a small turn it swings wholly off the screen.
    const Case cases[] = {
        {65535, 60000, 60000, 0.0f}, // far off the screen
        {65535, 60000, 60000, 2.0f}, {65535, 65535, 100, -0.3f}, // the column sum passes 65535
        {65535, 0, 0, 0.0f}, // the left end of every row on the screen
        {65535, 0, 0, 0.003f}, // rows tilted across the screen
        {65535, 40, 120, -0.004f},   {65535, 0, 0, 6.2831855f}, // a full turn
        {400, 100, 90, 0.7f}, // every row crosses the screen
        {400, 200, 10, 3.14159f}, // cosine near -1: rows run right to left
        {400, 128, 96, 1.5707964f}, // cosine near 0: a row is nearly one column
        {400, 30, 170, -1.0e6f}, // a large turn
        {65535, 40400, 0, -1.7f}, // rows in the screen's columns but above its top
        {65535, 0, 0, -0.08f}, // rows that start thousands of columns left of it
    };
    std::mt19937 random(12);
    std::vector<u16> picture(65536); // the element numbers wrap at 65536
    for (u16& pixel : picture)
        pixel = random();
    const u8 height = 255;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " at " << c.bufferX << ","
                                          << c.bufferY << " angle " << c.angle);
        guarded::Screen drawn, expected;
        dsspin::detail::blankPositionsWorkedOut = 0;
        drawBitmapWithBlanks(nullptr, drawn.pixels(), c.bufferX, c.bufferY, picture.data(), 7, 3,
                             c.width, height, c.angle);
        unsigned long long worked = dsspin::detail::blankPositionsWorkedOut;
        std::size_t stores =
            referenceBlankLandings(c.bufferX, c.bufferY, 7, 3, c.width, height, c.angle).size();
        referenceBitmapWithBlanks(nullptr, expected.pixels(), c.bufferX, c.bufferY, picture.data(),
                                  7, 3, c.width, height, c.angle);
        EXPECT_TRUE(drawn.sameMemory(expected));
        EXPECT_LE(worked, stores + kSearchPerRow * height) << stores << " stores";
    }
}

} // namespace
