// The demo's renderer replaced by the plain oracle: the same pictures on
// the screen, drawn the slow way, to measure the DS's frames per pass of
// the straightforward algorithm against.
#include "prep.h"
#include "reference/rotated_reference.h"

void drawRotatedBitMap(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX, u16 bufferY,
                       u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width, u8 height, float angle)
{
    referenceRotatedBitMap(video_buffer_Source, video_buffer_Dest, bufferX, bufferY, bitmap,
                           bitmapX, bitmapY, width, height, angle);
}
