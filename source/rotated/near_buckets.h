// Which blocks of eight pixels the stepped kernel's quick way on the DS
// (stepped_pixels.S) may put without testing each pixel against the
// margin of a whole number: by the bucket of each starting fraction.
#pragma once

#include "dsspin/draw.h"

#include <cstring>

namespace dsspin::detail::near_buckets {

constexpr int kBlockPixels = 8;
constexpr int kBucketShift = 24; // a bucket is a fraction's top 8 bits
constexpr u8 kXClean = 1, kYClean = 2; // the assembly takes both with one shift

// For each bucket, kXClean where no X fraction in it, stepped by stepX for
// a block, comes below nearLimit (the fractions are the top 32 bits, the
// near zone [0, nearLimit)), kYClean the same for Y. Pixel k of a block
// lies in the zone exactly when its starting fraction lies in
// [-k step, -k step + nearLimit): for a limit no wider than a bucket, in
// one bucket or two.
inline void fill(u8 (&table)[1 << (32 - kBucketShift)], u32 stepX, u32 stepY, u32 nearLimit)
{
    std::memset(table, kXClean | kYClean, sizeof table);
#pragma GCC unroll 1
    for (int k = 0; k < kBlockPixels; k++) {
        const u32 fromX = 0 - k * stepX, fromY = 0 - k * stepY;
        table[fromX >> kBucketShift] &= (u8)~kXClean;
        table[(fromX + nearLimit - 1) >> kBucketShift] &= (u8)~kXClean;
        table[fromY >> kBucketShift] &= (u8)~kYClean;
        table[(fromY + nearLimit - 1) >> kBucketShift] &= (u8)~kYClean;
    }
}

} // namespace dsspin::detail::near_buckets
