// The arguments of one call of each drawing routine, as the case tables
// make them (draw_rows.h); plain types, built for the host and the DS alike.
#pragma once

#include "ds.h"
#include "support/guard_side.h"

#include <string>

// The inverse- and forward-mapped rotations take the same arguments.
struct PictureCall {
    u16 bufferX, bufferY;
    u8 bitmapX, bitmapY;
    u16 width;
    u8 height;
    float angle;
    guarded::Against against = guarded::Against::end;
    std::string describe() const;
};

struct LineCall {
    int x1, y1, x2, y2;
    int randResults[3];
    std::string describe() const;
};

struct BallCall {
    int x1, y1;
    float myRadius;
    std::string describe() const;
};

struct DistCall {
    int i, j, mx, my;
};
