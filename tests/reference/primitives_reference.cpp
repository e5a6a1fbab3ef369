/*
 * Works out pixel by pixel what a drawing call should store, in a buffer where a pixel sits at row
 * * 256 + column. The rotation and the line each come in two halves: one function lists the pixels
 * in drawing order, another replays the list into the buffer. The disc and the square restore
 * store directly.
 */
#include "primitives_reference.h"

#include <cmath>
#include <cstdlib>

namespace {

// Strict at the low side: row 0 and column 0 fail here, while visible, which the line uses, takes
// both.
bool passesScreenTest(long long column, long long row)
{
    return column > 0 && column < 256 && row > 0 && row < 192;
}

bool visible(long long column, long long row)
{
    return column >= 0 && column < 256 && row >= 0 && row < 192;
}

} // namespace

std::vector<Landing> referenceBlankLandings(u16 bufferX, u16 bufferY, u8 bitmapX, u8 bitmapY,
                                            u16 width, u8 height, float angle)
{
    std::vector<Landing> landings;
    // As the module's: a turn by no finite angle draws nothing.
    if (std::isnan(angle) || std::isinf(angle))
        return landings;
    // Computed in double and only then rounded to float; the float overloads could differ in the
    // last bit, which a bit for bit comparison would notice.
    float cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
    float sine = static_cast<float>(std::sin(static_cast<double>(angle)));
    double halfWidth = 0.5 * width;
    double halfHeight = 0.5 * height;
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            float x = static_cast<float>(static_cast<float>(j) + -halfHeight);
            float y = static_cast<float>(static_cast<float>(i) + -halfWidth);
            float xCosine = x * cosine, ySine = y * sine;
            float xSine = x * sine, yCosine = y * cosine;
            float newX = xCosine - ySine;
            float newY = xSine + yCosine;
            // Both casts cut toward zero, so neighbours can share a place: at angle 0 with height
            // 5, j 2 and j 3 give newX -0.5 and 0.5, both cut to 0, then 2.5 cut to 2.
            int newIntX = static_cast<int>(static_cast<int>(newX) + halfHeight);
            int newIntY = static_cast<int>(static_cast<int>(newY) + halfWidth);
            int column = bufferX + newIntX;
            int row = bufferY + newIntY;
            if (!passesScreenTest(column, row))
                continue;
            // The index wraps at 65536: width 256, bitmapX 0, bitmapY 255, i 1 and j 0 give
            // element 0.
            int element = (bitmapX + (bitmapY + i) * width + j) % 65536;
            landings.push_back({column, row, element});
        }
    }
    return landings;
}

void referenceBitmapWithBlanks(u16*, u16* video_buffer_Dest, u16 bufferX, u16 bufferY, u16* bitmap,
                               u8 bitmapX, u8 bitmapY, u16 width, u8 height, float angle)
{
    // Where landings share a place the later one stays, so the list's order matters.
    for (const Landing& landing :
         referenceBlankLandings(bufferX, bufferY, bitmapX, bitmapY, width, height, angle))
        video_buffer_Dest[landing.row * 256 + landing.column] = bitmap[landing.element] | 0x8000;
}

std::vector<LinePixel> referenceLinePath(int x1, int y1, int x2, int y2)
{
    long long xDiff = static_cast<long long>(x2) - x1;
    long long yDiff = static_cast<long long>(y2) - y1;
    int yStep = yDiff < 0 ? -1 : 1;
    int xStep = xDiff < 0 ? -1 : 1;
    xDiff = std::llabs(xDiff);
    yDiff = std::llabs(yDiff);

    std::vector<LinePixel> path;
    LinePixel at{x1, y1};
    long long errorTerm = 0;
    // The longer axis moves every step, and the strict comparison delays the other: from (0, 0) to
    // (4, 2) the rows are 0, 0, 0, 1, 1. Equal lengths take the other branch, where a single point
    // gives one pixel.
    if (xDiff > yDiff) {
        for (long long i = 0; i <= xDiff; ++i) {
            path.push_back(at);
            at.column += xStep;
            errorTerm += yDiff;
            if (errorTerm > xDiff) {
                errorTerm -= xDiff;
                at.row += yStep;
            }
        }
    } else {
        for (long long i = 0; i <= yDiff; ++i) {
            path.push_back(at);
            at.row += yStep;
            errorTerm += xDiff;
            if (errorTerm > yDiff) {
                errorTerm -= yDiff;
                at.column += xStep;
            }
        }
    }
    return path;
}

u16 referenceLineColor(u32 first, u32 second, u32 third)
{
    u32 blue = (31u * first) << 10;
    u32 green = (31u * second) << 5;
    u32 red = 31u * third;
    return static_cast<u16>((blue | green | red) & 0xFFFF);
}

void referenceLine(u16* video_buffer, int x1, int y1, int x2, int y2)
{
    // Separate statements fix the order of the calls; as arguments of one call it would be
    // unspecified.
    u32 first = rand();
    u32 second = rand();
    u32 third = rand();
    u16 color = referenceLineColor(first, second, third);
    for (const LinePixel& pixel : referenceLinePath(x1, y1, x2, y2))
        if (visible(pixel.column, pixel.row))
            video_buffer[pixel.row * 256 + pixel.column] = color;
}

float referenceDist(int i, int j, int mx, int my)
{
    int sum = (i - mx) * (i - mx) + (j - my) * (j - my);
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

void referenceBall(u16* video_buffer, int x1, int y1, float myRadius, u16 color)
{
    // With x1 10 and radius 2.5 the columns run from 7 to 12; column 7 lies 3 away, so the
    // distance test drops it.
    int firstColumn = static_cast<int>(static_cast<float>(x1) - myRadius);
    int firstRow = static_cast<int>(static_cast<float>(y1) - myRadius);
    for (int i = firstColumn; static_cast<float>(i) < static_cast<float>(x1) + myRadius; ++i)
        for (int j = firstRow; static_cast<float>(j) < static_cast<float>(y1) + myRadius; ++j)
            if (passesScreenTest(i, j) && referenceDist(i, j, x1, y1) < myRadius)
                video_buffer[j * 256 + i] = color;
}

void referenceBackBall(u16* video_buffer_Source, u16* video_buffer_Dest, int x1, int y1,
                       float myRadius)
{
    // Same bounds and screen test as referenceBall but no distance test, so the square covers
    // whatever a disc of the same centre and radius stored.
    int firstColumn = static_cast<int>(static_cast<float>(x1) - myRadius);
    int firstRow = static_cast<int>(static_cast<float>(y1) - myRadius);
    for (int i = firstColumn; static_cast<float>(i) < static_cast<float>(x1) + myRadius; ++i)
        for (int j = firstRow; static_cast<float>(j) < static_cast<float>(y1) + myRadius; ++j)
            if (passesScreenTest(i, j))
                video_buffer_Dest[j * 256 + i] = video_buffer_Source[j * 256 + i];
}
