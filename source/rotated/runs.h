// Rows drawn as alternating runs of background and picture, for outlines
// that are flat or not convex; each kernel instantiates this with its own
// column products, copy and picture run.
//
// Kernel provides: a type Columns, and
//   static void startColumns(const RotatedCall&, Columns*);
//   static void copyPixels(u16* dest, const u16* source, int count);
//   static void drawPictureRun(const RotatedCall&, const Columns&, int y, int first,
//                              int count, u16* dest, const u16* source);
#pragma once

#include "rotated/call.h"
#include "rotated/spans.h"

namespace dsspin::detail {

// One row of the box. Picture pixels in column 0 or row 0 fail the screen
// test and are left alone; every other position is on the screen.
template <class Kernel>
void drawRowInRuns(const RotatedCall& c, const typename Kernel::Columns& columns, int y,
                   const Span* spans, int count, int width, u16* dest, const u16* source)
{
    int row = c.bufferY + y;
    int done = 0;
    for (int k = 0; k < count; k++) {
        Kernel::copyPixels(dest + done, source + done, spans[k].first - done);
        int first = spans[k].first;
        if (c.bufferX + c.left + first == 0)
            first++;
        if (row > 0)
            Kernel::drawPictureRun(c, columns, y, first, spans[k].last + 1 - first, dest + first,
                                   source + first);
        done = spans[k].last + 1;
    }
    Kernel::copyPixels(dest + done, source + done, width - done);
}

// The box row by row: the union of the row's spans is the picture, the rest
// is background.
template <class Kernel>
void drawRowsInRuns(const RotatedCall& c, RowSpans& rows)
{
    const int width = c.right - c.left + 1;
    typename Kernel::Columns columns;
    Kernel::startColumns(c, &columns);
    for (int y = c.top; y <= c.bottom; y++) {
        Span spans[4];
        int count = rows.next(spans);
        int start = (c.bufferY + y) * 256 + c.bufferX + c.left;
        drawRowInRuns<Kernel>(c, columns, y, spans, count, width, c.dest + start,
                              c.source + start);
    }
}

} // namespace dsspin::detail
