// Floats, their products with small whole numbers and their rounded sums,
// worked in 64-bit fixed point with 40 fraction bits: what the kernels
// without a floating-point unit use in place of float operations, each of
// which is a library call there. Every function gives the float result
// exactly, or says that the fixed point cannot hold it.
#pragma once

#include "dsspin/draw.h"

#include <cstdint>
#include <cstring>

namespace dsspin::detail::fixed_sums {

// negative ? -v : v for v = mantissa * 2^(exponent - 150), mantissa below
// 2^24, in units of 2^-40: when that is exact and |v| < 2^15, so that sums
// of two stay far inside 64 bits and below 2^16, where every whole number
// up to the sum is a float.
inline bool fromParts(bool negative, u32 mantissa, int exponent, int64_t* fixed)
{
    if (exponent >= 127 + 15)
        return false;
    const int shift = exponent - 150 + 40;
    int64_t magnitude;
    if (shift >= 0) {
        magnitude = (int64_t)mantissa << shift;
    } else {
        if (shift <= -24 || (mantissa & ((1u << -shift) - 1)) != 0)
            return false;
        magnitude = mantissa >> -shift;
    }
    *fixed = negative ? -magnitude : magnitude;
    return true;
}

// v in units of 2^-40, under the conditions of fromParts.
inline bool toFixed(float v, int64_t* fixed)
{
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int exponent = (int)((bits >> 23) & 0xFF);
    const u32 mantissa = bits & 0x7FFFFF;
    if (exponent == 0) { // zeros are exact, subnormals are not
        *fixed = 0;
        return mantissa == 0;
    }
    return fromParts(bits >> 31, mantissa | 0x800000, exponent, fixed);
}

// The float product (float)n * v, rounded to nearest with ties to even as
// the multiplication rounds it, for |n| < 2^8 and finite v, in units of
// 2^-40 under the conditions of fromParts; worked on the integers alone.
inline bool productToFixed(int n, float v, int64_t* fixed)
{
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    int exponent = (int)((bits >> 23) & 0xFF);
    const u32 mantissa = bits & 0x7FFFFF;
    if (n == 0 || (exponent == 0 && mantissa == 0)) {
        *fixed = 0;
        return true;
    }
    if (exponent == 0) // a subnormal
        return false;
    // Below 2^32: the exact product of the magnitudes, mantissa * 2^(exponent - 150).
    u32 product = (u32)(n < 0 ? -n : n) * (mantissa | 0x800000);
    const int extra = 8 - __builtin_clz(product); // bits past the 24 a float keeps
    if (extra > 0) {
        const u32 dropped = product & ((1u << extra) - 1), half = 1u << (extra - 1);
        product >>= extra;
        if (dropped > half || (dropped == half && (product & 1)))
            product++;
        exponent += extra;
        if (product == 1u << 24) {
            product >>= 1;
            exponent++;
        }
    }
    return fromParts((bits >> 31) != (n < 0 ? 1u : 0u), product, exponent, fixed);
}

// trunc of the float nearest to `sum` (ties to even). Whole numbers up to
// 2^16 are floats with an even last bit, so the rounding can only carry a
// sum up to the next whole number n, and does so from n less half the
// float spacing just below n on (a tie goes to n as well). That spacing is
// 2^(k - 24) for k = ceil(log2 n), at most 2^-8 here, so sums further than
// 2^-9 below a whole number never carry.
inline int truncRoundedSum(int64_t sum)
{
    const uint64_t oneFixed = (uint64_t)1 << 40;
    bool negative = sum < 0;
    uint64_t magnitude = negative ? 0 - (uint64_t)sum : (uint64_t)sum;
    u32 whole = (u32)(magnitude >> 40);
    uint64_t fraction = magnitude & (oneFixed - 1);
    if (fraction >= oneFixed - ((uint64_t)1 << 32)) {
        u32 next = whole + 1;
        int k = next == 1 ? 0 : 32 - __builtin_clz(next - 1);
        if (fraction >= oneFixed - ((uint64_t)1 << (k + 15)))
            whole = next;
    }
    return negative ? -(int)whole : (int)whole;
}

// The same in the common case from the whole part and the top 8 bits of the
// fraction alone (a few instructions on the ARM9): floor(sum), moved toward
// zero for a negative sum with a fraction. Only sums within 2^-8 of a whole
// number (top bits all ones above it, all zeros below it) need the rounding.
inline int truncRoundedSumQuickly(int64_t sum)
{
    int32_t high = (int32_t)(sum >> 32);
    int whole = high >> 8;
    u32 top = (u32)high & 0xFF;
    if (((top + 1 + (u32)(whole >> 31)) & 0xFF) == 0)
        return truncRoundedSum(sum);
    return whole - (whole >> 31);
}

} // namespace dsspin::detail::fixed_sums
