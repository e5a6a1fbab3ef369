// Software drawing into 16-bit frame buffers. A frame buffer is 256 pixels
// to a row; pixel (x, y) is element y * 256 + x. The screen test used by the
// clipping routines admits columns 1-255 and rows 1-191.
#include "prep.h"

// ---- Pixel primitives and the inverse-mapped rotated renderer ----

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// An x86-64 host works eight picture pixels at a time; the DS (and any
// other machine, or a build that defines DSSPIN_PORTABLE_DRAW) takes the
// portable integer path below.
#if defined(__SSE2__) && defined(__x86_64__) && !defined(DSSPIN_PORTABLE_DRAW)
#include <emmintrin.h>
#define DSSPIN_DRAW_SSE2 1
// A second copy of the inner loop for processors with AVX2, unless a build
// asks for the SSE2 one alone (so that it can be tested on such machines).
#ifndef DSSPIN_NO_AVX2
#define DSSPIN_DRAW_AVX2 1
#endif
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

int sign(int myNumber)
{
    return myNumber < 0 ? -1 : 1;
}

// (xa - xp) * (yb - yp) - (xb - xp) * (ya - yp) in wrapping 32-bit
// arithmetic, as the DS's ARM9 works it. The differences wrap as well as the
// products: done unsigned, far-off points cannot overflow a signed int.
static int crossProduct(int xa, int ya, int xb, int yb, int xp, int yp)
{
    u32 dxa = (u32)xa - (u32)xp, dya = (u32)ya - (u32)yp;
    u32 dxb = (u32)xb - (u32)xp, dyb = (u32)yb - (u32)yp;
    return (int)(dxa * dyb - dxb * dya);
}

// 0 counts as positive, so with clockwise vertices (on a screen whose rows
// grow downward) points on an edge are inside, and with counter-clockwise
// vertices they are outside.
int pointInTriangle(int x1, int x2, int x3, int y1, int y2, int y3, int x4, int y4)
{
    int a = crossProduct(x1, y1, x2, y2, x4, y4);
    int b = crossProduct(x2, y2, x3, y3, x4, y4);
    int c = crossProduct(x3, y3, x1, y1, x4, y4);
    return sign(a) == sign(b) && sign(b) == sign(c) ? 1 : 0;
}

