// The rotated-picture renderer's fast paths (row spans, column and row
// products, eight pixels at a time, integer sums on the DS) against the
// plain oracle, bit for bit, where they are most likely to go wrong: the
// whole demo turn from a clean screen each time, angles where the sine or
// cosine is tiny, outlines that truncation leaves flat, thin or not convex,
// boxes cut by every edge of the screen, and pictures so large that their
// coordinates leave 16 bits. Once for each kernel: here AVX2, SSE2 and the
// portable one the DS uses.
#include "prep.h"
#include "reference/rotated_reference.h"
#include "support/kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kPixels = 256 * 192;
constexpr double kPi = std::numbers::pi;

struct Args {
    int bufferX, bufferY, bitmapX, bitmapY, width, height;
    float angle;
};

std::ostream& operator<<(std::ostream& out, const Args& a)
{
    return out << "at " << a.bufferX << "," << a.bufferY << " offset " << a.bitmapX << ","
               << a.bitmapY << " size " << a.width << "x" << a.height << " angle "
               << std::hexfloat << a.angle << std::defaultfloat << " (" << a.angle << ")";
}

// Source and destination with a screen's worth of guard before and after,
// and the picture, filled so that every element is told apart; both
// renderers start from equal copies and the guards are compared too.
struct Frames {
    std::vector<u16> source, dest, picture;
    u16* sourceScreen() { return source.data() + kPixels; }
    u16* destScreen() { return dest.data() + kPixels; }

    explicit Frames(const Args& a)
    {
        source.resize(3 * kPixels);
        dest.resize(3 * kPixels);
        for (int k = 0; k < 3 * kPixels; ++k) {
            source[k] = (u16)(0x4000 | (k * 7 & 0x3FFF));
            dest[k] = (u16)(0x2000 | (k * 13 & 0x1FFF));
        }
        int length = (a.width == 0 || a.height == 0) ? 0 : a.bitmapX + (a.bitmapY + a.height) * a.width;
        picture.resize(std::min(length, 65536) + 64);
        for (size_t k = 0; k < picture.size(); ++k)
            picture[k] = (u16)(k * 40503u >> 3);
    }
};

void expectSameAsOracle(const Args& a)
{
    Frames mine(a), oracle(a);
    drawRotatedBitMap(mine.sourceScreen(), mine.destScreen(), a.bufferX, a.bufferY,
                      mine.picture.data(), a.bitmapX, a.bitmapY, a.width, a.height, a.angle);
    referenceRotatedBitMap(oracle.sourceScreen(), oracle.destScreen(), a.bufferX, a.bufferY,
                           oracle.picture.data(), a.bitmapX, a.bitmapY, a.width, a.height,
                           a.angle);
    if (mine.dest == oracle.dest)
        return;
    int first = 0;
    while (mine.dest[first] == oracle.dest[first])
        ++first;
    first -= kPixels; // as an element of the screen; negative in the guard before it
    ADD_FAILURE() << a << ": first difference at element " << first << " (column "
                  << (first % 256 + 256) % 256 << ", row " << (first - (first % 256 + 256) % 256) / 256
                  << "): " << std::hex << mine.dest[first + kPixels] << " instead of "
                  << oracle.dest[first + kPixels];
}

class FastRotated : public WithEachKernel {};
RUN_WITH_EACH_KERNEL(FastRotated);

float nextTurn(float angle) { return (float)((double)angle + 0.02); }

TEST_P(FastRotated, EveryPassOfTheDemoTurnFromACleanScreen)
{
    float angle = 0;
    for (int pass = 0; pass < 315; ++pass, angle = nextTurn(angle))
        expectSameAsOracle({50, 80, 0, 0, 86, 77, angle});
}

