// The fixed-point stand-ins for float operations (source/rotated/
// fixed_sums.h) against the float operations themselves, bit for bit:
// products of every whole number the kernels multiply by with floats of
// every size and with mantissas that make the rounding tie.
#include "draw_rows.h"
#include "rotated/fixed_sums.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace dsspin::detail;

namespace {

u32 bitsOf(float v)
{
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

TEST(FixedSums, ProductsAreTheFloatProducts)
{
    for (const float v : fixedSumMultiplicands()) {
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
