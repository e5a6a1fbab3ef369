// The x86-64 kernels: eight picture pixels at a time with SSE2, which every
// x86-64 processor has, and the same loop compiled for AVX2, which the
// processor is asked for when the program runs. Both round each lane like
// scalar code and truncate the same way.
//
// (x - cx) * cosine and (x - cx) * sine are the same for a whole column, and
// (y - cy) * sine and (y - cy) * cosine for a whole row, so each is rounded
// once per call or row; a picture pixel then costs one sum, one difference
// and two truncations, exactly as the plain formula rounds them.
#include "rotated/kernel.h"
#include "rotated/runs.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace dsspin::detail {

namespace {

// Puts back `count` background pixels. Runs are short: eight pixels at a
// time and one last, overlapping group rather than a call of memcpy per run.
inline void copyPixels(u16* dest, const u16* source, int count)
{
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
}

// Puts back a row of at least 16 pixels, 16 at a time and one last,
// overlapping group: one instruction each where the processor has AVX2.
inline __attribute__((always_inline)) void copyRow(u16* dest, const u16* source, int count)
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

// Puts back columns 0 to first - 1 and last + 1 to width - 1 of a row of
// at least 16, in chunks of 16 that stay inside the row but may cover
// columns from first to last too.
inline __attribute__((always_inline)) void copyEnds(u16* dest, const u16* source, int width,
                                                    int first, int last)
{
    typedef u16 Chunk __attribute__((vector_size(32)));
    Chunk chunk;
    for (int i = 0; i < first; i += 16) {
        const int at = std::min(i, width - 16);
        std::memcpy(&chunk, source + at, sizeof chunk);
        std::memcpy(dest + at, &chunk, sizeof chunk);
    }
    for (int end = width; end > last + 1; end -= 16) {
        const int at = std::max(end - 16, 0);
        std::memcpy(&chunk, source + at, sizeof chunk);
        std::memcpy(dest + at, &chunk, sizeof chunk);
    }
}

// Puts back the background of one row of the box, whose picture span is
// `span`. False when no picture pixel of the row is to be drawn: the span is
// empty, or the row is row 0 of the screen, whose picture pixels are left
// alone; otherwise `first` is the run's first column to draw, past column 0
// of the screen.
inline __attribute__((always_inline)) bool putBackground(u16* dest, const u16* source, int width,
                                                         Span span, int firstColumn, int screenRow,
                                                         int* first)
{
    if (span.first > span.last) {
        if (width >= 16)
            copyRow(dest, source, width);
        else
            copyPixels(dest, source, width);
        return false;
    }
    *first = span.first + (firstColumn + span.first == 0);
    if (*first == span.first && screenRow != 0 && width >= 16) {
        // The picture run overwrites whatever lies under it, so each
        // background run is put back in whole chunks that may reach into
        // it: fewer chunks than the whole row, none of them partial.
        copyEnds(dest, source, width, span.first, span.last);
    } else {
        copyPixels(dest, source, span.first);
        copyPixels(dest + span.last + 1, source + span.last + 1, width - 1 - span.last);
    }
    return screenRow != 0;
}

struct ColumnProducts {
    float cosine[256], sine[256];
};

// Four columns at a time, rounded as scalar code rounds them (the box is at
// most 256 columns wide, so the last group stays inside the tables).
void startColumns(const RotatedCall& c, ColumnProducts* columns)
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
// 16 bits (`sumsFit16`) the signed pack does it at once; otherwise each is
// sign-extended from its low 16 bits first so that the pack cannot saturate.
inline __m128i packLow16(__m128i low, __m128i high, bool sumsFit16)
{
    if (!sumsFit16) {
        low = _mm_srai_epi32(_mm_slli_epi32(low, 16), 16);
        high = _mm_srai_epi32(_mm_slli_epi32(high, 16), 16);
    }
    return _mm_packs_epi32(low, high);
}

// Element numbers of eight columns of a row. SSE2 rounds each lane's sum
// and difference like scalar code and truncates the same way; the element
// number keeps only its low 16 bits, so the rest is 16-bit arithmetic.
inline __m128i turnedBackElements(const float* columnCosine, const float* columnSine,
                                  __m128 rowSines, __m128 rowCosines, __m128i baseX, __m128i baseY,
                                  __m128i widths, bool sumsFit16)
{
    __m128i sourcex = packLow16(
        _mm_cvttps_epi32(_mm_add_ps(_mm_loadu_ps(columnCosine), rowSines)),
        _mm_cvttps_epi32(_mm_add_ps(_mm_loadu_ps(columnCosine + 4), rowSines)), sumsFit16);
    __m128i sourcey = packLow16(
        _mm_cvttps_epi32(_mm_sub_ps(rowCosines, _mm_loadu_ps(columnSine))),
        _mm_cvttps_epi32(_mm_sub_ps(rowCosines, _mm_loadu_ps(columnSine + 4))), sumsFit16);
    return _mm_add_epi16(_mm_add_epi16(sourcex, baseX),
                         _mm_mullo_epi16(_mm_add_epi16(sourcey, baseY), widths));
}

// Each element number is taken apart in a general register and its pixel
// read straight into its lane, in two chains of four that do not wait on
// each other.
inline __m128i gatherPicture(const u16* bitmap, __m128i elements)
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
inline __attribute__((always_inline)) void
turnedBackElementsAvx2(const float* columnCosine, const float* columnSine, float rowSine,
                       float rowCosine, u32 start, u32 width, Words8* elements)
{
    Floats8 cosines, sines;
    std::memcpy(&cosines, columnCosine, sizeof cosines);
    std::memcpy(&sines, columnSine, sizeof sines);
    Words8 sourcex = (Words8) __builtin_convertvector(cosines + rowSine, Ints8);
    Words8 sourcey = (Words8) __builtin_convertvector(rowCosine - sines, Ints8);
    *elements = (sourcex + sourcey * width + start) & 0xFFFF;
}

// The pixels of eight element numbers held in 32-bit lanes: each pair of
// lanes comes out in one general register, split by a move and a shift.
inline __attribute__((always_inline)) __m128i
gatherPictureAvx2(const u16* bitmap, const Words8* elements, __m128i highBit)
{
    const Pairs4 pairs = (Pairs4)*elements;
    const uint64_t p0 = pairs[0], p1 = pairs[1], p2 = pairs[2], p3 = pairs[3];
    __m128i first = _mm_insert_epi16(highBit, bitmap[(u32)p0], 0);
    __m128i second = _mm_insert_epi16(highBit, bitmap[(u32)p2], 0);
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
    Ints8 lengths; // elements below this are picture (at most 65536)
    Elements16 lastElements; // lastElement in sixteen lanes
    __m128i highBit; // bit 15 of every lane
};

inline __attribute__((always_inline)) GroupSetup startGroups(const RotatedCall& c)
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
    g.lastElements = (Elements16){} + (u16)last;
    g.highBit = _mm_set1_epi16((short)0x8000);
    return g;
}

