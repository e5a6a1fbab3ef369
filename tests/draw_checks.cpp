/*
 * Each check runs one routine under the watchdog on guarded screens, then returns at the first
 * rule that fails, with the call's description in the message. Stores below row 191 are looked for
 * first, then the visible pixels are judged by rules worked out here, such as a line's closed
 * form. The oracle comes last, where the caller asks for it. Nothing records the stores
 * themselves: they are found by comparing a drawn screen with one that was built the same way and
 * left alone.
 */
#include "draw_checks.h"

#include "prep.h"
#include "reference/primitives_reference.h"
#include "reference/rotated_reference.h"
#include "support/scripted_rand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using guarded::Against;
using guarded::Picture;
using guarded::Screen;

namespace {

// The element count the renderers may read: bitmapX + (bitmapY + height)
// * width, 0 for an empty picture, and never more than the 65536 elements
// a 16-bit index reaches.
size_t readablePixels(const PictureCall& c)
{
    // Without this an empty picture would still count the elements ahead of it: bitmapX 7, bitmapY
    // 3 and width 86 at height 0 would give 265.
    if (c.width == 0 || c.height == 0)
        return 0;
    // With bitmapX 7, bitmapY 3, width 86 and height 77 this is 7 + 80 * 86 = 6887 elements.
    long long length = c.bitmapX + (long long)(c.bitmapY + c.height) * c.width;
    return (size_t)std::min(length, 65536LL);
}

std::string hex(u16 pixel)
{
    // "0x", four digits and the terminator take 7 of the 8 bytes; a u16 never needs a fifth digit.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", pixel);
    return text;
}

::testing::AssertionResult storedBelowTheScreen(const std::string& what, const Screen& screen)
{
    return ::testing::AssertionFailure()
           << what << ": stored below row 191, at " << screen.firstHiddenChange();
}

} // namespace

// The two size limits catch different shapes: 200 by 200 meets both, while 10000 by 1 has a small
// area but fails on the sum of its sides.
bool smallEnoughForTheOracle(const PictureCall& c)
{
    return std::isfinite(c.angle) && (long long)c.width * c.height <= 40000 &&
           c.width + c.height <= 600;
}

// The source frame buffer has no hidden rows, so reading below row 191
// faults; the destinations keep 64, checked unchanged.
::testing::AssertionResult checkPictureCall(PictureRoutine routine, PictureRoutine oracle,
                                            const PictureCall& c, guarded::Watchdog& watchdog)
{
    Picture picture(readablePixels(c), c.against, c.width * 31u + c.height);
    Screen source("source frame buffer", 0, 0x4000);
    Screen drawn("destination frame buffer"), untouched("untouched copy");
    watchdog.run(c.describe(), [&] {
        routine(source.pixels(), drawn.pixels(), c.bufferX, c.bufferY, picture.data(), c.bitmapX,
                c.bitmapY, c.width, c.height, c.angle);
    });
    // The oracle comparison below stops at the last visible pixel, so this check alone covers the
    // hidden rows.
    if (!drawn.hiddenRowsIntact())
        return storedBelowTheScreen(c.describe(), drawn);
    // This needs no oracle, so calls whose angle is NaN or infinite are still checked for leaving
    // all of the destination alone.
    if (!std::isfinite(c.angle) && !drawn.sameMemory(untouched))
        return ::testing::AssertionFailure() << c.describe() << ": drew for a non-finite angle";
    // A null oracle skips the comparison. Otherwise it gets the same source, picture and arguments
    // but its own destination, so its stores cannot hide a pixel the routine missed.
    if (oracle) {
        Screen expected("oracle's frame buffer");
        oracle(source.pixels(), expected.pixels(), c.bufferX, c.bufferY, picture.data(), c.bitmapX,
               c.bitmapY, c.width, c.height, c.angle);
        // Position k is row k / 256, column k % 256: 5000 is row 19, column 136.
        for (int k = 0; k < Screen::kVisible; ++k)
            if (drawn.pixels()[k] != expected.pixels()[k])
                return ::testing::AssertionFailure()
                       << c.describe() << ": differs from the oracle first at column " << k % 256
                       << ", row " << k / 256 << ": " << hex(drawn.pixels()[k]) << " instead of "
                       << hex(expected.pixels()[k]);
    }
    return ::testing::AssertionSuccess();
}

