// What one call of drawRotatedBitMap hands to the machinery that draws it:
// the arguments, the turn, the turned corners and the visible part of the
// drawing box, worked out once by the entry in draw.cpp.
#pragma once

#include "dsspin/draw.h"

namespace dsspin::detail {

// The box is already cut to the visible area: outside it nothing is read or
// written, so the cut changes no pixel and bounds the work for far-off or
// huge pictures.
struct RotatedCall {
    u16* source;
    u16* dest;
    u16* bitmap;
    int bufferX, bufferY;
    u32 bitmapX, bitmapY, width;
    u32 pictureLength; // element numbers from this one on show the background
    int cx, cy;
    float cosine, sine;
    int xN[4], yN[4]; // the turned corners, box coordinates
    int left, right, top, bottom; // the visible part of the box, box coordinates
};

// A run of columns of one row of the box, empty when first > last.
struct Span {
    int first, last;
};

// The pixel at picture position (sourcex, sourcey), with bit 15 set, or the
// background where that element lies past the picture.
static inline void putPicturePixel(const RotatedCall& c, int sourcex, int sourcey, u16* dest,
                                   const u16* source)
{
    // Worked unsigned: the same low 16 bits as 32-bit int arithmetic,
    // without signed overflow for wide pictures.
    u16 index = (u16)(c.bitmapX + (u32)sourcex + c.width * (c.bitmapY + (u32)sourcey));
    *dest = index < c.pictureLength ? (u16)(c.bitmap[index] | 0x8000) : *source;
}

// Turns a position back into the picture. The products along the row and
// along the column come in already rounded, as the plain formula rounds them.
static inline void putTurnedBack(const RotatedCall& c, float columnCosine, float columnSine,
                                 float rowSine, float rowCosine, u16* dest, const u16* source)
{
    int sourcex = (int)(columnCosine + rowSine) + c.cx;
    int sourcey = (int)(rowCosine - columnSine) + c.cy;
    putPicturePixel(c, sourcex, sourcey, dest, source);
}

} // namespace dsspin::detail