// Eight picture pixels from their element numbers; past the picture, the
// background instead (element 0, which every picture has, is read there).
inline __attribute__((always_inline)) void putGroup(const GroupSetup& g, __m128i elements,
                                                    u16* dest, const u16* source)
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
inline __attribute__((always_inline)) void
putGroupAvx2(const GroupSetup& g, const Words8* elements, u16* dest, const u16* source)
{
    const Ints8 past = (Ints8)*elements - g.lengths;
    const __m128 low = (__m128)__builtin_shufflevector(past, past, 0, 1, 2, 3);
    const __m128 high = (__m128)__builtin_shufflevector(past, past, 4, 5, 6, 7);
    __m128i pixels;
    if (__builtin_expect(_mm_movemask_ps(_mm_and_ps(low, high)) == 0xF, 1)) {
        pixels = gatherPictureAvx2(g.bitmap, elements, g.highBit);
    } else {
        const Ints8 inPicture = past >> 31;
        const Words8 kept = *elements & (Words8)inPicture;
        pixels = gatherPictureAvx2(g.bitmap, &kept, g.highBit);
        const __m128i mask = (__m128i)__builtin_shufflevector(
            (Elements16)inPicture, (Elements16)inPicture, 0, 2, 4, 6, 8, 10, 12, 14);
        __m128i background = _mm_loadu_si128((const __m128i*)source);
        pixels = _mm_or_si128(_mm_and_si128(mask, pixels), _mm_andnot_si128(mask, background));
    }
    _mm_storeu_si128((__m128i*)dest, pixels);
}

