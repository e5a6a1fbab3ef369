// The rotated-picture algorithm written down step by step, as plainly as it
// is described: two triangle tests at every position of the box, each
// picture pixel turned back on its own, every pixel through the two pixel
// primitives. No bounds or overflow care: the benchmark's scene keeps the
// box on the screen and pads the picture to the 65536 elements a 16-bit
// element number can name. The speed-up of the renderer is quoted against
// this, compiled with the same flags. The helpers are marked inline, as the
// pixel primitives are meant to be expanded in place: left to itself, -O2
// keeps the triangle test a call, which doubles the time and would flatter
// the ratio.
#include "literal.h"

#include <cmath>

namespace {

inline void putPixel(u16* video_buffer, u16 x, u16 y, u16 color)
{
    u32 index = y * 256 + x;
    video_buffer[index] = color;
}

inline u16 takePixel(u16* video_buffer, u16 x, u16 y)
{
    u32 index = y * 256 + x;
    u16 color = video_buffer[index];
    return color;
}

inline int signOf(int myNumber)
{
    if (myNumber < 0)
        return -1;
    return 1;
}

inline int inTriangle(int x1, int x2, int x3, int y1, int y2, int y3, int x4, int y4)
{
    int a = (x1 - x4) * (y2 - y4) - (x2 - x4) * (y1 - y4);
    int b = (x2 - x4) * (y3 - y4) - (x3 - x4) * (y2 - y4);
    int c = (x3 - x4) * (y1 - y4) - (x1 - x4) * (y3 - y4);
    if (signOf(a) == signOf(b) && signOf(b) == signOf(c))
        return 1;
    return 0;
}

} // namespace

void literalRotatedBitMap(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                          u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width, u8 height,
                          float angle)
{
    float cosine = (float)cos((double)angle);
    float sine = (float)sin((double)angle);
    int cx = width / 2;
    int cy = height / 2;

    int x0 = -cx, y0 = -cy;
    int x1 = width - cx, y1 = -cy;
    int x2 = width - cx, y2 = height - cy;
    int x3 = -cx, y3 = height - cy;

    int x0N = (int)(x0 * cosine - y0 * sine) + cx;
    int y0N = (int)(x0 * sine + y0 * cosine) + cy;
    int x1N = (int)(x1 * cosine - y1 * sine) + cx;
    int y1N = (int)(x1 * sine + y1 * cosine) + cy;
    int x2N = (int)(x2 * cosine - y2 * sine) + cx;
    int y2N = (int)(x2 * sine + y2 * cosine) + cy;
    int x3N = (int)(x3 * cosine - y3 * sine) + cx;
    int y3N = (int)(x3 * sine + y3 * cosine) + cy;

    int minx = x0N, maxx = x0N, miny = y0N, maxy = y0N;
    if (x1N < minx)
        minx = x1N;
    if (x2N < minx)
        minx = x2N;
    if (x3N < minx)
        minx = x3N;
    if (x1N > maxx)
        maxx = x1N;
    if (x2N > maxx)
        maxx = x2N;
    if (x3N > maxx)
        maxx = x3N;
    if (y1N < miny)
        miny = y1N;
    if (y2N < miny)
        miny = y2N;
    if (y3N < miny)
        miny = y3N;
    if (y1N > maxy)
        maxy = y1N;
    if (y2N > maxy)
        maxy = y2N;
    if (y3N > maxy)
        maxy = y3N;

    for (int y = miny - 1; y <= maxy + 1; y++) {
        for (int x = minx - 1; x <= maxx + 1; x++) {
            int intBool1 = inTriangle(x0N, x1N, x2N, y0N, y1N, y2N, x, y);
            int intBool2 = inTriangle(x2N, x3N, x0N, y2N, y3N, y0N, x, y);
            if (intBool1 == 1 || intBool2 == 1) {
                if (bufferX + x > 0 && bufferX + x < 256 && bufferY + y > 0 && bufferY + y < 192) {
                    int sourcex = (int)((x - cx) * cosine + (y - cy) * sine) + cx;
                    int sourcey = (int)((y - cy) * cosine - (x - cx) * sine) + cy;
                    u16 index = bitmapX + sourcex + width * (bitmapY + sourcey);
                    putPixel(video_buffer_Dest, bufferX + x, bufferY + y, bitmap[index] | 0x8000);
                }
            } else {
                u16 backColor = takePixel(video_buffer_Source, bufferX + x, bufferY + y);
                putPixel(video_buffer_Dest, bufferX + x, bufferY + y, backColor);
            }
        }
    }
}
