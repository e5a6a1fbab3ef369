// The fixed-point stand-ins for float operations (source/rotated/
// fixed_sums.h) against the float operations themselves, bit for bit:
// products of every whole number the kernels multiply by with floats of
// every size and with mantissas that make the rounding tie.
#include "rotated/fixed_sums.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

float fromBits(u32 bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

u32 bitsOf(float v)
{
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Floats a kernel multiplies: sines and cosines of the demo's turn and of
// angles near the quarter turns, floats of every exponent from 2^-40 to
// 2^7 with random mantissas (products of 8-bit numbers with them round,
// and tie, in every way), the ends of the float range, zeros and subnormals.
std::vector<float> multiplicands()
{
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, fromBits(1), fromBits(0x807FFFFF),
                                 fromBits(0x00800000), fromBits(0x7F7FFFFF), fromBits(0x3F7FFFFF),
                                 fromBits(0x3F800001), fromBits(0xBF800001)};
    for (int pass = 0; pass < 315; pass++) {
        const float angle = (float)(pass * 0.02);
        values.push_back((float)std::cos((double)angle));
        values.push_back((float)std::sin((double)angle));
    }
    Random random(41, 0);
    for (int k = 0; k < 4000; k++) {
        const u32 exponent = (u32)random.between(127 - 40, 127 + 7);
        const u32 mantissa = (u32)random.between(0, 0x7FFFFF);
        values.push_back(fromBits((u32)random.between(0, 1) << 31 | exponent << 23 | mantissa));
    }
    return values;
}

TEST(FixedSums, ProductsAreTheFloatProducts)
{
    for (const float v : multiplicands()) {
        for (int n = -255; n <= 255; n++) {
            int64_t expected = 0, got = 0;
            const bool held = fixed_sums::toFixed((float)n * v, &expected);
            ASSERT_EQ(fixed_sums::productToFixed(n, v, &got), held)
                << n << " * " << v << " (bits " << std::hex << bitsOf(v) << ")";
            if (held) {
                ASSERT_EQ(got, expected) << n << " * " << v;
            }
        }
    }
}

} // namespace