// What one call works with once the corners are turned. The box is already
// cut to the visible area: outside it nothing is read or written, so the
// cut changes no pixel and bounds the work for far-off or huge pictures.
struct RotatedCall {
    u16* source;
    u16* dest;
    u16* bitmap;
    int bufferX, bufferY;
    u32 bitmapX, bitmapY, width;
    u32 pictureLength; // elements from this one on show the background
    int cx, cy;
    float cosine, sine;
    int xN[4], yN[4];
    int left, right, top, bottom; // the visible part of the box, box coordinates
    bool smallTurn; // every (x - cx) and (y - cy) in the box sum to below 2^15
    bool wide;      // the processor has AVX2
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

// Puts back `count` background pixels. On the DS video memory ignores 8-bit
// stores, so this never leaves the copy to memcpy, which may store bytes.
#if defined(__GNUC__) && !defined(__clang__) && !defined(DSSPIN_DRAW_SSE2)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
static inline void copyPixels(u16* dest, const u16* source, int count)
{
#ifdef DSSPIN_DRAW_SSE2
    // Runs are short: eight pixels at a time and one last, overlapping group
    // rather than a call of memcpy per run.
    if (count >= 8) {
        for (int i = 0; i + 8 < count; i += 8)
            _mm_storeu_si128((__m128i*)(dest + i), _mm_loadu_si128((const __m128i*)(source + i)));
        _mm_storeu_si128((__m128i*)(dest + count - 8),
                         _mm_loadu_si128((const __m128i*)(source + count - 8)));
    } else if (count >= 4) {
        uint64_t head, tail;
        std::memcpy(&head, source, 8);
        std::memcpy(&tail, source + count - 4, 8);
        std::memcpy(dest, &head, 8);
        std::memcpy(dest + count - 4, &tail, 8);
    } else {
        for (int i = 0; i < count; i++)
            dest[i] = source[i];
    }
#else
    typedef u32 __attribute__((may_alias)) Pair;
    int i = 0;
    if ((((uintptr_t)dest ^ (uintptr_t)source) & 2) == 0) {
        if (((uintptr_t)dest & 2) && count > 0) {
            dest[0] = source[0];
            i = 1;
        }
        for (; i + 2 <= count; i += 2)
            *(Pair*)(dest + i) = *(const Pair*)(source + i);
    }
    for (; i < count; i++)
        dest[i] = source[i];
#endif
}

#ifdef DSSPIN_DRAW_SSE2
// Puts back a row of at least 16 pixels, 16 at a time and one last,
// overlapping group: one instruction each where the processor has AVX2.
static inline __attribute__((always_inline)) void copyRow(u16* dest, const u16* source, int count)
{
    typedef u16 Chunk __attribute__((vector_size(32)));
    Chunk chunk;
    for (int i = 0; i + 16 < count; i += 16) {
        std::memcpy(&chunk, source + i, sizeof chunk);
        std::memcpy(dest + i, &chunk, sizeof chunk);
    }
    std::memcpy(&chunk, source + count - 16, sizeof chunk);
    std::memcpy(dest + count - 16, &chunk, sizeof chunk);
}
#endif

// Every visible position of the box by the plain triangle tests, in the
// wrapping arithmetic they are defined in. Used where an edge function
// could leave the 32-bit range inside the box, which the spans cannot follow.
static void drawByTriangleTests(const RotatedCall& c)
{
    const int* xN = c.xN;
    const int* yN = c.yN;
    for (int y = c.top; y <= c.bottom; y++) {
        int row = c.bufferY + y;
        float rowSine = (float)(y - c.cy) * c.sine;
        float rowCosine = (float)(y - c.cy) * c.cosine;
        for (int x = c.left; x <= c.right; x++) {
            int column = c.bufferX + x;
            u16* dest = c.dest + row * 256 + column;
            const u16* source = c.source + row * 256 + column;
            if (pointInTriangle(xN[0], xN[1], xN[2], yN[0], yN[1], yN[2], x, y) ||
                pointInTriangle(xN[2], xN[3], xN[0], yN[2], yN[3], yN[0], x, y)) {
                if (column > 0 && row > 0) { // the rest of the screen test holds in the box
                    float dx = (float)(x - c.cx);
                    putTurnedBack(c, dx * c.cosine, dx * c.sine, rowSine, rowCosine, dest, source);
                }
            } else {
                *dest = *source;
            }
        }
    }
}

// ---- Spans: where the triangle tests hold along a row ----
//
// An edge function e = (x1 - x)(y2 - y) - (x2 - x)(y1 - y) is linear in the
// position: e = A + B x + C y. Where it stays inside 32 bits its sign flips
// at most once along a row, so {e >= 0} is a ray of columns found by one
// floor division, kept up to date from row to row by adding the quotient
// and remainder of C / |B|. A triangle holds on the intersection of its
// three rays (all e >= 0) or of their complements (all e < 0).

struct Span {
    int first, last; // columns of the box, empty when first > last
};

struct EdgeWalk {
    int slope;              // B
    int divisor;            // |B|, or 1 when B is 0 (then `whole` is e itself)
    int whole, rest;        // e at the row's first column = whole * divisor + rest
    int stepWhole, stepRest; // the same split of C, added for each row
};

// An edge function's coefficients: e = a + b x + c y.
struct Edge {
    int64_t a, b, c;
};

// Mostly the numbers fit 32 bits, where division is a good deal quicker.
static void floorDivide(int64_t n, int d, int* whole, int* rest)
{
    int64_t q;
    if (n >= INT32_MIN && n <= INT32_MAX) {
        int32_t n32 = (int32_t)n, q32 = n32 / d;
        q = q32 - (n32 % d < 0);
    } else {
        q = n / d - (n % d < 0);
    }
    *whole = (int)q;
    *rest = (int)(n - q * d);
}

static int64_t edgeAt(const Edge& e, int x, int y)
{
    return e.a + e.b * x + e.c * y;
}

// The edge from (x1, y1) to (x2, y2); false when its value at a corner of
// the box (and so somewhere inside, being linear) needs more than 32 bits,
// where the wrapping of the plain test would change signs.
static bool startEdge(const RotatedCall& c, int x1, int y1, int x2, int y2, Edge* edge)
{
    const int64_t limit = INT32_MAX;
    *edge = {(int64_t)x1 * y2 - (int64_t)x2 * y1, y1 - y2, x2 - x1};
    const int xs[2] = {c.left, c.right}, ys[2] = {c.top, c.bottom};
    for (int x : xs)
        for (int y : ys) {
            int64_t v = edgeAt(*edge, x, y);
            if (v > limit || v < -limit)
                return false;
        }
    return true;
}

// A walk down the edge from `row` (of the box), at the box's first column.
static EdgeWalk walkFrom(const RotatedCall& c, const Edge& edge, int row)
{
    EdgeWalk walk;
    walk.slope = (int)edge.b;
    walk.divisor = edge.b == 0 ? 1 : (int)std::abs(edge.b);
    floorDivide(edgeAt(edge, c.left, c.top + row), walk.divisor, &walk.whole, &walk.rest);
    floorDivide(edge.c, walk.divisor, &walk.stepWhole, &walk.stepRest);
    return walk;
}

// Written to compile without a branch: whether the remainders carry
// changes from row to row with no pattern a predictor could learn.
static inline void nextRow(EdgeWalk* walk)
{
    int rest = walk->rest + walk->stepRest;
    int less = rest - walk->divisor;
    bool carry = less >= 0;
    walk->rest = carry ? less : rest;
    walk->whole += walk->stepWhole + carry;
}

// Narrows `span` to the columns of this row where the edge function is
// >= 0 (e0 + B u >= 0), or where it is < 0.
static inline void keepNonNegative(const EdgeWalk& walk, Span* span)
{
    if (walk.slope > 0) // from column ceil(-e0 / B) = -whole on
        span->first = std::max(span->first, -walk.whole);
    else if (walk.slope < 0) // up to column floor(e0 / -B) = whole
        span->last = std::min(span->last, walk.whole);
    else if (walk.whole < 0)
        span->last = -1;
}

static inline void keepNegative(const EdgeWalk& walk, Span* span)
{
    if (walk.slope > 0)
        span->last = std::min(span->last, -walk.whole - 1);
    else if (walk.slope < 0)
        span->first = std::max(span->first, std::min(walk.whole, span->last) + 1);
    else if (walk.whole >= 0)
        span->last = -1;
}

// Adds to `spans` where all three edges are >= 0 and where all are < 0. The
// sum of the three is twice the triangle's area, the same everywhere, so
// a clockwise triangle can never be all negative nor a counter-clockwise one
// all non-negative; only a flat one needs both.
static inline void addTriangleSpans(const EdgeWalk* edges, int64_t twiceArea, int width,
                                    Span* spans, int* count)
{
    if (twiceArea >= 0) {
        Span inside{0, width - 1};
        for (int k = 0; k < 3; k++)
            keepNonNegative(edges[k], &inside);
        if (inside.first <= inside.last)
            spans[(*count)++] = inside;
    }
    if (twiceArea <= 0) {
        Span outside{0, width - 1};
        for (int k = 0; k < 3; k++)
            keepNegative(edges[k], &outside);
        if (outside.first <= outside.last)
            spans[(*count)++] = outside;
    }
}

// Sorts up to four spans and joins those that overlap or touch, so that
// the row is drawn as alternating background and picture runs.
static int joinSpans(Span* spans, int count)
{
    for (int i = 1; i < count; i++)
        for (int j = i; j > 0 && spans[j].first < spans[j - 1].first; j--)
            std::swap(spans[j], spans[j - 1]);
    int joined = 0;
    for (int i = 0; i < count; i++) {
        if (joined > 0 && spans[i].first <= spans[joined - 1].last + 1)
            spans[joined - 1].last = std::max(spans[joined - 1].last, spans[i].last);
        else
            spans[joined++] = spans[i];
    }
    return joined;
}

// ---- Turning picture runs back ----
//
// (x - cx) * cosine and (x - cx) * sine are the same for a whole column, and
// (y - cy) * sine and (y - cy) * cosine for a whole row, so each is rounded
// once per call or row; a picture pixel then costs one sum, one difference
// and two truncations, exactly as the plain formula rounds them.

#ifdef DSSPIN_DRAW_SSE2

struct ColumnProducts {
    float cosine[256], sine[256];
};

// Four columns at a time, rounded as scalar code rounds them (the box is at
// most 256 columns wide, so the last group stays inside the tables).
static void startColumns(const RotatedCall& c, ColumnProducts* columns)
{
    const __m128 cosines = _mm_set1_ps(c.cosine), sines = _mm_set1_ps(c.sine);
    __m128i dx = _mm_add_epi32(_mm_set1_epi32(c.left - c.cx), _mm_setr_epi32(0, 1, 2, 3));
    for (int i = 0; i <= c.right - c.left; i += 4) {
        const __m128 offsets = _mm_cvtepi32_ps(dx);
        _mm_storeu_ps(columns->cosine + i, _mm_mul_ps(offsets, cosines));
        _mm_storeu_ps(columns->sine + i, _mm_mul_ps(offsets, sines));
        dx = _mm_add_epi32(dx, _mm_set1_epi32(4));
    }
}

// The low 16 bits of each lane, as 16-bit lanes. When every value fits in
// 16 bits (`small`) the signed pack does it at once; otherwise each is
// sign-extended from its low 16 bits first so that the pack cannot saturate.
static inline __m128i packLow16(__m128i low, __m128i high, bool small)
{
    if (!small) {
        low = _mm_srai_epi32(_mm_slli_epi32(low, 16), 16);
        high = _mm_srai_epi32(_mm_slli_epi32(high, 16), 16);
    }
    return _mm_packs_epi32(low, high);
}

// Element numbers of eight columns of a row. SSE2 rounds each lane's sum
// and difference like scalar code and truncates the same way; the element
// number keeps only its low 16 bits, so the rest is 16-bit arithmetic.
static inline __m128i turnedBackElements(const float* columnCosine, const float* columnSine,
                                         __m128 rowSines, __m128 rowCosines, __m128i baseX,
                                         __m128i baseY, __m128i widths, bool small)
{
    __m128i sourcex = packLow16(
        _mm_cvttps_epi32(_mm_add_ps(_mm_loadu_ps(columnCosine), rowSines)),
        _mm_cvttps_epi32(_mm_add_ps(_mm_loadu_ps(columnCosine + 4), rowSines)), small);
    __m128i sourcey = packLow16(
        _mm_cvttps_epi32(_mm_sub_ps(rowCosines, _mm_loadu_ps(columnSine))),
        _mm_cvttps_epi32(_mm_sub_ps(rowCosines, _mm_loadu_ps(columnSine + 4))), small);
    return _mm_add_epi16(_mm_add_epi16(sourcex, baseX),
                         _mm_mullo_epi16(_mm_add_epi16(sourcey, baseY), widths));
}

// Each element number is taken apart in a general register and its pixel
// read straight into its lane, in two chains of four that do not wait on
// each other.
static inline __m128i gatherPicture(const u16* bitmap, __m128i elements)
{
    const uint64_t low = (uint64_t)_mm_cvtsi128_si64(elements);
    const uint64_t high = (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(elements, elements));
    __m128i first = _mm_cvtsi32_si128(bitmap[low & 0xFFFF]);
    __m128i second = _mm_cvtsi32_si128(bitmap[high & 0xFFFF]);
    first = _mm_insert_epi16(first, bitmap[(low >> 16) & 0xFFFF], 1);
    second = _mm_insert_epi16(second, bitmap[(high >> 16) & 0xFFFF], 1);
    first = _mm_insert_epi16(first, bitmap[(low >> 32) & 0xFFFF], 2);
    second = _mm_insert_epi16(second, bitmap[(high >> 32) & 0xFFFF], 2);
    first = _mm_insert_epi16(first, bitmap[low >> 48], 3);
    second = _mm_insert_epi16(second, bitmap[high >> 48], 3);
    return _mm_or_si128(_mm_unpacklo_epi64(first, second), _mm_set1_epi16((short)0x8000));
}

// The same element numbers eight lanes wide, written with the compiler's
// generic vectors: inside a function built for AVX2 each operation takes one
// instruction for all eight. The element number is worked in 32-bit lanes,
// wrapping, and only its low 16 bits are kept; they stay in 32-bit lanes,
// which come out into general registers two at a time.
typedef float Floats8 __attribute__((vector_size(32)));
typedef int Ints8 __attribute__((vector_size(32)));
typedef unsigned Words8 __attribute__((vector_size(32)));
typedef unsigned short Elements16 __attribute__((vector_size(32)));
typedef uint64_t Pairs4 __attribute__((vector_size(32)));

// Passed by pointer: these are inlined into code built for AVX2 only, and
// 32-byte vectors by value would be a different calling convention there.
static inline __attribute__((always_inline)) void
turnedBackElementsWide(const float* columnCosine, const float* columnSine, float rowSine,
                       float rowCosine, u32 start, u32 width, Words8* elements)
{
    Floats8 cosines, sines;
    std::memcpy(&cosines, columnCosine, sizeof cosines);
    std::memcpy(&sines, columnSine, sizeof sines);
    Words8 sourcex = (Words8)__builtin_convertvector(cosines + rowSine, Ints8);
    Words8 sourcey = (Words8)__builtin_convertvector(rowCosine - sines, Ints8);
    *elements = (sourcex + sourcey * width + start) & 0xFFFF;
}

// The pixels of eight element numbers held in 32-bit lanes: each pair of
// lanes comes out in one general register, split by a move and a shift.
static inline __attribute__((always_inline)) __m128i
gatherPictureWide(const u16* bitmap, const Words8* elements, __m128i highBit)
{
    const Pairs4 pairs = (Pairs4)*elements;
    const uint64_t p0 = pairs[0], p1 = pairs[1], p2 = pairs[2], p3 = pairs[3];
    __m128i first = _mm_cvtsi32_si128(bitmap[(u32)p0]);
    __m128i second = _mm_cvtsi32_si128(bitmap[(u32)p2]);
    first = _mm_insert_epi16(first, bitmap[p0 >> 32], 1);
    second = _mm_insert_epi16(second, bitmap[p2 >> 32], 1);
    first = _mm_insert_epi16(first, bitmap[(u32)p1], 2);
    second = _mm_insert_epi16(second, bitmap[(u32)p3], 2);
    first = _mm_insert_epi16(first, bitmap[p1 >> 32], 3);
    second = _mm_insert_epi16(second, bitmap[p3 >> 32], 3);
    return _mm_or_si128(_mm_unpacklo_epi64(first, second), highBit);
}

// What the groups of every row share, taken out of the call once: vector
// stores may alias any memory, so fields of the call read inside the loops
// would be read again after each store.
struct GroupSetup {
    const u16* bitmap;
    u32 start, width; // the element number of turned-back (0, 0), and the step of a row
    __m128i baseX, baseY, widths, lastElement;
    Ints8 lengths;   // elements below this are picture (at most 65536)
    __m128i highBit; // bit 15 of every lane
};

static inline __attribute__((always_inline)) GroupSetup startGroups(const RotatedCall& c)
{
    GroupSetup g;
    g.bitmap = c.bitmap;
    g.start = c.bitmapX + c.cx + c.width * (c.bitmapY + c.cy);
    g.width = c.width;
    g.baseX = _mm_set1_epi16((short)(c.bitmapX + c.cx));
    g.baseY = _mm_set1_epi16((short)(c.bitmapY + c.cy));
    g.widths = _mm_set1_epi16((short)c.width);
    // Elements up to lastElement are picture: subs_epu16 gives 0 just for them.
    const u32 last = c.pictureLength > 0xFFFF ? 0xFFFF : c.pictureLength - 1;
    g.lastElement = _mm_set1_epi16((short)last);
    g.lengths = (Ints8){} + (int)(last + 1);
    g.highBit = _mm_set1_epi16((short)0x8000);
    return g;
}

// Eight picture pixels from their element numbers; past the picture, the
// background instead (element 0, which every picture has, is read there).
static inline __attribute__((always_inline)) void
putGroup(const GroupSetup& g, __m128i elements, u16* dest, const u16* source)
{
    __m128i inPicture =
        _mm_cmpeq_epi16(_mm_subs_epu16(elements, g.lastElement), _mm_setzero_si128());
    __m128i pixels;
    if (_mm_movemask_epi8(inPicture) == 0xFFFF) {
        pixels = gatherPicture(g.bitmap, elements);
    } else {
        pixels = gatherPicture(g.bitmap, _mm_and_si128(elements, inPicture));
        __m128i background = _mm_loadu_si128((const __m128i*)source);
        pixels = _mm_or_si128(_mm_and_si128(inPicture, pixels),
                              _mm_andnot_si128(inPicture, background));
    }
    _mm_storeu_si128((__m128i*)dest, pixels);
}

// The same from element numbers in 32-bit lanes. An element is picture
// exactly where element - length is negative, so the sign bits of the
// differences are the test.
static inline __attribute__((always_inline)) void
putGroupWide(const GroupSetup& g, const Words8* elements, u16* dest, const u16* source)
{
    const Ints8 past = (Ints8)*elements - g.lengths;
    const __m128 low = (__m128)__builtin_shufflevector(past, past, 0, 1, 2, 3);
    const __m128 high = (__m128)__builtin_shufflevector(past, past, 4, 5, 6, 7);
    __m128i pixels;
    if (__builtin_expect(_mm_movemask_ps(_mm_and_ps(low, high)) == 0xF, 1)) {
        pixels = gatherPictureWide(g.bitmap, elements, g.highBit);
    } else {
        const Ints8 inPicture = past >> 31;
        const Words8 kept = *elements & (Words8)inPicture;
        pixels = gatherPictureWide(g.bitmap, &kept, g.highBit);
        const __m128i mask = (__m128i)__builtin_shufflevector(
            (Elements16)inPicture, (Elements16)inPicture, 0, 2, 4, 6, 8, 10, 12, 14);
        __m128i background = _mm_loadu_si128((const __m128i*)source);
        pixels = _mm_or_si128(_mm_and_si128(mask, pixels), _mm_andnot_si128(mask, background));
    }
    _mm_storeu_si128((__m128i*)dest, pixels);
}

// Sixteen pixels at a time, the element numbers of both groups of eight
// worked out before either is fetched, so that the long way from a column's
// products to a stored pixel of one group overlaps the other's. The last
// groups are moved left to end with the run; columns they share with the
// groups before get the same values again.
template <bool small, bool wide>
static inline __attribute__((always_inline)) void
drawPictureGroups(const GroupSetup& g, const float* columnCosine, const float* columnSine,
                  float rowSine, float rowCosine, int count, u16* dest, const u16* source)
{
    for (int i = 0; i < count; i += 16) {
        const int at = std::min(i, count - 8), next = std::min(i + 8, count - 8);
        if constexpr (wide) {
            Words8 first, second;
            turnedBackElementsWide(columnCosine + at, columnSine + at, rowSine, rowCosine,
                                   g.start, g.width, &first);
            turnedBackElementsWide(columnCosine + next, columnSine + next, rowSine, rowCosine,
                                   g.start, g.width, &second);
            putGroupWide(g, &first, dest + at, source + at);
            putGroupWide(g, &second, dest + next, source + next);
        } else {
            const __m128 rowSines = _mm_set1_ps(rowSine), rowCosines = _mm_set1_ps(rowCosine);
            const __m128i first = turnedBackElements(columnCosine + at, columnSine + at, rowSines,
                                                     rowCosines, g.baseX, g.baseY, g.widths, small);
            const __m128i second =
                turnedBackElements(columnCosine + next, columnSine + next, rowSines, rowCosines,
                                   g.baseX, g.baseY, g.widths, small);
            putGroup(g, first, dest + at, source + at);
            putGroup(g, second, dest + next, source + next);
        }
    }
}

// The rows of a convex outline, one span each: background, picture,
// background. Picture pixels in column 0 or row 0 are left alone. (A
// convex outline has an area, so the picture has pixels to read.)
template <bool small, bool wide>
static inline __attribute__((always_inline)) void
drawConvexRowsIn(const RotatedCall& c, const ColumnProducts& columns, const Span* spans)
{
    const GroupSetup g = startGroups(c);
    const int width = c.right - c.left + 1, top = c.top, rows = c.bottom - c.top + 1;
    const int firstColumn = c.bufferX + c.left, firstRow = c.bufferY + c.top;
    const int cy = c.cy;
    const float sine = c.sine, cosine = c.cosine;
    u16* const destination = c.dest;
    const u16* const background = c.source;
    for (int r = 0; r < rows; r++) {
        const int start = (firstRow + r) * 256 + firstColumn;
        u16* dest = destination + start;
        const u16* source = background + start;
        const Span span = spans[r];
        if (span.first > span.last) {
            if (width >= 16)
                copyRow(dest, source, width);
            else
                copyPixels(dest, source, width);
            continue;
        }
        if (firstRow + r == 0) {
            copyPixels(dest, source, span.first);
            copyPixels(dest + span.last + 1, source + span.last + 1, width - 1 - span.last);
            continue;
        }
        const int first = span.first + (firstColumn + span.first == 0);
        if (first == span.first && width >= 16) {
            // The picture run overwrites whatever lies under it, so the whole
            // row is put back first in long chunks of fixed work: cheaper
            // than two runs whose lengths change every row and call.
            copyRow(dest, source, width);
        } else {
            copyPixels(dest, source, span.first);
            copyPixels(dest + span.last + 1, source + span.last + 1, width - 1 - span.last);
        }
        const int count = span.last + 1 - first;
        const float rowSine = (float)(top + r - cy) * sine;
        const float rowCosine = (float)(top + r - cy) * cosine;
        if (count >= 8) {
            drawPictureGroups<small, wide>(g, columns.cosine + first, columns.sine + first,
                                           rowSine, rowCosine, count, dest + first,
                                           source + first);
        } else {
            for (int i = first; i <= span.last; i++)
                putTurnedBack(c, columns.cosine[i], columns.sine[i], rowSine, rowCosine,
                              dest + i, source + i);
        }
    }
}

// The build targets plain x86-64; where the processor has AVX2 the rows are
// drawn by a copy compiled for it, chosen when the program runs.
static void drawConvexRowsPlain(const RotatedCall& c, const ColumnProducts& columns,
                                const Span* spans)
{
    if (c.smallTurn)
        drawConvexRowsIn<true, false>(c, columns, spans);
    else
        drawConvexRowsIn<false, false>(c, columns, spans);
}

#ifdef DSSPIN_DRAW_AVX2
__attribute__((target("avx2"))) static void
drawConvexRowsAvx2(const RotatedCall& c, const ColumnProducts& columns, const Span* spans)
{
    drawConvexRowsIn<false, true>(c, columns, spans);
}
#endif

static bool useAvx2()
{
#ifdef DSSPIN_DRAW_AVX2
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2;
#else
    return false;
#endif
}

static void drawConvexRows(const RotatedCall& c, const ColumnProducts& columns, const Span* spans)
{
#ifdef DSSPIN_DRAW_AVX2
    if (c.wide) {
        drawConvexRowsAvx2(c, columns, spans);
        return;
    }
#endif
    drawConvexRowsPlain(c, columns, spans);
}

// Picture runs of rows that are not drawn in groups (outlines that are flat
// or not convex), one pixel at a time.
static void drawPictureRun(const RotatedCall& c, const ColumnProducts& columns, int y, int first,
                           int count, u16* dest, const u16* source)
{
    const float rowSine = (float)(y - c.cy) * c.sine;
    const float rowCosine = (float)(y - c.cy) * c.cosine;
    for (int i = 0; i < count; i++)
        putTurnedBack(c, columns.cosine[first + i], columns.sine[first + i], rowSine, rowCosine,
                      dest + i, source + i);
}

#else

// Without a floating-point unit each float operation is a library call, so
// the sums are worked exactly in 64-bit fixed point with 40 fraction bits
// and rounded to float precision only where that decides the truncation.
// Products that are not exact in that form take the float path instead.

struct ColumnProducts {
    int64_t cosine[256], sine[256];
    bool exact;
};

// v in units of 2^-40, when that is exact and |v| < 2^15, so that sums of
// two stay far inside 64 bits and below 2^16, where every whole number up
// to the sum is a float.
static bool toFixed(float v, int64_t* fixed)
{
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    int exponent = (int)((bits >> 23) & 0xFF);
    u32 mantissa = bits & 0x7FFFFF;
    if (exponent == 0) { // zeros are exact, subnormals are not
        *fixed = 0;
        return mantissa == 0;
    }
    if (exponent >= 127 + 15)
        return false;
    mantissa |= 0x800000;
    int shift = exponent - 150 + 40; // v = mantissa * 2^(exponent - 150)
    int64_t magnitude;
    if (shift >= 0) {
        magnitude = (int64_t)mantissa << shift;
    } else {
        if (shift <= -24 || (mantissa & ((1u << -shift) - 1)) != 0)
            return false;
        magnitude = mantissa >> -shift;
    }
    *fixed = (bits >> 31) ? -magnitude : magnitude;
    return true;
}

// trunc of the float nearest to `sum` (ties to even). Whole numbers up to
// 2^16 are floats with an even last bit, so the rounding can only carry a
// sum up to the next whole number n, and does so from n less half the
// float spacing just below n on (a tie goes to n as well). That spacing is
// 2^(k - 24) for k = ceil(log2 n), at most 2^-8 here, so sums further than
// 2^-9 below a whole number never carry.
static inline int truncRoundedSum(int64_t sum)
{
    const uint64_t oneFixed = (uint64_t)1 << 40;
    bool negative = sum < 0;
    uint64_t magnitude = negative ? 0 - (uint64_t)sum : (uint64_t)sum;
    u32 whole = (u32)(magnitude >> 40);
    uint64_t fraction = magnitude & (oneFixed - 1);
    if (fraction >= oneFixed - ((uint64_t)1 << 32)) {
        u32 next = whole + 1;
        int k = next == 1 ? 0 : 32 - __builtin_clz(next - 1);
        if (fraction >= oneFixed - ((uint64_t)1 << (k + 15)))
            whole = next;
    }
    return negative ? -(int)whole : (int)whole;
}

// The same in the common case from the whole part and the top 8 bits of the
// fraction alone (a few instructions on the ARM9): floor(sum), moved toward
// zero for a negative sum with a fraction. Only sums within 2^-8 of a whole
// number (top bits all ones above it, all zeros below it) need the rounding.
static inline int truncRoundedSumQuickly(int64_t sum)
{
    int32_t high = (int32_t)(sum >> 32);
    int whole = high >> 8;
    u32 top = (u32)high & 0xFF;
    if (((top + 1 + (u32)(whole >> 31)) & 0xFF) == 0)
        return truncRoundedSum(sum);
    return whole - (whole >> 31);
}

static void startColumns(const RotatedCall& c, ColumnProducts* columns)
{
    columns->exact = true;
    for (int x = c.left; x <= c.right; x++) {
        float dx = (float)(x - c.cx);
        columns->exact &= toFixed(dx * c.cosine, &columns->cosine[x - c.left]);
        columns->exact &= toFixed(dx * c.sine, &columns->sine[x - c.left]);
    }
}

static void drawPictureRun(const RotatedCall& c, const ColumnProducts& columns, int y, int first,
                           int count, u16* dest, const u16* source)
{
    const float rowSine = (float)(y - c.cy) * c.sine;
    const float rowCosine = (float)(y - c.cy) * c.cosine;
    int64_t rowSineFixed, rowCosineFixed;
    if (columns.exact && toFixed(rowSine, &rowSineFixed) && toFixed(rowCosine, &rowCosineFixed)) {
        const int64_t* columnCosine = columns.cosine + first;
        const int64_t* columnSine = columns.sine + first;
        // The centre and the offsets folded into one start: only the low 16
        // bits of the element number count.
        const u32 start = c.bitmapX + c.cx + c.width * (c.bitmapY + c.cy);
        const u32 width = c.width, length = c.pictureLength;
        const u16* bitmap = c.bitmap;
        for (int i = 0; i < count; i++) {
            int turnedx = truncRoundedSumQuickly(columnCosine[i] + rowSineFixed);
            int turnedy = truncRoundedSumQuickly(rowCosineFixed - columnSine[i]);
            u16 index = (u16)(start + (u32)turnedx + width * (u32)turnedy);
            dest[i] = index < length ? (u16)(bitmap[index] | 0x8000) : source[i];
        }
        return;
    }
    for (int i = 0; i < count; i++) {
        float dx = (float)(c.left + first + i - c.cx);
        putTurnedBack(c, dx * c.cosine, dx * c.sine, rowSine, rowCosine, dest + i, source + i);
    }
}


// Forward declared: the row in runs, shared with outlines that are not convex.
static void drawRowInRuns(const RotatedCall& c, const ColumnProducts& columns, int y,
                          const Span* spans, int count, int width, u16* dest, const u16* source);

static void drawConvexRows(const RotatedCall& c, const ColumnProducts& columns, const Span* spans)
{
    const int width = c.right - c.left + 1;
    for (int r = 0; r <= c.bottom - c.top; r++) {
        int start = (c.bufferY + c.top + r) * 256 + c.bufferX + c.left;
        drawRowInRuns(c, columns, c.top + r, &spans[r], spans[r].first <= spans[r].last, width,
                      c.dest + start, c.source + start);
    }
}
#endif

// One row as alternating runs of background and picture.
static void drawRowInRuns(const RotatedCall& c, const ColumnProducts& columns, int y,
                          const Span* spans, int count, int width, u16* dest, const u16* source)
{
    int row = c.bufferY + y;
    int done = 0;
    for (int k = 0; k < count; k++) {
        copyPixels(dest + done, source + done, spans[k].first - done);
        int first = spans[k].first;
        if (c.bufferX + c.left + first == 0)
            first++;
        if (row > 0)
            drawPictureRun(c, columns, y, first, spans[k].last + 1 - first, dest + first,
                           source + first);
        done = spans[k].last + 1;
    }
    copyPixels(dest + done, source + done, width - done);
}

// The box row by row: the union of the two triangles' spans is the picture,
// the rest is background. Picture pixels in column 0 or row 0 fail the
// screen test and are left alone; every other position is in the screen.
static void drawBySpans(const RotatedCall& c, const Edge* edges, const int64_t* twiceArea)
{
    EdgeWalk walks[6];
    for (int k = 0; k < 6; k++)
        walks[k] = walkFrom(c, edges[k], 0);
    const int width = c.right - c.left + 1;
    ColumnProducts columns;
    startColumns(c, &columns);
    for (int y = c.top; y <= c.bottom; y++) {
        Span spans[4];
        int count = 0;
        addTriangleSpans(walks, twiceArea[0], width, spans, &count);
        addTriangleSpans(walks + 3, twiceArea[1], width, spans, &count);
        if (count > 1)
            count = joinSpans(spans, count);
        if (y < c.bottom) // past the last row the values may leave 32 bits
            for (int k = 0; k < 6; k++)
                nextRow(&walks[k]);
        int start = (c.bufferY + y) * 256 + c.bufferX + c.left;
        drawRowInRuns(c, columns, y, spans, count, width, c.dest + start, c.source + start);
    }
}

// Narrows the spans of rows first..last to where one edge is >= 0: a short
// loop whose one test (the edge's slope) is the same every time round.
static void keepNonNegativeRows(EdgeWalk walk, int first, int last, Span* spans)
{
    for (int r = first;; r++) {
        if (walk.slope > 0)
            spans[r].first = std::max(spans[r].first, -walk.whole);
        else if (walk.slope < 0)
            spans[r].last = std::min(spans[r].last, walk.whole);
        else if (walk.whole < 0) // the same on every column of the row
            spans[r].last = -1;
        if (r == last) // one step more could leave 32 bits
            return;
        nextRow(&walk);
    }
}

// A convex outline: a position is on the picture exactly where all four
// outer edges are >= 0, so each row has one span. Within the rows of the
// outline the bounds of a row come from the edges that reach it (one or
// two on each side), since the others hold wherever those do; the rows
// above and below have none.
static void drawConvex(const RotatedCall& c, const Edge* edges)
{
    const int width = c.right - c.left + 1;
    const int rows = c.bottom - c.top + 1;
    const int highest = std::min({c.yN[0], c.yN[1], c.yN[2], c.yN[3]}) - c.top;
    const int lowest = std::max({c.yN[0], c.yN[1], c.yN[2], c.yN[3]}) - c.top;
    Span spans[192];
    for (int r = 0; r < rows; r++)
        spans[r] = {0, width - 1};
    for (int r = 0; r < std::min(highest, rows); r++)
        spans[r].last = -1;
    for (int r = std::max(lowest + 1, 0); r < rows; r++)
        spans[r].last = -1;
    const int outline[4] = {0, 1, 3, 4}; // corners 0-1, 1-2, 2-3, 3-0
    for (int k = 0; k < 4; k++) {
        const int from = k, to = (k + 1) % 4;
        const int first = std::max(std::min(c.yN[from], c.yN[to]) - c.top, 0);
        const int last = std::min(std::max(c.yN[from], c.yN[to]) - c.top, rows - 1);
        if (first <= last)
            keepNonNegativeRows(walkFrom(c, edges[outline[k]], first), first, last, spans);
    }
    ColumnProducts columns;
    startColumns(c, &columns);
    drawConvexRows(c, columns, spans);
}

// Whether every turned corner lies on the inner side (or the line) of every
// outer edge. Then, with both triangles clockwise, a position is in one of
// them exactly when all four outer edges are >= 0 there: each triangle lies
// inside those four half-planes, and the diagonal's sign picks the triangle.
static bool isConvex(const RotatedCall& c)
{
    for (int k = 0; k < 4; k++) {
        int64_t x1 = c.xN[k], y1 = c.yN[k];
        int64_t x2 = c.xN[(k + 1) % 4], y2 = c.yN[(k + 1) % 4];
        for (int v = 0; v < 4; v++) {
            int64_t px = c.xN[v], py = c.yN[v];
            if ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py) < 0)
                return false;
        }
    }
    return true;
}

