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

#include <cstdint>
#include <cstdlib>

// Carries every picture pixel forward: turns its position about the pivot,
// cuts it to whole pixels and stores it there, so several pixels may land
// on one position (the last visited stays) and some positions get none.
// The pivot is column height/2 and row width/2, the picture's centre only
// when it is square. Reads element (bitmapX + (bitmapY + i) * width + j)
// modulo 65536, never video_buffer_Source.
void drawBitmapWithBlanks(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                          u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width,
                          u8 height, float angle)
{
    (void)video_buffer_Source;
    // A turn by NaN or infinity has no positions to cut; converting them to
    // int would be undefined.
    if (!std::isfinite(angle))
        return;

    float cosine = (float)std::cos((double)angle);
    float sine = (float)std::sin((double)angle);
    if (height == 0)
        return;

    double halfWidth = 0.5 * width;
    double halfHeight = 0.5 * height;
    u16 index = (u16)(bitmapX + bitmapY * width);

    for (u16 i = 0; i < height; i++) {
        float y = (float)((double)(float)i + -halfWidth);
        float ySine = y * sine;
        float yCosine = y * cosine;
        for (u16 j = 0; j < width; j++) {
            float x = (float)((double)(float)j + -halfHeight);
            float newX = x * cosine - ySine;
            float newY = x * sine + yCosine;
            // Cut twice: once to a whole offset from the pivot, then again
            // after the (possibly half-pixel) pivot is added back.
            int newIntX = (int)((double)(int)newX + halfHeight);
            int newIntY = (int)((double)(int)newY + halfWidth);
            int column = bufferX + newIntX;
            int row = bufferY + newIntY;
            if (column > 0 && column < 256 && row > 0 && row < 192)
                drawPixel(video_buffer_Dest, column, row, bitmap[(u16)(index + j)] | 0x8000);
        }
        index = (u16)(index + width);
    }
}

// Steps n in 0..count for which start + direction * n lies in 0..limit-1,
// as the range first..last; false when there are none.
static bool stepsInside(int64_t start, int direction, int64_t limit, int64_t count,
                        int64_t& first, int64_t& last)
{
    int64_t low = direction > 0 ? -start : start - (limit - 1);
    int64_t high = direction > 0 ? limit - 1 - start : start;
    first = std::max<int64_t>(low, 0);
    last = std::min<int64_t>(high, count);
    return first <= last;
}

// Steps along the minor axis once k pixels of a line are drawn. The error
// starts at 0 and a step comes only when it exceeds the major difference,
// so the minor coordinate lags: floor((k * minor - 1) / major).
static uint64_t minorStepsAfter(uint64_t k, uint64_t major, uint64_t minor)
{
    uint64_t added = k * minor;
    return added == 0 ? 0 : (added - 1) / major;
}

// Draws from (x1, y1) towards (x2, y2) in one random colour: max(xDiff,
// yDiff) + 1 pixels, the last one step short of the end on the minor axis.
// Pixels of the path outside the visible area are skipped rather than
// stored, and only the stretch of the path that can be on the screen is
// walked, so far-off or huge end points cost no more than a screen-wide
// line. Differences are worked in 64 bits so that no pair of ints overflows.
void drawLine(u16* video_buffer, int x1, int y1, int x2, int y2)
{
    // Three separate statements: the calls must be made in this order.
    u32 first = (u32)rand();
    u32 second = (u32)rand();
    u32 third = (u32)rand();
    // The products are not cut to five bits: they spill into the fields
    // above them and into bit 15.
    u16 color = (u16)(31u * first * 1024u | 31u * second * 32u | 31u * third);

    int64_t xDiff = (int64_t)x2 - x1;
    int64_t yDiff = (int64_t)y2 - y1;
    int yStep = 256;
    if (yDiff < 0) {
        yStep = -256;
        yDiff = -yDiff;
    }
    int xStep = 1;
    if (xDiff < 0) {
        xStep = -1;
        xDiff = -xDiff;
    }

    // Mainly horizontal only when strictly wider than tall; a tie and a
    // single point walk the rows.
    bool horizontal = xDiff > yDiff;
    int64_t major = horizontal ? xDiff : yDiff;
    int64_t minor = horizontal ? yDiff : xDiff;
    int64_t majorStart = horizontal ? x1 : y1;
    int64_t minorStart = horizontal ? y1 : x1;
    int majorDirection = horizontal ? xStep : yStep / 256;
    int minorDirection = horizontal ? yStep / 256 : xStep;
    int64_t majorLimit = horizontal ? 256 : 192;
    int64_t minorLimit = horizontal ? 192 : 256;

    // Pixels k whose major coordinate is on the screen, then those whose
    // minor coordinate is: the minor steps grow with k, so both are ranges.
    int64_t kFirst, kLast, sFirst, sLast;
    if (!stepsInside(majorStart, majorDirection, majorLimit, major, kFirst, kLast))
        return;
    if (!stepsInside(minorStart, minorDirection, minorLimit, minor, sFirst, sLast))
        return;
    uint64_t umajor = (uint64_t)major, uminor = (uint64_t)minor;
    if (sFirst > 0) // the first k with at least sFirst minor steps
        kFirst = std::max<int64_t>(kFirst, ((uint64_t)sFirst * umajor + uminor) / uminor);
    if (sLast < minor) // the last k with at most sLast minor steps
        kLast = std::min<int64_t>(kLast, ((uint64_t)(sLast + 1) * umajor) / uminor);
    if (kFirst > kLast)
        return;

    // The state of the walk after kFirst pixels, in closed form.
    uint64_t minorSteps = minorStepsAfter(kFirst, umajor, uminor);
    int64_t errorTerm = (int64_t)((uint64_t)kFirst * uminor - minorSteps * umajor);
    int64_t majorAt = majorStart + majorDirection * kFirst;
    int64_t minorAt = minorStart + minorDirection * (int64_t)minorSteps;
    int column = (int)(horizontal ? majorAt : minorAt);
    int row = (int)(horizontal ? minorAt : majorAt);

    // Every pixel from kFirst to kLast is on the screen, so the element
    // number alone can be walked from here on.
    int offset = row * 256 + column;
    int majorStep = horizontal ? xStep : yStep;
    int minorStep = horizontal ? yStep : xStep;
    for (int64_t i = kFirst; i <= kLast; i++) {
        video_buffer[offset] = color;
        offset += majorStep;
        errorTerm += minor;
        if (errorTerm > major) {
            errorTerm -= major;
            offset += minorStep;
        }
    }
}

