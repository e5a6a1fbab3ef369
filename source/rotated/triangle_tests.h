// The rotated picture by the plain triangle tests at every visible position
// of the box, for boxes whose edge functions the spans cannot follow.
#pragma once

#include "rotated/call.h"

namespace dsspin::detail {

// (xa - xp) * (yb - yp) - (xb - xp) * (ya - yp) in wrapping 32-bit
// arithmetic, as the DS's ARM9 works it. The differences wrap as well as the
// products: done unsigned, far-off points cannot overflow a signed int.
inline int crossProduct(int xa, int ya, int xb, int yb, int xp, int yp)
{
    u32 dxa = (u32)xa - (u32)xp, dya = (u32)ya - (u32)yp;
    u32 dxb = (u32)xb - (u32)xp, dyb = (u32)yb - (u32)yp;
    return (int)(dxa * dyb - dxb * dya);
}

// The test of pointInTriangle (dsspin/draw.h), for it and for the drawing
// below. 0 counts as positive, so with clockwise vertices (on a screen whose
// rows grow downward) points on an edge are inside, and with
// counter-clockwise vertices they are outside.
inline int insideTriangle(int x1, int x2, int x3, int y1, int y2, int y3, int x4, int y4)
{
    bool a = crossProduct(x1, y1, x2, y2, x4, y4) < 0;
    bool b = crossProduct(x2, y2, x3, y3, x4, y4) < 0;
    bool c = crossProduct(x3, y3, x1, y1, x4, y4) < 0;
    return a == b && b == c ? 1 : 0;
}

// In the wrapping arithmetic the tests are defined in. Used where an edge
// function could leave the 32-bit range inside the box.
void drawByTriangleTests(const RotatedCall& c);

} // namespace dsspin::detail