// Two groups of eight.
template <bool sumsFit16>
inline __attribute__((always_inline)) void
drawTwoGroups(const GroupSetup& g, const float* columnCosine, const float* columnSine,
              float rowSine, float rowCosine, int at, int next, u16* dest, const u16* source)
{
    const __m128 rowSines = _mm_set1_ps(rowSine), rowCosines = _mm_set1_ps(rowCosine);
    const __m128i first = turnedBackElements(columnCosine + at, columnSine + at, rowSines,
                                             rowCosines, g.baseX, g.baseY, g.widths, sumsFit16);
    const __m128i second = turnedBackElements(columnCosine + next, columnSine + next, rowSines,
                                              rowCosines, g.baseX, g.baseY, g.widths, sumsFit16);
    putGroup(g, first, dest + at, source + at);
    putGroup(g, second, dest + next, source + next);
}

// Sixteen pixels at a time, the element numbers of both groups of eight
// worked out before either is fetched, so that the long way from a column's
// products to a stored pixel of one group overlaps the other's. The last
// group is moved left to end with the run; columns it shares with the
// group before get the same values again. A run of at least eight pixels.
template <bool sumsFit16>
inline __attribute__((always_inline)) void
drawPictureGroups(const GroupSetup& g, const float* columnCosine, const float* columnSine,
                  float rowSine, float rowCosine, int count, u16* dest, const u16* source)
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
        drawTwoGroups<sumsFit16>(g, columnCosine, columnSine, rowSine, rowCosine, i, i + 8, dest,
                                 source);
    if (i + 8 < count) {
        drawTwoGroups<sumsFit16>(g, columnCosine, columnSine, rowSine, rowCosine, i, count - 8,
                                 dest, source);
    } else if (i < count) {
        const int at = count - 8;
        putGroup(g,
                 turnedBackElements(columnCosine + at, columnSine + at, _mm_set1_ps(rowSine),
                                    _mm_set1_ps(rowCosine), g.baseX, g.baseY, g.widths, sumsFit16),
                 dest + at, source + at);
    }
}

// The rows of a convex outline, one span each: background, picture,
// background. Picture pixels in column 0 or row 0 are left alone. (A
// convex outline has an area, so the picture has pixels to read.)
template <bool sumsFit16>
inline __attribute__((always_inline)) void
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
        int first;
        if (!putBackground(dest, source, width, span, firstColumn, firstRow + r, &first))
            continue;
        const int count = span.last + 1 - first;
        const float rowSine = (float)(top + r - cy) * sine;
        const float rowCosine = (float)(top + r - cy) * cosine;
        if (count >= 8) {
            drawPictureGroups<sumsFit16>(g, columns.cosine + first, columns.sine + first, rowSine,
                                         rowCosine, count, dest + first, source + first);
        } else {
            for (int i = first; i <= span.last; i++)
                putTurnedBack(c, columns.cosine[i], columns.sine[i], rowSine, rowCosine, dest + i,
                              source + i);
        }
    }
}

// A turned-back coordinate is at most |x - cx| + |y - cy| from 0; below
// 2^15 every sum fits a signed 16-bit lane.
bool sumsFit16Bits(const RotatedCall& c)
{
    int reach = std::max(std::abs(c.left - c.cx), std::abs(c.right - c.cx)) +
                std::max(std::abs(c.top - c.cy), std::abs(c.bottom - c.cy));
    return reach < 32767;
}

void drawConvexRowsSse2(const RotatedCall& c, const Span* spans)
{
    ColumnProducts columns;
    startColumns(c, &columns);
    if (sumsFit16Bits(c))
        drawConvexRowsIn<true>(c, columns, spans);
    else
        drawConvexRowsIn<false>(c, columns, spans);
}

// The AVX2 picture run: blocks of sixteen pixels, two groups of eight whose
// element numbers are worked out and tested together.
struct RunAvx2 {
    const float *cosines, *sines; // the column products from the run's first column
    float rowSine, rowCosine;
    u16* dest;
    const u16* source;
};

