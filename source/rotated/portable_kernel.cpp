// The portable kernel, the one the DS runs. Without a floating-point unit
// each float operation is a library call, so the per-pixel sums are worked
// exactly in 64-bit fixed point with 40 fraction bits and rounded to float
// precision only where that decides the truncation. Products that are not
// exact in that form take the float path instead.
//
// Built with -fno-tree-loop-distribute-patterns under GCC: on the DS video
// memory ignores 8-bit stores, so no copy loop here may become a call of
// memcpy, which may store bytes.
#include "rotated/kernel.h"
#include "rotated/runs.h"

#include <cstdint>
#include <cstring>

namespace {

// v in units of 2^-40, when that is exact and |v| < 2^15, so that sums of
// two stay far inside 64 bits and below 2^16, where every whole number up
// to the sum is a float.
bool toFixed(float v, int64_t* fixed)
{
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    int exponent = (int)((bits >> 23) & 0xFF);
    u32 mantissa = bits & 0x7FFFFF;
    if (exponent == 0) { // zeros are exact, subnormals are not
        *fixed = 0;
        return mantissa == 0;
    }
    if (exponent >= 127 + 15)
        return false;
    mantissa |= 0x800000;
    int shift = exponent - 150 + 40; // v = mantissa * 2^(exponent - 150)
    int64_t magnitude;
    if (shift >= 0) {
        magnitude = (int64_t)mantissa << shift;
    } else {
        if (shift <= -24 || (mantissa & ((1u << -shift) - 1)) != 0)
            return false;
        magnitude = mantissa >> -shift;
    }
    *fixed = (bits >> 31) ? -magnitude : magnitude;
    return true;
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

struct FixedPoint {
    // (x - cx) * cosine and (x - cx) * sine of every column of the box.
    struct Columns {
        int64_t cosine[256], sine[256];
        bool exact;
    };

    static void startColumns(const RotatedCall& c, Columns* columns)
    {
        columns->exact = true;
        for (int x = c.left; x <= c.right; x++) {
            float dx = (float)(x - c.cx);
            columns->exact &= toFixed(dx * c.cosine, &columns->cosine[x - c.left]);
            columns->exact &= toFixed(dx * c.sine, &columns->sine[x - c.left]);
        }
    }

    // With 16- and 32-bit stores only.
    static void copyPixels(u16* dest, const u16* source, int count)
    {
        typedef u32 __attribute__((may_alias)) Pair;
        int i = 0;
        if ((((uintptr_t)dest ^ (uintptr_t)source) & 2) == 0) {
            if (((uintptr_t)dest & 2) && count > 0) {
                dest[0] = source[0];
                i = 1;
            }
            for (; i + 2 <= count; i += 2)
                *(Pair*)(dest + i) = *(const Pair*)(source + i);
        }
        for (; i < count; i++)
            dest[i] = source[i];
    }

    static void drawPictureRun(const RotatedCall& c, const Columns& columns, int y, int first,
                               int count, u16* dest, const u16* source)
    {
        const float rowSine = (float)(y - c.cy) * c.sine;
        const float rowCosine = (float)(y - c.cy) * c.cosine;
        int64_t rowSineFixed, rowCosineFixed;
        if (columns.exact && toFixed(rowSine, &rowSineFixed) &&
            toFixed(rowCosine, &rowCosineFixed)) {
            const int64_t* columnCosine = columns.cosine + first;
            const int64_t* columnSine = columns.sine + first;
            // The centre and the offsets folded into one start: only the low
            // 16 bits of the element number count.
            const u32 start = c.bitmapX + c.cx + c.width * (c.bitmapY + c.cy);
            const u32 width = c.width, length = c.pictureLength;
            const u16* bitmap = c.bitmap;
            for (int i = 0; i < count; i++) {
                int turnedx = truncRoundedSumQuickly(columnCosine[i] + rowSineFixed);
                int turnedy = truncRoundedSumQuickly(rowCosineFixed - columnSine[i]);
                u16 index = (u16)(start + (u32)turnedx + width * (u32)turnedy);
                dest[i] = index < length ? (u16)(bitmap[index] | 0x8000) : source[i];
            }
            return;
        }
        for (int i = 0; i < count; i++) {
            float dx = (float)(c.left + first + i - c.cx);
            putTurnedBack(c, dx * c.cosine, dx * c.sine, rowSine, rowCosine, dest + i,
                          source + i);
        }
    }
};

// One span a row is a row in runs with at most one picture run.
void drawConvexRows(const RotatedCall& c, const Span* spans)
{
    FixedPoint::Columns columns;
    FixedPoint::startColumns(c, &columns);
    const int width = c.right - c.left + 1;
    for (int r = 0; r <= c.bottom - c.top; r++) {
        int start = (c.bufferY + c.top + r) * 256 + c.bufferX + c.left;
        drawRowInRuns<FixedPoint>(c, columns, c.top + r, &spans[r],
                                  spans[r].first <= spans[r].last, width, c.dest + start,
                                  c.source + start);
    }
}

bool everywhere() { return true; }

} // namespace

const RotatedKernel portableKernel = {"portable", everywhere, drawConvexRows,
                                      drawRowsInRuns<FixedPoint>};
