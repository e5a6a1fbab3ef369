/*
 * Turns the picture's four corners about its centre, then visits every pixel of the box around
 * them. A pixel in either of the two triangles that share the diagonal from corner 0 to corner 2
 * is turned back to a picture element and stored with bit 15 set. Pixels off the picture, or whose
 * element is out of range, are copied from the source buffer instead.
 */
#include "rotated_reference.h"

#include <cmath>
#include <cstdint>

namespace {

struct Point {
    int x;
    int y;
};

// The DS works its integers in 32 bits and wraps; 64-bit products cut back
// to 32 bits give exactly that.
int32_t wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Edge test of the triangle code: the cross product of (a - p) and (b - p).
int32_t edge(Point a, Point b, Point p)
{
    int64_t ax = a.x - p.x, ay = a.y - p.y, bx = b.x - p.x, by = b.y - p.y;
    return wrap32(ax * by - bx * ay);
}

// Zero counts as positive; inside means all three edges agree.
bool inside(Point v1, Point v2, Point v3, Point p)
{
    // Three negative edges agree as well, so the corners may run in either direction. For (0,0),
    // (4,0), (4,4) and p = (3,1) the edges are 4, 4 and 8: inside.
    bool a = edge(v1, v2, p) >= 0;
    bool b = edge(v2, v3, p) >= 0;
    bool c = edge(v3, v1, p) >= 0;
    return a == b && b == c;
}

bool visible(int column, int row) { return column >= 0 && column < 256 && row >= 0 && row < 192; }

// The clip test for picture pixels leaves out column 0 and row 0.
bool passesScreenTest(int column, int row)
{
    return column > 0 && column < 256 && row > 0 && row < 192;
}

} // namespace

void referenceRotatedBitMap(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                            u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width, u8 height,
                            float angle)
{
    // Converting a NaN or infinite result to int is undefined, so such an angle leaves the
    // destination untouched.
    if (std::isnan(angle) || std::isinf(angle))
        return;
    const double turn = angle;
    const float c = static_cast<float>(std::cos(turn));
    const float s = static_cast<float>(std::sin(turn));
    const Point centre{width / 2, height / 2};

    const Point corner[4] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    Point turned[4];
    for (int k = 0; k < 4; ++k) {
        const float dx = static_cast<float>(corner[k].x - centre.x);
        const float dy = static_cast<float>(corner[k].y - centre.y);
        // The products and their sum are separate float steps; fusing them could round differently
        // and move a truncated result by one.
        const float cosPart = dx * c, sinPart = dy * s;
        const float sinX = dx * s, cosY = dy * c;
        // Truncation comes before the centre is added: -1.5 about centre 2 gives 1, while
        // truncating 0.5 would give 0.
        turned[k].x = static_cast<int>(std::trunc(cosPart - sinPart)) + centre.x;
        turned[k].y = static_cast<int>(std::trunc(sinX + cosY)) + centre.y;
    }

    int left = turned[0].x, right = turned[0].x, top = turned[0].y, bottom = turned[0].y;
    for (const Point& t : turned) {
        left = t.x < left ? t.x : left;
        right = t.x > right ? t.x : right;
        top = t.y < top ? t.y : top;
        bottom = t.y > bottom ? t.y : bottom;
    }

    // With width 8, height 4, bitmapX 2 and bitmapY 1 this is 2 + 5 * 8 = 42, so elements 0 to 41
    // may be read.
    const int64_t length =
        (width == 0 || height == 0) ? 0 : bitmapX + int64_t(bitmapY + height) * width;

    for (int y = top - 1; y <= bottom + 1; ++y) {
        for (int x = left - 1; x <= right + 1; ++x) {
            const Point p{x, y};
            const int column = bufferX + x;
            const int row = bufferY + y;
            const bool onPicture = inside(turned[0], turned[1], turned[2], p) ||
                                   inside(turned[2], turned[3], turned[0], p);
            bool showBackground = !onPicture;
            if (onPicture) {
                // A picture pixel that fails the clip is skipped outright: in column 0 or row 0
                // the destination keeps its old value and gets no background either.
                if (!passesScreenTest(column, row))
                    continue;
                const float dx = static_cast<float>(x - centre.x);
                const float dy = static_cast<float>(y - centre.y);
                const float a1 = dx * c, a2 = dy * s, b1 = dy * c, b2 = dx * s;
                const int sourceX = static_cast<int>(std::trunc(a1 + a2)) + centre.x;
                const int sourceY = static_cast<int>(std::trunc(b1 - b2)) + centre.y;
                // The index wraps to 16 bits, so -1 becomes 65535 and normally fails the length
                // test below.
                const int64_t element =
                    (bitmapX + int64_t(sourceX) + int64_t(width) * (bitmapY + sourceY)) & 0xFFFF;
                if (element < length)
                    video_buffer_Dest[row * 256 + column] = bitmap[element] | 0x8000;
                else
                    showBackground = true;
            }
            if (showBackground && visible(column, row))
                video_buffer_Dest[row * 256 + column] = video_buffer_Source[row * 256 + column];
        }
    }
}
