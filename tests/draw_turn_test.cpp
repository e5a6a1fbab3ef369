// The rotated renderer's turn (source/rotated/turn.h) against the float
// formulas it stands in for, bit for bit: the sine and cosine against the C
// library's double functions rounded to float, over angles of every size,
// near every quarter and eighth turn and along the loop's course; the
// turned corners against the float products and sums, for offsets the
// fixed point holds and those it does not.
#include "rotated/turn.h"
#include "support/random_cases.h"
#include "support/turn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace dsspin::detail;

namespace {

constexpr double kPi = 3.14159265358979323846;

u32 bitsOf(float v)
{
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float fromBits(u32 bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::vector<float> angles()
{
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 fromBits(1),
                                 0x1p-6f,
                                 std::nextafter(0x1p-6f, 0.0f),
                                 0x1p20f,
                                 std::nextafter(0x1p20f, 0.0f),
                                 0x1p24f,
                                 3.0e38f,
                                 524288.0f};
    // Of all the floats from 2^-6 to 2^20 (tried one by one), the only one
    // the integer way turns otherwise than the library with a margin of
    // 2^8 units of 2^-64 or less: its sine lies that near a midpoint
    // between two floats.
    values.push_back(fromBits(0x46199998));
    for (long pass = 0; pass < 5000; pass++)
        values.push_back(angleOfPass(pass));
    // Around each multiple of pi/4 up to 2^20: the quarter changes there,
    // and every other one makes a result near 0.
    for (double k = 1; k < 0x1p20 / (kPi / 4); k = k * 1.5 + 1) {
        float near = (float)(std::floor(k) * kPi / 4);
        for (int step = 0; step < 8; step++) {
            values.push_back(near);
            values.push_back(-near);
            near = std::nextafter(near, 0.0f);
        }
    }
    Random random(57, 0);
    for (int k = 0; k < 200000; k++) {
        values.push_back(random.withExponent(127 - 10, 127 + 24));
    }
    return values;
}

// Whether the double d lies within 2^-48 of a midpoint between two floats.
bool nearAMidpoint(double d)
{
    const float f = (float)d;
    const double up = ((double)f + std::nextafter(f, 2.0f)) / 2;
    const double down = ((double)f + std::nextafter(f, -2.0f)) / 2;
    return std::fabs(d - up) < 0x1p-48 || std::fabs(d - down) < 0x1p-48;
}

TEST(Turn, SineAndCosineAreTheLibrarysDoublesRoundedToFloat)
{
    int quick = 0;
    for (const float angle : angles()) {
        const double cosine = std::cos((double)angle), sine = std::sin((double)angle);
        float gotCosine, gotSine;
        turnBy(angle, &gotCosine, &gotSine);
        ASSERT_EQ(bitsOf(gotCosine), bitsOf((float)cosine)) << "cos " << std::hexfloat << angle;
        ASSERT_EQ(bitsOf(gotSine), bitsOf((float)sine)) << "sin " << std::hexfloat << angle;
        // The integer way declines only where it says it does, each value
        // on its own.
        const bool outside = std::fabs(angle) < 0x1p-6f || std::fabs(angle) >= 0x1p20f ||
                             std::fabs(cosine) < 0x1p-29 || std::fabs(sine) < 0x1p-29;
        float quickCosine = NAN, quickSine = NAN;
        const int known = quickTurn(angle, &quickCosine, &quickSine);
        if (known & kQuickCosine) {
            quick++;
            ASSERT_EQ(bitsOf(quickCosine), bitsOf(gotCosine)) << std::hexfloat << angle;
        } else {
            ASSERT_TRUE(outside || std::fabs(cosine) < 0x1p-5 || nearAMidpoint(cosine))
                << "declined cos " << std::hexfloat << angle;
        }
        if (known & kQuickSine) {
            quick++;
            ASSERT_EQ(bitsOf(quickSine), bitsOf(gotSine)) << std::hexfloat << angle;
        } else {
            ASSERT_TRUE(outside || std::fabs(sine) < 0x1p-5 || nearAMidpoint(sine))
                << "declined sin " << std::hexfloat << angle;
        }
    }
    EXPECT_GT(quick, 0);
}

// The corners by the float formula, as drawRotatedBitMap wrote them.
void cornersInFloat(RotatedCall& c, int height)
{
    const int cornerX[4] = {-c.cx, (int)c.width - c.cx, (int)c.width - c.cx, -c.cx};
    const int cornerY[4] = {-c.cy, -c.cy, height - c.cy, height - c.cy};
    for (int k = 0; k < 4; k++) {
        const float x = (float)cornerX[k], y = (float)cornerY[k];
        c.xN[k] = (int)(x * c.cosine - y * c.sine) + c.cx;
        c.yN[k] = (int)(x * c.sine + y * c.cosine) + c.cy;
    }
}

TEST(Turn, CornersAreTheFloatFormulas)
{
    Random random(58, 0);
    const int sizes[] = {0, 1, 2, 3, 77, 86, 254, 255, 256, 257, 510, 511, 512, 513, 4000, 65535};
    for (int k = 0; k < 40000; k++) {
        const u32 width = k < 256 ? (u32)sizes[k % 16] : (u32)random.between(0, 600);
        const int height = k < 256 ? sizes[k / 16 % 16] % 256 : random.between(0, 255);
        float angle = random.uniform(-7.0f, 7.0f);
        if (k % 5 == 0) // sines and cosines of every size, down to the tiny
            angle = random.between(0, 8) * (float)(kPi / 4) +
                    (float)std::ldexp(1.0, -random.between(1, 40));
        RotatedCall want{}, got{};
        want.width = got.width = width;
        want.cx = got.cx = (int)width / 2;
        want.cy = got.cy = height / 2;
        turnBy(angle, &want.cosine, &want.sine);
        got.cosine = want.cosine;
        got.sine = want.sine;
        cornersInFloat(want, height);
        turnCorners(got, height);
        for (int i = 0; i < 4; i++) {
            ASSERT_EQ(got.xN[i], want.xN[i]) << width << " x " << height << " at " << angle;
            ASSERT_EQ(got.yN[i], want.yN[i]) << width << " x " << height << " at " << angle;
        }
    }
}

TEST(Turn, FiniteIsTheLibrarysTest)
{
    for (const u32 bits : {0x00000000u, 0x80000000u, 0x00000001u, 0x7F7FFFFFu, 0xFF7FFFFFu,
                           0x7F800000u, 0xFF800000u, 0x7F800001u, 0x7FC00000u, 0xFFFFFFFFu})
        EXPECT_EQ(isFinite(fromBits(bits)), (bool)std::isfinite(fromBits(bits)))
            << std::hex << bits;
}

} // namespace
