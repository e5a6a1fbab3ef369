// The drawing routines. Their pixel format, the words used and each
// routine's contract: include/dsspin/draw.h.
#include "dsspin/draw.h"
#include "rotated/kernel.h"
#include "rotated/triangle_tests.h"
#include "rotated/turn.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// The library's own flags keep every product rounded before it is added
// (cmake/drawing.cmake); these are what no flag of ours can mend.
static_assert(FLT_EVAL_METHOD == 0,
              "float arithmetic is carried out wider than float here: on 32-bit x86 build "
              "with -msse2 -mfpmath=sse");
#ifdef __FAST_MATH__
#error "the drawing routines must not be built with fast-math"
#endif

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

int sign(int myNumber) { return myNumber < 0 ? -1 : 1; }

int pointInTriangle(int x1, int x2, int x3, int y1, int y2, int y3, int x4, int y4)
{
    return dsspin::detail::insideTriangle(x1, x2, x3, y1, y2, y3, x4, y4);
}

// Draws `bitmap` turned by `angle` about its centre and puts back every
// other position of the drawing box, which erases what the previous call
// drew. This entry turns the corners, cuts the box to the visible area and
// chooses the path; source/rotated/ draws it.
void drawRotatedBitMap(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX, u16 bufferY,
                       u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width, u8 height, float angle)
{
    using namespace dsspin::detail;
    if (!isFinite(angle))
        return;

    RotatedCall c;
    c.source = video_buffer_Source;
    c.dest = video_buffer_Dest;
    c.bitmap = bitmap;
    c.bufferX = bufferX;
    c.bufferY = bufferY;
    c.bitmapX = bitmapX;
    c.bitmapY = bitmapY;
    c.width = width;
    c.pictureLength = (width == 0 || height == 0) ? 0 : bitmapX + (bitmapY + height) * width;
    turnBy(angle, &c.cosine, &c.sine);
    c.cx = width / 2;
    c.cy = height / 2;
    turnCorners(c, height);
    int minx = std::min({c.xN[0], c.xN[1], c.xN[2], c.xN[3]});
    int maxx = std::max({c.xN[0], c.xN[1], c.xN[2], c.xN[3]});
    int miny = std::min({c.yN[0], c.yN[1], c.yN[2], c.yN[3]});
    int maxy = std::max({c.yN[0], c.yN[1], c.yN[2], c.yN[3]});

    c.left = std::max(minx - 1, -c.bufferX);
    c.right = std::min(maxx + 1, 255 - c.bufferX);
    c.top = std::max(miny - 1, -c.bufferY);
    c.bottom = std::min(maxy + 1, 191 - c.bufferY);
    if (c.left > c.right || c.top > c.bottom)
        return;

    // The spans follow the triangle tests exactly where their edge functions
    // stay inside 32 bits; a convex outline needs only its outer edges.
    Edge edges[6];
    if (!startEdges(c, edges)) {
        drawByTriangleTests(c);
        return;
    }
    int64_t twiceArea[2];
    twiceAreas(c, twiceArea);
    const RotatedKernel& kernel = rotatedKernel();
    if (twiceArea[0] > 0 && twiceArea[1] > 0 && isConvex(c)) {
        Span spans[192];
        convexSpans(c, edges, spans);
        kernel.drawConvexRows(c, spans);
    } else {
        RowSpans rows(c, edges, twiceArea);
        kernel.drawRowsInRuns(c, rows);
    }
}

namespace dsspin::detail {

#ifdef DSSPIN_COUNT_DRAW_WORK
// Host builds count the positions worked out, so that a test can bound the
// work of a call without timing it.
unsigned long long blankPositionsWorkedOut = 0;
#endif

// One forward-mapped picture row: its row offset from the pivot, turned, and
// what the cut of every position needs.
struct BlankRow {
    float cosine, sine, ySine, yCosine;
    double pivotColumn, pivotRow; // height / 2 and width / 2
    int bufferX, bufferY;
};

} // namespace dsspin::detail

using dsspin::detail::BlankRow;

// The frame-buffer column and row where picture column j of the row lands.
static inline void landBlank(const BlankRow& r, u16 j, int& column, int& row)
{
#ifdef DSSPIN_COUNT_DRAW_WORK
    ++dsspin::detail::blankPositionsWorkedOut;
#endif
    float x = (float)((double)(float)j + -r.pivotColumn);
    float newX = x * r.cosine - r.ySine;
    float newY = x * r.sine + r.yCosine;
    // Cut twice: once to a whole offset from the pivot, then again after
    // the (possibly half-pixel) pivot is added back.
    int newIntX = (int)((double)(int)newX + r.pivotColumn);
    int newIntY = (int)((double)(int)newY + r.pivotRow);
    column = r.bufferX + newIntX;
    row = r.bufferY + newIntY;
}

