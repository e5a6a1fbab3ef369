// The portable kernel: it runs on any processor, and the DS's stepped
// kernel hands it the calls it does not draw itself (outlines that are flat
// or not convex, and pictures beyond its 32-bit steps' reach). Without a floating-point unit
// each float operation is a library call, so the per-pixel sums are worked
// exactly in 64-bit fixed point with 40 fraction bits and rounded to float
// precision only where that decides the truncation. Products that are not
// exact in that form take the float path instead.
//
// Built with -fno-tree-loop-distribute-patterns under GCC: on the DS video
// memory ignores 8-bit stores, so no copy loop here may become a call of
// memcpy, which may store bytes.
#include "rotated/fixed_sums.h"
#include "rotated/kernel.h"
#include "rotated/runs.h"

#include <cstdint>

namespace dsspin::detail {

namespace {

using fixed_sums::toFixed;
using fixed_sums::truncRoundedSumQuickly;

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
            putTurnedBack(c, dx * c.cosine, dx * c.sine, rowSine, rowCosine, dest + i, source + i);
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

} // namespace dsspin::detail