// Draws `bitmap` turned by `angle` about its centre and restores, from
// video_buffer_Source, every other position of the box one position wider
// than the turned corners, which erases what the previous call drew.
// Each screen position is mapped back into the picture, so no holes appear.
// The picture must hold bitmapX + (bitmapY + height) * width pixels;
// positions whose element lies beyond that show the background instead.
// Only the visible area is touched: background positions in columns 0-255
// and rows 0-191, picture positions in columns 1-255 and rows 1-191.
void drawRotatedBitMap(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                       u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width,
                       u8 height, float angle)
{
    if (!std::isfinite(angle))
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
    c.cosine = (float)std::cos((double)angle);
    c.sine = (float)std::sin((double)angle);
    c.cx = width / 2;
    c.cy = height / 2;

    // Corners 0-3 clockwise from the top left, relative to the centre; the
    // right and bottom ones lie one past the last column and row.
    const int cornerX[4] = {-c.cx, width - c.cx, width - c.cx, -c.cx};
    const int cornerY[4] = {-c.cy, -c.cy, height - c.cy, height - c.cy};
    for (int k = 0; k < 4; k++) {
        float x = (float)cornerX[k], y = (float)cornerY[k];
        c.xN[k] = (int)(x * c.cosine - y * c.sine) + c.cx;
        c.yN[k] = (int)(x * c.sine + y * c.cosine) + c.cy;
    }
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
    // A turned-back coordinate is at most |x - cx| + |y - cy| from 0.
    int reach = std::max(std::abs(c.left - c.cx), std::abs(c.right - c.cx)) +
                std::max(std::abs(c.top - c.cy), std::abs(c.bottom - c.cy));
    c.smallTurn = reach < 32767;
#ifdef DSSPIN_DRAW_SSE2
    c.wide = useAvx2();
#else
    c.wide = false;
#endif

    // The edges of triangles 0-1-2 and 2-3-0, in the order of the tests.
    const int order[6][2] = {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}, {0, 2}};
    Edge edges[6];
    for (int k = 0; k < 6; k++) {
        int from = order[k][0], to = order[k][1];
        if (!startEdge(c, c.xN[from], c.yN[from], c.xN[to], c.yN[to], &edges[k])) {
            drawByTriangleTests(c);
            return;
        }
    }
    int64_t twiceArea[2];
    for (int t = 0; t < 2; t++) {
        twiceArea[t] = 0;
        for (int k = 3 * t; k < 3 * t + 3; k++) {
            int from = order[k][0], to = order[k][1];
            twiceArea[t] += (int64_t)c.xN[from] * c.yN[to] - (int64_t)c.xN[to] * c.yN[from];
        }
    }
    if (twiceArea[0] > 0 && twiceArea[1] > 0 && isConvex(c))
        drawConvex(c, edges);
    else
        drawBySpans(c, edges, twiceArea);
}