namespace {

// Whether each visible position lies on the line's path: pixel k is k
// steps along the major axis and floor((k * minor - 1) / major) along the
// minor one, worked in 128 bits so that no pair of ints can overflow; only
// the pixels whose major coordinate is on the screen are worked out.
std::vector<bool> visibleClosedFormPath(const LineCall& c)
{
    // Two ints can lie almost 2^32 apart, so k * minor can come near 2^64, past what a signed
    // 64-bit number holds.
    __int128 xDiff = (__int128)c.x2 - c.x1, yDiff = (__int128)c.y2 - c.y1;
    // The comparison is strict, so a line at exactly 45 degrees, or a single point, takes y as its
    // major axis.
    bool horizontal = (xDiff < 0 ? -xDiff : xDiff) > (yDiff < 0 ? -yDiff : yDiff);
    __int128 majorStart = horizontal ? c.x1 : c.y1, minorStart = horizontal ? c.y1 : c.x1;
    __int128 majorDiff = horizontal ? xDiff : yDiff, minorDiff = horizontal ? yDiff : xDiff;
    int majorSign = majorDiff < 0 ? -1 : 1, minorSign = minorDiff < 0 ? -1 : 1;
    __int128 major = majorDiff * majorSign, minor = minorDiff * minorSign;
    int majorEnd = horizontal ? 256 : 192, minorEnd = horizontal ? 192 : 256;

    std::vector<bool> onPath(Screen::kVisible);
    // From (0,0) to (4,2), major is 4 and minor 2, so columns 0 to 4 get rows 0, 0, 0, 1, 1. The
    // path lags and ends at (4,1), one row short of the end point.
    for (int coordinate = 0; coordinate < majorEnd; ++coordinate) {
        // k counts steps from the first point whichever way the line runs: from x1 = 10 to x2 = 4,
        // column 7 is step 3. Below 0 lies before the start, above major past the end; both ends
        // are included.
        __int128 k = (coordinate - majorStart) * majorSign;
        if (k < 0 || k > major)
            continue;
        // The zero case is needed for two lengths: a single point has major 0 and would divide by
        // zero, and with major 1 the first pixel would get -1 / 1, one step backwards.
        __int128 minorSteps = k * minor == 0 ? 0 : (k * minor - 1) / major;
        __int128 other = minorStart + minorSign * minorSteps;
        // Skips the pixel instead of ending the loop, since a line can start above or beside the
        // screen and enter it at a later coordinate.
        if (other < 0 || other >= minorEnd)
            continue;
        int column = horizontal ? coordinate : (int)other;
        int row = horizontal ? (int)other : coordinate;
        onPath[row * 256 + column] = true;
    }
    return onPath;
}

} // namespace

