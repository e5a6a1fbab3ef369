#include "rotated/turn.h"

#include "rotated/fixed_sums.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace dsspin::detail {

namespace {

// Fixed point, unsigned: a "Q64" value v stands for v / 2^64.

// The high word of a * b, exact (the floor of the product in Q64): four
// 32-bit multiplies, which the ARM9 has and no 128-bit type needs.
inline uint64_t highProduct(uint64_t a, uint64_t b)
{
    const uint64_t a1 = a >> 32, a0 = (u32)a, b1 = b >> 32, b0 = (u32)b;
    const uint64_t high = a1 * b1, cross1 = a1 * b0, cross0 = a0 * b1, low = a0 * b0;
    const uint64_t middle = (low >> 32) + (u32)cross1 + (u32)cross0;
    return high + (cross1 >> 32) + (cross0 >> 32) + (middle >> 32);
}

// 2/pi to 160 bits, truncated, most significant word first.
constexpr u32 kTwoOverPi[5] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599};
// pi/2 in units of 2^-63, truncated.
constexpr uint64_t kHalfPi = 0xC90FDAA22168C234;
// 1/k! for k = 3, 5, ..., 15 and k = 2, 4, ..., 16 in Q64, rounded.
constexpr uint64_t kOddInverseFactorials[7] = {
    0x2AAAAAAAAAAAAAAB, 0x0222222222222222, 0x000D00D00D00D00D, 0x00002E3BC74AAD8E,
    0x0000006B99159FD5, 0x00000000B092309D, 0x0000000000D73F9F};
constexpr uint64_t kEvenInverseFactorials[8] = {
    0x8000000000000000, 0x0AAAAAAAAAAAAAAB, 0x005B05B05B05B05B, 0x0001A01A01A01A02,
    0x0000049F93EDDE28, 0x00000008F76C77FC, 0x000000000C9CBA54, 0x00000000000D73FA};

// How far from the true value the results may be, in Q64: the series'
// first left-out terms (r^17 / 17! below 2^-54, z^9 / 18! below 2^-58),
// the reduction (below 2^-61) and each truncated product (2^-64 each, a
// few dozen) sum to under 2^-53. The library's double result lies within
// one of its units (2^-53 below 1) of the true value too; 2^-50 leaves room.
constexpr uint64_t kMargin = (uint64_t)1 << 14;

// The float nearest to v / 2^64 for 2^-7 <= v / 2^64 < 1, as its bits;
// false when v lies within kMargin of a midpoint between two floats, where
// the true value and the library's might round to different floats.
bool toNearestFloat(uint64_t v, u32* bits)
{
    int shift = 0;
    while (!(v >> 63)) { // at most 7 times
        v <<= 1;
        shift++;
    }
    const uint64_t rest = v & (((uint64_t)1 << 40) - 1), half = (uint64_t)1 << 39;
    const uint64_t margin = kMargin << shift;
    if (rest + margin >= half && rest <= half + margin)
        return false;
    // A carry out of the mantissa moves the exponent up, as it should.
    const u32 mantissa = (u32)(v >> 40) + (rest > half);
    *bits = ((u32)(126 - shift) << 23) + mantissa - ((u32)1 << 23);
    return true;
}

// Which column and row offset each corner has, clockwise from the top left.
constexpr int kColumnOf[4] = {0, 1, 1, 0}, kRowOf[4] = {0, 0, 1, 1};