// Narrows the columns first..last to those where `holds` is true, `holds`
// being monotone over them (true on a leading or a trailing stretch, or on
// all or none); false when none is left. Costs two tests and a bisection.
template <typename Holds>
static bool narrowToStretch(int& first, int& last, Holds holds)
{
    if (first > last)
        return false;
    bool atFirst = holds(first), atLast = holds(last);
    if (atFirst == atLast)
        return atFirst;
    int low = first, high = last; // holds(low) == atFirst, holds(high) == atLast
    while (high - low > 1) {
        int middle = low + (high - low) / 2;
        (holds(middle) == atFirst ? low : high) = middle;
    }
    if (atFirst)
        last = low;
    else
        first = high;
    return true;
}

static bool onScreen(int column, int row)
{
    return column > 0 && column < 256 && row > 0 && row < 192;
}

// The columns first..last of a picture row whose pixels pass the screen
// test; false when there are none. When both ends pass, every column
// between does.
static bool visibleStretch(const BlankRow& r, u16 width, int& first, int& last)
{
    first = 0;
    last = width - 1;
    int firstColumn, firstRow, lastColumn, lastRow;
    landBlank(r, 0, firstColumn, firstRow);
    landBlank(r, (u16)last, lastColumn, lastRow);
    if (onScreen(firstColumn, firstRow) && onScreen(lastColumn, lastRow))
        return true;
    auto columnOf = [&](int j) {
        int c, w;
        landBlank(r, (u16)j, c, w);
        return c;
    };
    auto rowOf = [&](int j) {
        int c, w;
        landBlank(r, (u16)j, c, w);
        return w;
    };
    return narrowToStretch(first, last, [&](int j) { return columnOf(j) > 0; }) &&
           narrowToStretch(first, last, [&](int j) { return columnOf(j) < 256; }) &&
           narrowToStretch(first, last, [&](int j) { return rowOf(j) > 0; }) &&
           narrowToStretch(first, last, [&](int j) { return rowOf(j) < 192; });
}

// Carries every picture pixel forward: turns its position about the pivot,
// cuts it to whole pixels and stores it there, so several pixels may land
// on one position (the last visited stays) and some positions get none.
// The pivot is column height/2 and row width/2, the picture's centre only
// when it is square. Reads element (bitmapX + (bitmapY + i) * width + j)
// modulo 65536, never video_buffer_Source.
//
// Along a picture row the landing column and row each move one way only:
// every step from j to the column and row (a product, a difference, two
// cuts) is monotone. So the columns whose pixel passes the screen test are
// one stretch, found by bisection on the very computation that stores them,
// and a wide or far-off picture costs what its visible part does.
void drawBitmapWithBlanks(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                          u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width, u8 height,
                          float angle)
{
    (void)video_buffer_Source;
    // A turn by NaN or infinity has no positions to cut; converting them to
    // int would be undefined.
    if (!std::isfinite(angle))
        return;

    float cosine = (float)std::cos((double)angle);
    float sine = (float)std::sin((double)angle);
    if (height == 0 || width == 0)
        return;

    BlankRow r;
    r.cosine = cosine;
    r.sine = sine;
    r.pivotRow = 0.5 * width;
    r.pivotColumn = 0.5 * height;
    r.bufferX = bufferX;
    r.bufferY = bufferY;
    u16 index = (u16)(bitmapX + bitmapY * width);

    for (u16 i = 0; i < height; i++, index = (u16)(index + width)) {
        float y = (float)((double)(float)i + -r.pivotRow);
        r.ySine = y * sine;
        r.yCosine = y * cosine;
        int first, last;
        if (!visibleStretch(r, width, first, last))
            continue;
        for (int j = first; j <= last; j++) {
            int column, row;
            landBlank(r, (u16)j, column, row);
            // Kept though the stretch passes it, so that no store can ever
            // leave the screen.
            if (onScreen(column, row))
                drawPixel(video_buffer_Dest, column, row, bitmap[(u16)(index + j)] | 0x8000);
        }
    }
}

// Steps n in 0..count for which start + direction * n lies in 0..limit-1,
// as the range first..last; false when there are none.
static bool stepsInside(int64_t start, int direction, int64_t limit, int64_t count, int64_t& first,
                        int64_t& last)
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
void drawBackBall(u16* video_buffer_Source, u16* video_buffer_Dest, int x1, int y1, float myRadius)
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