TEST_P(FastRotated, DemoPictureLaterInTheRunAndAtFarAngles)
{
    // Angles the loop reaches after many passes, where the float step is
    // coarse, and angles whose sine or cosine is tiny (the products then
    // need more fraction bits than the integer path keeps).
    const float angles[] = {20.00026702880859375f, 19730.447265625f, 524288.0f,
                            (float)kPi, (float)(kPi / 2), (float)(-kPi / 2),
                            (float)(3 * kPi / 2), std::nextafter((float)kPi, 0.0f),
                            1e-6f, -1e-6f, 1e-30f, 1e30f, -3.0e7f};
    for (float angle : angles)
        expectSameAsOracle({50, 80, 0, 0, 86, 77, angle});
}

TEST_P(FastRotated, DegenerateAndTinyPicturesAtManyAngles)
{
    // Widths and heights of 0 and 1 give flat outlines; 2 to 4 give
    // truncated corners that may make the outline concave or turn a
    // triangle round.
    // At (0, 0) their picture positions fall in column 0 and row 0, which
    // are left alone even where there is no picture to read.
    for (int width = 0; width <= 4; ++width)
        for (int height = 0; height <= 4; ++height)
            for (int step = -80; step <= 80; ++step) {
                float angle = step * 0.0785f;
                expectSameAsOracle({100, 90, 3, 1, width, height, angle});
                expectSameAsOracle({0, 0, 0, 0, width, height, angle});
            }
    for (int size : {0, 1, 77, 200})
        for (float angle : {0.0f, 0.3f, 2.0f}) {
            expectSameAsOracle({0, 0, 0, 0, 0, size, angle});
            expectSameAsOracle({0, 0, 0, 0, size, 0, angle});
        }
}

TEST_P(FastRotated, BoxesCutByTheEdgesOfTheScreen)
{
    // The demo picture at places where its box crosses column 0, row 0,
    // column 255, row 191 and the wrap of the u16 coordinates.
    const int places[][2] = {{0, 0},     {1, 1},    {-20, 40}, {40, -20}, {230, 170},
                             {250, 100}, {100, 185}, {65500, 10}, {10, 65500}, {300, 300}};
    for (const auto& place : places)
        for (float angle = 0; angle < 6.3f; angle += 0.37f) {
            int bufferX = (u16)place[0], bufferY = (u16)place[1];
            expectSameAsOracle({bufferX, bufferY, 0, 0, 86, 77, angle});
        }
}

TEST_P(FastRotated, PicturesTooLargeForTheUsualArithmetic)
{
    // Element numbers cut to 16 bits, turned-back coordinates beyond 16
    // bits, and boxes that reach far past the screen.
    const Args cases[] = {
        {0, 0, 0, 0, 65535, 3, 0.0f},        {0, 0, 7, 2, 65535, 9, 0.001f},
        {20, 30, 255, 255, 1000, 255, 1.0f}, {0, 0, 0, 0, 50000, 50, 1.5707964f},
        // Half a turn: the column one past the right edge turns back to 32768
        // from the centre, which no longer fits a 16-bit lane.
        {2, 10, 0, 0, 65535, 3, (float)kPi},
    };
    for (const Args& a : cases)
        expectSameAsOracle(a);
}


TEST_P(FastRotated, RandomArgumentsOnAndAroundTheScreen)
{
    std::mt19937 random(7041);
    auto upTo = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
    std::uniform_real_distribution<float> anyAngle(-10.0f, 10.0f);
    std::uniform_real_distribution<float> nudge(-1e-3f, 1e-3f);
    for (int trial = 0; trial < 3000; ++trial) {
        Args a{};
        a.width = upTo(trial % 10 == 0 ? 400 : 120);
        a.height = upTo(trial % 10 == 0 ? 255 : 100);
        a.bitmapX = upTo(255);
        a.bitmapY = upTo(255);
        // Mostly on the screen, sometimes hanging over an edge or beyond it.
        a.bufferX = upTo(3) == 0 ? (u16)(upTo(600) - 300) : upTo(255);
        a.bufferY = upTo(3) == 0 ? (u16)(upTo(500) - 250) : upTo(191);
        // Near a quarter turn about a third of the time.
        a.angle = upTo(2) == 0 ? upTo(8) * (float)(kPi / 4) + nudge(random) : anyAngle(random);
        expectSameAsOracle(a);
        if (HasFailure())
            return;
    }
}

} // namespace