// ---- Forward-mapped rotation, lines and discs ----

#include <cstdint>
#include <cstdlib>

#ifdef DSSPIN_COUNT_DRAW_WORK
// Test builds count the positions worked out, so that a test can bound the
// work of a call without timing it.
unsigned long long blankPositionsWorkedOut = 0;
#endif

// One forward-mapped picture row: its row offset from the pivot, turned, and
// what the cut of every position needs.
struct BlankRow {
    float cosine, sine, ySine, yCosine;
    double halfWidth, halfHeight;
    int bufferX, bufferY;
};

// The frame-buffer column and row where picture column j of the row lands.
static inline void landBlank(const BlankRow& r, u16 j, int& column, int& row)
{
#ifdef DSSPIN_COUNT_DRAW_WORK
    ++blankPositionsWorkedOut;
#endif
    float x = (float)((double)(float)j + -r.halfHeight);
    float newX = x * r.cosine - r.ySine;
    float newY = x * r.sine + r.yCosine;
    // Cut twice: once to a whole offset from the pivot, then again after
    // the (possibly half-pixel) pivot is added back.
    int newIntX = (int)((double)(int)newX + r.halfHeight);
    int newIntY = (int)((double)(int)newY + r.halfWidth);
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
    if (height == 0 || width == 0)
        return;

    BlankRow r;
    r.cosine = cosine;
    r.sine = sine;
    r.halfWidth = 0.5 * width;
    r.halfHeight = 0.5 * height;
    r.bufferX = bufferX;
    r.bufferY = bufferY;
    u16 index = (u16)(bitmapX + bitmapY * width);

    for (u16 i = 0; i < height; i++, index = (u16)(index + width)) {
        float y = (float)((double)(float)i + -r.halfWidth);
        r.ySine = y * sine;
        r.yCosine = y * cosine;
        auto columnOf = [&](int j) { int c, w; landBlank(r, (u16)j, c, w); return c; };
        auto rowOf = [&](int j) { int c, w; landBlank(r, (u16)j, c, w); return w; };
        int first = 0, last = width - 1;
        if (!narrowToStretch(first, last, [&](int j) { return columnOf(j) > 0; }) ||
            !narrowToStretch(first, last, [&](int j) { return columnOf(j) < 256; }) ||
            !narrowToStretch(first, last, [&](int j) { return rowOf(j) > 0; }) ||
            !narrowToStretch(first, last, [&](int j) { return rowOf(j) < 192; }))
            continue;
        for (int j = first; j <= last; j++) {
            int column, row;
            landBlank(r, (u16)j, column, row);
            if (column > 0 && column < 256 && row > 0 && row < 192)
                drawPixel(video_buffer_Dest, column, row, bitmap[(u16)(index + j)] | 0x8000);
        }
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