// The groups at columns `at` and `next` of the run. Mostly every element
// of both is picture; one saturating subtraction tests all sixteen.
inline __attribute__((always_inline, target("avx2"))) void
drawBlockAvx2(const GroupSetup& g, const RunAvx2& run, int at, int next)
{
    Words8 first, second;
    turnedBackElementsAvx2(run.cosines + at, run.sines + at, run.rowSine, run.rowCosine, g.start,
                           g.width, &first);
    turnedBackElementsAvx2(run.cosines + next, run.sines + next, run.rowSine, run.rowCosine,
                           g.start, g.width, &second);
    __m256i firstLanes, secondLanes;
    std::memcpy(&firstLanes, &first, sizeof firstLanes);
    std::memcpy(&secondLanes, &second, sizeof secondLanes);
    const __m256i both = _mm256_packus_epi32(firstLanes, secondLanes);
    const __m256i past = _mm256_subs_epu16(both, (__m256i)g.lastElements);
    if (__builtin_expect(_mm256_testz_si256(past, past), 1)) {
        _mm_storeu_si128((__m128i*)(run.dest + at),
                         gatherPictureAvx2(g.bitmap, &first, g.highBit));
        _mm_storeu_si128((__m128i*)(run.dest + next),
                         gatherPictureAvx2(g.bitmap, &second, g.highBit));
    } else {
        putGroupAvx2(g, &first, run.dest + at, run.source + at);
        putGroupAvx2(g, &second, run.dest + next, run.source + next);
    }
}

// A run of at least eight pixels: blocks of sixteen, then the last group
// or two moved left to end with the run; columns they share with the
// blocks before get the same values again.
inline __attribute__((always_inline, target("avx2"))) void
drawRunAvx2(const GroupSetup& g, const RunAvx2& run, int count)
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
        drawBlockAvx2(g, run, i, i + 8);
    if (i + 8 < count) {
        drawBlockAvx2(g, run, i, count - 8);
    } else if (i < count) {
        const int at = count - 8;
        Words8 elements;
        turnedBackElementsAvx2(run.cosines + at, run.sines + at, run.rowSine, run.rowCosine,
                               g.start, g.width, &elements);
        putGroupAvx2(g, &elements, run.dest + at, run.source + at);
    }
}

__attribute__((target("avx2"))) void
drawConvexRowsBuiltForAvx2(const RotatedCall& c, const ColumnProducts& columns, const Span* spans)
{
    const GroupSetup g = startGroups(c);
    const int width = c.right - c.left + 1, rows = c.bottom - c.top + 1;
    const int firstColumn = c.bufferX + c.left, firstRow = c.bufferY + c.top;
    const float sine = c.sine, cosine = c.cosine;
    int dy = c.top - c.cy;
    const int start = firstRow * 256 + firstColumn;
    u16* dest = c.dest + start;
    const u16* source = c.source + start;
    for (int r = 0; r < rows; r++, dy++, dest += 256, source += 256) {
        const Span span = spans[r];
        int first;
        if (!putBackground(dest, source, width, span, firstColumn, firstRow + r, &first))
            continue;
        const int count = span.last + 1 - first;
        const float rowSine = (float)dy * sine, rowCosine = (float)dy * cosine;
        if (count >= 8) {
            const RunAvx2 run = {columns.cosine + first, columns.sine + first, rowSine, rowCosine,
                                 dest + first,           source + first};
            drawRunAvx2(g, run, count);
        } else {
            for (int i = first; i <= span.last; i++)
                putTurnedBack(c, columns.cosine[i], columns.sine[i], rowSine, rowCosine, dest + i,
                              source + i);
        }
    }
}

void drawConvexRowsAvx2(const RotatedCall& c, const Span* spans)
{
    ColumnProducts columns;
    startColumns(c, &columns);
    drawConvexRowsBuiltForAvx2(c, columns, spans);
}

// Outlines that are flat or not convex, one picture pixel at a time.
struct PixelByPixel {
    using Columns = ColumnProducts;

    static void startColumns(const RotatedCall& c, Columns* columns)
    {
        detail::startColumns(c, columns);
    }
    static void copyPixels(u16* dest, const u16* source, int count)
    {
        detail::copyPixels(dest, source, count);
    }

    static void drawPictureRun(const RotatedCall& c, const Columns& columns, int y, int first,
                               int count, u16* dest, const u16* source)
    {
        const float rowSine = (float)(y - c.cy) * c.sine;
        const float rowCosine = (float)(y - c.cy) * c.cosine;
        for (int i = 0; i < count; i++)
            putTurnedBack(c, columns.cosine[first + i], columns.sine[first + i], rowSine,
                          rowCosine, dest + i, source + i);
    }
};

bool everywhere() { return true; }
bool withAvx2() { return __builtin_cpu_supports("avx2"); }

} // namespace

const RotatedKernel sse2Kernel = {"sse2", everywhere, drawConvexRowsSse2,
                                  drawRowsInRuns<PixelByPixel>};
const RotatedKernel avx2Kernel = {"avx2", withAvx2, drawConvexRowsAvx2,
                                  drawRowsInRuns<PixelByPixel>};

} // namespace dsspin::detail