float fromBits(u32 bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

// angle = (n + f) pi/2 with n whole and |f| <= 1/2, worked as angle * 2/pi
// on the integers: then sin and cos of r = |f| pi/2 <= pi/4 by their series.
int quickTurn(float angle, float* cosine, float* sine)
{
    u32 bits;
    std::memcpy(&bits, &angle, sizeof bits);
    const int exponent = (int)((bits >> 23) & 0xFF);
    if (exponent < 127 - 6 || exponent >= 127 + 20)
        return 0;
    // |angle| = mantissa * 2^(exponent - 150).
    const u32 mantissa = (bits & 0x7FFFFF) | 0x800000;

    // mantissa * (2/pi to 160 bits), 184 bits, least significant word first.
    u32 product[6];
    uint64_t carry = 0;
    for (int i = 0; i < 5; i++) {
        carry += (uint64_t)mantissa * kTwoOverPi[4 - i];
        product[i] = (u32)carry;
        carry >>= 32;
    }
    product[5] = (u32)carry;
    // |angle| * 2/pi in units of 2^-62, modulo 4: the product's bits from
    // 248 - exponent (102 to 127) on; those below carry the error under a
    // unit, the missing digits of 2/pi far less.
    const int from = 248 - exponent;
    const int word = from >> 5, bit = from & 31;
    const uint64_t low = product[word] | (uint64_t)product[word + 1] << 32;
    uint64_t quarters = low >> bit;
    if (bit != 0)
        quarters |= (uint64_t)product[word + 2] << (64 - bit);

    // The nearest quarter turn n and what is left, f in units of 2^-62.
    const u32 n = (u32)((quarters + ((uint64_t)1 << 61)) >> 62);
    const int64_t f = (int64_t)(quarters - ((uint64_t)n << 62));
    const uint64_t fraction = (uint64_t)(f < 0 ? -f : f) << 2; // |f| in Q64, at most 1/2
    const uint64_t r = highProduct(fraction, kHalfPi) << 1; // |f| pi/2 in Q64
    if (r < (uint64_t)1 << 34) // both near 1 or 0: too close to call
        return 0;

    const uint64_t z = highProduct(r, r);
    uint64_t s = kOddInverseFactorials[6];
    for (int k = 5; k >= 0; k--)
        s = kOddInverseFactorials[k] - highProduct(z, s);
    const uint64_t sinR = r - highProduct(highProduct(r, z), s);
    uint64_t w = kEvenInverseFactorials[7];
    for (int k = 6; k >= 0; k--)
        w = kEvenInverseFactorials[k] - highProduct(z, w);
    const uint64_t cosR = 0 - highProduct(z, w); // 1 - z (1/2! - z (1/4! - ...)), below 1

    // sin r below 2^-6 is left to the library: the floats there are too fine.
    u32 sinBits = 0, cosBits = 0;
    const bool sinKnown = r >= (uint64_t)1 << 58 && toNearestFloat(sinR, &sinBits);
    const bool cosKnown = toNearestFloat(cosR, &cosBits);
    // sin and cos of n pi/2 + t, t = +-r: the quarter picks which of sin r
    // and cos r and their signs; sin is odd in the angle, cos even.
    const u32 sinOfT = sinBits | (f < 0 ? 0x80000000u : 0);
    const u32 negative = 0x80000000u;
    u32 sinAngle, cosAngle;
    switch (n & 3) {
    case 0:
        sinAngle = sinOfT;
        cosAngle = cosBits;
        break;
    case 1:
        sinAngle = cosBits;
        cosAngle = sinOfT ^ negative;
        break;
    case 2:
        sinAngle = sinOfT ^ negative;
        cosAngle = cosBits | negative;
        break;
    default:
        sinAngle = cosBits | negative;
        cosAngle = sinOfT;
        break;
    }
    const bool odd = n & 1;
    int known = 0;
    if (odd ? sinKnown : cosKnown) {
        *cosine = fromBits(cosAngle);
        known |= kQuickCosine;
    }
    if (odd ? cosKnown : sinKnown) {
        *sine = fromBits(sinAngle ^ (bits & negative));
        known |= kQuickSine;
    }
    return known;
}

void turnBy(float angle, float* cosine, float* sine)
{
    // Where the processor works floats itself the library is quicker.
#if defined(__SOFTFP__)
    const int known = quickTurn(angle, cosine, sine);
#else
    const int known = 0;
#endif
    if (!(known & kQuickCosine))
        *cosine = (float)std::cos((double)angle);
    if (!(known & kQuickSine))
        *sine = (float)std::sin((double)angle);
}

namespace {

// The float formula itself, for offsets or turns the fixed point cannot hold.
__attribute__((noinline)) void turnCornersInFloat(RotatedCall& c, const int* columns,
                                                  const int* rows)
{
    for (int k = 0; k < 4; k++) {
        const float x = (float)columns[kColumnOf[k]], y = (float)rows[kRowOf[k]];
        c.xN[k] = (int)(x * c.cosine - y * c.sine) + c.cx;
        c.yN[k] = (int)(x * c.sine + y * c.cosine) + c.cy;
    }
}

} // namespace

void turnCorners(RotatedCall& c, int height)
{
    // Corners 0-3 clockwise from the top left, relative to the pivot; the
    // right and bottom ones lie one past the last column and row. Offsets
    // 0-1 are the columns', 2-3 the rows'.
    const int offsets[4] = {-c.cx, (int)c.width - c.cx, -c.cy, height - c.cy};
    // The eight products, rounded as float products, in fixed point: exact
    // for offsets below 2^8 and the products of a sine or cosine not too
    // small (fixed_sums.h), and then so are their sums.
    int64_t timesCosine[4], timesSine[4];
    for (int i = 0; i < 4; i++) {
        if (offsets[i] <= -256 || offsets[i] >= 256 ||
            !fixed_sums::productToFixed(offsets[i], c.cosine, &timesCosine[i]) ||
            !fixed_sums::productToFixed(offsets[i], c.sine, &timesSine[i])) {
            turnCornersInFloat(c, offsets, offsets + 2);
            return;
        }
    }
    for (int k = 0; k < 4; k++) {
        const int i = kColumnOf[k], j = 2 + kRowOf[k];
        c.xN[k] = fixed_sums::truncRoundedSum(timesCosine[i] - timesSine[j]) + c.cx;
        c.yN[k] = fixed_sums::truncRoundedSum(timesSine[i] + timesCosine[j]) + c.cy;
    }
}

} // namespace dsspin::detail