// The distance between two whole-number points. Each square is below 2^64
// and below 2^53 whenever the sum fits an int, so for such points the
// double sum is the exact 32-bit sum; farther points get a close value
// rather than an overflow.
float dist(int i, int j, int mx, int my)
{
    uint64_t dx = (uint64_t)std::llabs((int64_t)i - mx);
    uint64_t dy = (uint64_t)std::llabs((int64_t)j - my);
    double sum = (double)(dx * dx) + (double)(dy * dy);
    return (float)std::sqrt(sum);
}

// Where a ball's square starts along one axis, trunc(start), moved up to 1
// when it starts before the first position the screen test admits, and
// capped at `end` (the first position past the screen) when it starts
// beyond it, so that no float too large for an int is cut.
static int squareStart(float start, int end)
{
    if (start < 1.0f)
        return 1;
    if (start >= (float)end)
        return end;
    return (int)start;
}

// The square drawBall and drawBackBall visit: columns from trunc(x1 -
// myRadius) while below x1 + myRadius, rows likewise, with the limits kept
// as floats. Only its part that can pass the screen test (columns 1-255,
// rows 1-191) is handed out, so a huge radius costs no more than the
// screen; a NaN radius gives no square.
static bool ballSquare(int x1, int y1, float myRadius, int& firstColumn, int& firstRow,
                       float& columnLimit, float& rowLimit)
{
    if (std::isnan(myRadius))
        return false;
    columnLimit = (float)x1 + myRadius;
    rowLimit = (float)y1 + myRadius;
    firstColumn = squareStart((float)x1 - myRadius, 256);
    firstRow = squareStart((float)y1 - myRadius, 192);
    return true;
}

// Fills the disc of positions closer to (x1, y1) than myRadius, clipped by
// the screen test, visiting its square column by column, each column from
// the top down.
void drawBall(u16* video_buffer, int x1, int y1, float myRadius, u16 color)
{
    int firstColumn, firstRow;
    float columnLimit, rowLimit;
    if (!ballSquare(x1, y1, myRadius, firstColumn, firstRow, columnLimit, rowLimit))
        return;
    // The loop bounds are the screen test.
    for (int i = firstColumn; i < 256 && (float)i < columnLimit; i++) {
        for (int j = firstRow; j < 192 && (float)j < rowLimit; j++) {
            if (dist(i, j, x1, y1) < myRadius)
                drawPixel(video_buffer, i, j, color);
        }
    }
}

// Puts back, from video_buffer_Source, the whole square drawBall visits with
// the same centre and radius, corners included, which erases such a disc.
void drawBackBall(u16* video_buffer_Source, u16* video_buffer_Dest, int x1, int y1,
                  float myRadius)
{
    int firstColumn, firstRow;
    float columnLimit, rowLimit;
    if (!ballSquare(x1, y1, myRadius, firstColumn, firstRow, columnLimit, rowLimit))
        return;
    for (int i = firstColumn; i < 256 && (float)i < columnLimit; i++) {
        for (int j = firstRow; j < 192 && (float)j < rowLimit; j++) {
            u16 backColor = getPixel(video_buffer_Source, i, j);
            drawPixel(video_buffer_Dest, i, j, backColor);
        }
    }
}
