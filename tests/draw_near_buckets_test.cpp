// The table by which the DS's quick way puts blocks of eight pixels
// untested (source/rotated/near_buckets.h): a bucket marked clean must hold
// no starting fraction from which one of the block's pixels comes within
// the margin, and one marked near must hold some, for steps whose ranges
// fall on the buckets' edges and for steps of real turns alike.
#include "rotated/near_buckets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace dsspin::detail;

namespace {

constexpr u32 kNearLimit = 1u << 20; // the stepped kernel's: 2^-12 of a whole
constexpr u32 kBucket = 1u << near_buckets::kBucketShift;

// Whether some fraction of the bucket `bucket`, stepped `step` at a time,
// lies below the limit at one of a block's pixels: the fractions of pixel
// k are an arc of a bucket's width from the bucket's start plus k steps,
// which meets [0, limit) where it starts below the limit or wraps past 0.
bool reachesNear(u32 bucket, u32 step, u32 limit)
{
    for (u32 k = 0; k < (u32)near_buckets::kBlockPixels; k++) {
        const u32 start = bucket * kBucket + k * step;
        if (start < limit || start > 0u - kBucket)
            return true;
    }
    return false;
}

std::vector<u32> steps()
{
    std::vector<u32> all = {0,
                            1,
                            kNearLimit - 1,
                            kNearLimit,
                            kNearLimit + 1,
                            kBucket - kNearLimit,
                            kBucket - kNearLimit + 1,
                            kBucket - 1,
                            kBucket,
                            kBucket + 1,
                            1u << 31,
                            0u - kNearLimit + 1,
                            0u - kBucket,
                            0u - 1};
    // Steps whose near ranges start or end on a bucket's edge away from
    // bucket 0 (which pixel 0 marks anyway).
    for (const u32 buckets : {5u, 100u, 200u})
        for (const u32 offset : {kNearLimit - 1, kNearLimit, 0u, 1u, 0u - 1})
            all.push_back(buckets * kBucket + offset);
    // The fraction steps of turns by 1 to 359 degrees (cosine and -sine).
    for (int degrees = 1; degrees < 360; degrees++) {
        const double angle = degrees * 3.14159265358979323846 / 180;
        for (const double v : {std::cos(angle), -std::sin(angle)})
            all.push_back((u32)(int64_t)std::floor(v * 4194304.0) << 10);
    }
    return all;
}

TEST(NearBuckets, CleanExactlyWhereNoPixelOfTheBlockComesNear)
{
    for (const u32 stepX : steps()) {
        const u32 stepY = stepX * 3 + kBucket / 2; // another step beside it
        u8 table[256];
        near_buckets::fill(table, stepX, stepY, kNearLimit);
        for (u32 bucket = 0; bucket < 256; bucket++) {
            ASSERT_EQ((table[bucket] & near_buckets::kXClean) != 0,
                      !reachesNear(bucket, stepX, kNearLimit))
                << "X step " << stepX << ", bucket " << bucket;
            ASSERT_EQ((table[bucket] & near_buckets::kYClean) != 0,
                      !reachesNear(bucket, stepY, kNearLimit))
                << "Y step " << stepY << ", bucket " << bucket;
        }
    }
}

// The promise itself, pixel by pixel, from each clean bucket's first and
// last fraction, as the quick way steps them.
TEST(NearBuckets, NoPixelOfACleanBucketsBlockComesNear)
{
    for (const u32 step : steps()) {
        u8 table[256];
        near_buckets::fill(table, step, step, kNearLimit);
        for (u32 bucket = 0; bucket < 256; bucket++) {
            if (!(table[bucket] & near_buckets::kXClean))
                continue;
            for (const u32 first : {bucket * kBucket, bucket * kBucket + kBucket - 1}) {
                u32 fraction = first;
                for (int k = 0; k < near_buckets::kBlockPixels; k++, fraction += step)
                    ASSERT_GE(fraction, kNearLimit) << "step " << step << ", from " << first;
            }
        }
    }
}

} // namespace
