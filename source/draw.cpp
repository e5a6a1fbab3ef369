// Software drawing into 16-bit frame buffers. A frame buffer is 256 pixels
// to a row; pixel (x, y) is element y * 256 + x. The screen test used by the
// clipping routines admits columns 1-255 and rows 1-191.
#include "prep.h"

// ---- Pixel primitives and the inverse-mapped rotated renderer ----

#include <algorithm>
#include <cmath>

// One address computation and one 16-bit access: the drawing loops call
// these for every pixel, so they test nothing; callers keep x and y inside
// the visible area.
void drawPixel(u16* video_buffer, u16 x, u16 y, u16 color)
{
    u32 index = ((u32)y << 8) + x;
    video_buffer[index] = color;
}

u16 getPixel(u16* video_buffer, u16 x, u16 y)
{
    u32 index = ((u32)y << 8) + x;
    u16 color = video_buffer[index];
    return color;
}

int sign(int myNumber)
{
    return myNumber < 0 ? -1 : 1;
}

// a * d - b * c in wrapping 32-bit arithmetic, as the DS's ARM9 works it;
// done unsigned so that far-off points cannot overflow a signed int.
static int crossProduct(int a, int b, int c, int d)
{
    return (int)((u32)a * (u32)d - (u32)b * (u32)c);
}

// 0 counts as positive, so with clockwise vertices (on a screen whose rows
// grow downward) points on an edge are inside, and with counter-clockwise
// vertices they are outside.
int pointInTriangle(int x1, int x2, int x3, int y1, int y2, int y3, int x4, int y4)
{
    int a = crossProduct(x1 - x4, x2 - x4, y1 - y4, y2 - y4);
    int b = crossProduct(x2 - x4, x3 - x4, y2 - y4, y3 - y4);
    int c = crossProduct(x3 - x4, x1 - x4, y3 - y4, y1 - y4);
    return sign(a) == sign(b) && sign(b) == sign(c) ? 1 : 0;
}

// Puts the clean background back at one frame-buffer position. Drawing
// boxes may reach past the visible area; there nothing is touched, so the
// u16 coordinates never wrap onto other pixels.
static void restoreBackground(u16* video_buffer_Source, u16* video_buffer_Dest, int column,
                              int row)
{
    if (column < 0 || column >= 256 || row < 0 || row >= 192)
        return;
    u16 backColor = getPixel(video_buffer_Source, column, row);
    drawPixel(video_buffer_Dest, column, row, backColor);
}

// Draws `bitmap` turned by `angle` about its centre and restores, from
// video_buffer_Source, every other position of the box one position wider
// than the turned corners, which erases what the previous call drew.
// Each screen position is mapped back into the picture, so no holes appear.
// The picture must hold bitmapX + (bitmapY + height) * width pixels;
// positions whose element lies beyond that show the background instead.
void drawRotatedBitMap(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                       u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width,
                       u8 height, float angle)
{
    if (!std::isfinite(angle))
        return;

    float cosine = (float)std::cos((double)angle);
    float sine = (float)std::sin((double)angle);
    int cx = width / 2;
    int cy = height / 2;

    // The right and bottom corners lie one past the last column and row.
    int x0 = -cx, y0 = -cy;
    int x1 = width - cx, y1 = -cy;
    int x2 = width - cx, y2 = height - cy;
    int x3 = -cx, y3 = height - cy;

    int x0N = (int)((float)x0 * cosine - (float)y0 * sine) + cx;
    int y0N = (int)((float)x0 * sine + (float)y0 * cosine) + cy;
    int x1N = (int)((float)x1 * cosine - (float)y1 * sine) + cx;
    int y1N = (int)((float)x1 * sine + (float)y1 * cosine) + cy;
    int x2N = (int)((float)x2 * cosine - (float)y2 * sine) + cx;
    int y2N = (int)((float)x2 * sine + (float)y2 * cosine) + cy;
    int x3N = (int)((float)x3 * cosine - (float)y3 * sine) + cx;
    int y3N = (int)((float)x3 * sine + (float)y3 * cosine) + cy;

    int minx = std::min({x0N, x1N, x2N, x3N});
    int maxx = std::max({x0N, x1N, x2N, x3N});
    int miny = std::min({y0N, y1N, y2N, y3N});
    int maxy = std::max({y0N, y1N, y2N, y3N});

    int pictureLength = (width == 0 || height == 0) ? 0 : bitmapX + (bitmapY + height) * width;

    for (int y = miny - 1; y <= maxy + 1; y++) {
        int row = bufferY + y;
        // Exact to share across the row: each product is rounded on its own.
        float rowSine = (float)(y - cy) * sine;
        float rowCosine = (float)(y - cy) * cosine;
        for (int x = minx - 1; x <= maxx + 1; x++) {
            int column = bufferX + x;
            int intBool1 = pointInTriangle(x0N, x1N, x2N, y0N, y1N, y2N, x, y);
            int intBool2 = pointInTriangle(x2N, x3N, x0N, y2N, y3N, y0N, x, y);
            if (intBool1 == 1 || intBool2 == 1) {
                if (!(column > 0 && column < 256 && row > 0 && row < 192))
                    continue;
                int sourcex = (int)((float)(x - cx) * cosine + rowSine) + cx;
                int sourcey = (int)(rowCosine - (float)(x - cx) * sine) + cy;
                // Worked unsigned: the same low 16 bits as 32-bit int
                // arithmetic, without signed overflow for wide pictures.
                u16 index = (u16)((u32)bitmapX + (u32)sourcex +
                                  (u32)width * ((u32)bitmapY + (u32)sourcey));
                if (index >= pictureLength) {
                    restoreBackground(video_buffer_Source, video_buffer_Dest, column, row);
                    continue;
                }
                drawPixel(video_buffer_Dest, column, row, bitmap[index] | 0x8000);
            } else {
                restoreBackground(video_buffer_Source, video_buffer_Dest, column, row);
            }
        }
    }
}

// ---- Forward-mapped rotation, lines and discs ----