::testing::AssertionResult checkLine(const LineCall& c, bool withOracle,
                                     guarded::Watchdog& watchdog)
{
    const int* r = c.randResults;
    Screen drawn("line's frame buffer"), before("untouched copy");
    scriptRand({r[0], r[1], r[2]});
    // Read after the scripting and just before the call, so the difference counts the calls made
    // while drawLine runs.
    const long randCallsBefore = randCallCount();
    watchdog.run(c.describe(), [&] { drawLine(drawn.pixels(), c.x1, c.y1, c.x2, c.y2); });
    if (!drawn.hiddenRowsIntact())
        return storedBelowTheScreen(c.describe(), drawn);
    // Three calls whatever the points, so that the colours of later lines
    // do not depend on where earlier ones fell.
    if (randCallCount() - randCallsBefore != 3)
        return ::testing::AssertionFailure()
               << c.describe() << ": called rand " << randCallCount() - randCallsBefore
               << " times instead of 3";
    const u16 color = referenceLineColor(r[0], r[1], r[2]);
    const std::vector<bool> onPath = visibleClosedFormPath(c);
    // Works both ways: a path pixel must hold the line's colour and every other visible pixel its
    // old value, so gaps and stray stores both fail.
    for (int k = 0; k < Screen::kVisible; ++k) {
        u16 expected = onPath[k] ? color : before.pixels()[k];
        if (drawn.pixels()[k] != expected)
            return ::testing::AssertionFailure()
                   << c.describe() << ": column " << k % 256 << ", row " << k / 256
                   << (onPath[k] ? " is on the path but not drawn" : " is off the path but drawn");
    }
    if (withOracle) {
        Screen expected("oracle's frame buffer");
        // Scripted afresh, so that the oracle starts from the same three results as drawLine did
        // and not from what that call left over.
        scriptRand({r[0], r[1], r[2]});
        referenceLine(expected.pixels(), c.x1, c.y1, c.x2, c.y2);
        if (!drawn.sameMemory(expected))
            return ::testing::AssertionFailure() << c.describe() << ": differs from the oracle";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult checkBalls(const BallCall& c, bool withOracle,
                                      guarded::Watchdog& watchdog)
{
    // The colour varies with the centre, and its top bit is always set: x1 = 10 and y1 = 5 give
    // 75, so 0x804B.
    const u16 color = 0x8000 | (u16)(c.x1 * 7 + c.y1);
    Screen source("ball's source frame buffer", 0, 0x4000);
    Screen ball("ball's frame buffer"), restored("restored frame buffer"), before("untouched");
    // The restore goes to a screen of its own instead of over the ball, so the positions it stores
    // can be seen separately and matched with the ball's.
    watchdog.run(c.describe(), [&] {
        drawBall(ball.pixels(), c.x1, c.y1, c.myRadius, color);
        drawBackBall(source.pixels(), restored.pixels(), c.x1, c.y1, c.myRadius);
    });
    for (const Screen* screen : {&ball, &restored})
        if (!screen->hiddenRowsIntact())
            return storedBelowTheScreen(c.describe(), *screen);
    if (std::isnan(c.myRadius) && !(ball.sameMemory(before) && restored.sameMemory(before)))
        return ::testing::AssertionFailure() << c.describe() << ": drew for a NaN radius";
    for (int row = 0; row < 192; ++row)
        for (int column = 0; column < 256; ++column) {
            // Column 0 and row 0 count as outside for both routines: a change there is wrong even
            // in the right colour.
            bool admitted = column > 0 && row > 0;
            u16 wasThere = before.at(column, row);
            u16 stored = ball.at(column, row), put = restored.at(column, row);
            // Only a change of value shows. A store of the value already there looks like no
            // store, which the last test in this loop allows for.
            bool isStored = stored != wasThere, isPut = put != wasThere;
            if ((isStored && (!admitted || stored != color)) ||
                (isPut && (!admitted || put != source.at(column, row))))
                return ::testing::AssertionFailure()
                       << c.describe() << ": wrong store at " << column << ", " << row;
            // A stored pixel the restore left as it was is one it put back
            // unchanged only if the source holds that very pixel.
            if (isStored && !isPut && source.at(column, row) != wasThere)
                return ::testing::AssertionFailure() << c.describe() << ": " << column << ", "
                                                     << row << " is drawn but not restored";
        }
    if (withOracle) {
        Screen expectedBall("oracle's ball"), expectedRestored("oracle's restore");
        referenceBall(expectedBall.pixels(), c.x1, c.y1, c.myRadius, color);
        referenceBackBall(source.pixels(), expectedRestored.pixels(), c.x1, c.y1, c.myRadius);
        if (!ball.sameMemory(expectedBall))
            return ::testing::AssertionFailure() << c.describe() << ": drawBall differs";
        if (!restored.sameMemory(expectedRestored))
            return ::testing::AssertionFailure() << c.describe() << ": drawBackBall differs";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult checkDist(const DistCall& c)
{
    const int i = c.i, j = c.j, mx = c.mx, my = c.my;
    // Differences reach almost 2^32, so the sum of squares can near 2^65 and needs more than 64
    // bits.
    __int128 dx = (__int128)i - mx, dy = (__int128)j - my;
    __int128 sum = dx * dx + dy * dy;
    float got = dist(i, j, mx, my);
    bool right;
    // Offsets of 30000 and 30000 sum to 1.8e9, within an int, and must match the oracle exactly.
    // Offsets of 40000 and 40000 sum to 3.2e9 and take the tolerance instead.
    if (sum <= INT32_MAX) {
        right = got == referenceDist(i, j, mx, my);
    } else {
        // One rounding to float is off by at most about 6e-8 of the value, so 1e-6 leaves room for
        // several. For 40000 and 40000 the distance is about 56568.54, give or take 0.057.
        long double exact = std::sqrt((long double)sum);
        right = std::isfinite(got) && std::fabs((long double)got - exact) <= exact * 1e-6L;
    }
    if (right)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "dist(" << i << ", " << j << ", " << mx << ", " << my << ") gave " << got;
}
