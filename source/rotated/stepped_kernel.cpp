// The stepped kernel, the DS's own: where every float operation is a library
// call and a 64-bit one takes several instructions, the turned-back values
// are stepped column by column in 32-bit fixed point.
//
// A picture pixel's turned-back position is trunc(fl(fl(dx cos) + fl(dy sin)))
// (and the like for the row): float products and a float sum, each rounded.
// Along a row the exact value dx cos + dy sin is linear, so it is stepped
// here in 32-bit fixed point, one addition per column. Within 127 of the
// centre the roundings move the float sum by less than 2^-15 from the exact
// value and 255 steps of 2^-22 add at most about 2^-14 more, so wherever
// the stepped value lies further than 2^-13 from a whole number both
// truncate alike: trunc is the floor, plus one below zero. The few
// positions nearer than that take the exact value in 64-bit fixed point,
// which decides all but those within about 2^-16 of a whole number; those
// take the float formula's own roundings, worked on the integers.
// Positions whose element lies past the picture show the background.
#include "rotated/fixed_sums.h"
#include "rotated/kernel.h"
#include "rotated/near_buckets.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace dsspin::detail {

// What the quick way reads, named outside this file's anonymous namespace
// for the DS's quick way in assembly (stepped_pixels.S).
namespace stepped {

// Where a run's pieces end (the last at the run's end, then one with no
// end) and what the element number needs there: the truncated values move
// as their floors within a piece, not where a value changes sign.
struct Piece {
    u16* end;
    u32 correction;
};

// How the quick way steps a run: a pointer to the picture element follows
// the carries out of the fractions (kept in the top bits).
// A coordinate that rises by less than one a column adds its unit where
// its fraction carries; one that falls (`falls`, its whole part -1) takes
// its unit off where the fraction does not carry. A coordinate that steps
// by exactly one never carries: rising, it is stepped as a falling one
// with its unit negated.
struct QuickSteps {
    uintptr_t bitmap;
    u32 limitBytes; // the picture's plain elements, in bytes
    u32 stepX, stepY; // the fractions' steps
    uintptr_t unitX, unitY; // 2 and twice the width in bytes, negated as above
    const u8* nearBuckets; // the assembly's: nearBuckets() of the steps
};

#if defined(DSSPIN_PLAIN_PIXELS_IN_ASSEMBLY)
// putPixels<false, ...> in ARM assembly (stepped_pixels.S), which keeps a
// block's values in registers: named by how X and Y step (rising by less
// than one, or falling). A column step of exactly +1 takes the checked way.
typedef u16* PutPixels(const QuickSteps&, uintptr_t, u32, u32, u16*, const Piece*);
PutPixels putPlainRisingRising, putPlainRisingFalling, putPlainFallingRising,
    putPlainFallingFalling;
#endif

// One coordinate's raised stepped value at the box's left column, row by
// row: floor(v * 2^22) of the exact value v, carried from one row to the
// next by additions of the row step's floor and of its dropped fraction,
// kept in the top bits where it carries.
struct RowValue {
    int32_t value;
    u32 dropped; // of v * 2^22, in the top 18 bits
    int32_t step; // floor of the row step, in units of 2^-22
    u32 stepDropped; // of the row step, as `dropped`
};

// Where a coordinate's value changes sign along a run, for the rows in
// assembly: the pixels that keep the sign of the raised value v are
// floor(((v ^ flip) + divisor) / divisor), worked with the inverse.
struct SignChange {
    u32 flip; // all ones where the step is positive (the value rises from below zero)
    u32 divisor; // |step|
    u32 inverse; // floor(2^32 / |step|), which holds in 32 bits
    u32 pastChange; // the element number's correction past the change
};

// The rows of one call: what the row loop in C++ reads, and what the one in
// ARM assembly on the DS (stepped_rows.S) reads and steps. That one puts
// back each row's background and draws the rows whose picture run stays in
// the picture and starts on a pixel the stepped values decide; `rest`
// draws any other run, or the rest of one from the pixel where the quick
// way stopped (`from`).
struct Rows {
    RowValue x, y; // this row's raised values at the box's left column
    const Span* spans; // this row's
    u16* dest; // this row's first position of the box
    intptr_t sourceOffset; // the background's address less dest's, in bytes
    int width; // of the box
    int rowsLeft; // this row's and those below it
    int skippedLeft; // rowsLeft at the row whose picture pixels are left alone
    int screenLeft; // the box's left column on the screen
    int32_t columnsLow;
    u32 columnsRange;
    int32_t stepX, stepY;
    int32_t rowsLow;
    u32 rowsRange;
    u32 pictureWidth, start, limit;
    SignChange changeX, changeY;
    const QuickSteps* quick;
    uintptr_t bitmap;
    u16* (*put)(const QuickSteps&, uintptr_t, u32, u32, u16*, const Piece*);
    void (*rest)(const Rows&, int first, int count, int from);
    const void* stepper;
    int rows, topRow, leftColumn;
};
#if defined(DSSPIN_ROWS_IN_ASSEMBLY)
void drawRows(Rows& rows);
#endif

} // namespace stepped

namespace {

using stepped::Piece;
using stepped::QuickSteps;

constexpr int kFraction = 22; // fraction bits of a stepped value
constexpr int32_t kMargin = 1 << (kFraction - 13); // 2^-13
// A stepped value is kept raised by the margin: then its fraction lies
// within the margin of a whole number exactly when the raised fraction,
// moved to the top bits, is below this, and elsewhere the raised value has
// the same floor and sign.
constexpr u32 kNearLimit = (u32)(2 * kMargin) << (32 - kFraction);
constexpr int kReach = 127; // largest |x - cx| and |y - cy| the margins allow for

typedef u32 __attribute__((may_alias)) Word;
template <int words>
struct __attribute__((may_alias)) Block {
    u32 word[words];
};

// floor(v * 2^40): exact for |v| from 2^-16 on, else within one unit.
int64_t inFortieths(float v)
{
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int exponent = (int)((bits >> 23) & 0xFF);
    if (exponent == 0)
        return 0;
    const int64_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    const int shift = exponent - 150 + 40;
    int64_t magnitude = shift >= 0 ? mantissa << shift : (shift > -32 ? mantissa >> -shift : 0);
    return (bits >> 31) ? -magnitude : magnitude;
}

// Raised values from `low` to `low + range`: one coordinate's values that
// truncate within the picture, as the exact values they stand for do.
struct RaisedBounds {
    int32_t low;
    u32 range;
};

struct Stepper {
    const u16* bitmap;
    u32 width, start; // element of turned-back (0, 0); only its low 16 bits count
    u32 limit; // elements below this are picture and need no wrapping
    int32_t stepX, stepY; // per column: cosine and -sine, in units of 2^-22
    uint64_t inverseX, inverseY; // floor(2^32 / |step|), for where a value changes sign
    int64_t cosine, sine; // in units of 2^-40
    const RotatedCall* call;
    RaisedBounds columns, rows; // where a run's ends keep it in the picture
    u32 pastChangeX, pastChangeY; // the element number's correction where a value changes sign
    QuickSteps quick;
    // putPixels for runs checked pixel by pixel and for those that need no check
    u16* (*putChecked)(const QuickSteps&, uintptr_t, u32, u32, u16*, const Piece*);
    u16* (*putPlain)(const QuickSteps&, uintptr_t, u32, u32, u16*, const Piece*);
};

// Where a run is: the raised stepped values of its next pixel.
struct Walk {
    int32_t x, y;
};

// `quarterTurn`: the call's values are whole numbers exactly (a turn by a whole
// number of quarter turns, in practice angle 0), which the float formula
// keeps exactly too: nothing is undecided, and truncating is taking them.
template <bool quarterTurn>
inline bool undecided(int32_t raised)
{
    if (quarterTurn)
        return false;
    return ((u32)raised << (32 - kFraction)) < kNearLimit;
}

template <bool quarterTurn>
inline int32_t truncated(int32_t raised)
{
    if (quarterTurn)
        return raised >> kFraction;
    return (raised >> kFraction) + (int32_t)((u32)raised >> 31);
}

template <bool quarterTurn>
inline u32 elementAt(const Stepper& s, int32_t x, int32_t y)
{
    return (u32)truncated<quarterTurn>(y) * s.width + (u32)truncated<quarterTurn>(x) + s.start;
}

// trunc(fl(fl(a * u) + fl(b * v))), one coordinate of the float formula,
// for |a| and |b| up to kReach, given its exact value in units of 2^-40
// within a unit a term: the float roundings move that by less than
// 2^-23 (|a| + |b|), so beyond twice that from a whole number it truncates
// as the formula does. Nearer, the formula's products and sum on the
// integers where the fixed point holds them, the float formula elsewhere.
int truncatedFormula(int64_t exact, int a, float u, int b, float v)
{
    const int64_t one = (int64_t)1 << 40, fraction = exact & (one - 1);
    const int64_t reach = (int64_t)((a < 0 ? -a : a) + (b < 0 ? -b : b)) << (40 - 22);
    if (fraction > reach && fraction < one - reach)
        return (int)(exact >> 40) + (exact < 0);
    int64_t first, second;
    if (fixed_sums::productToFixed(a, u, &first) && fixed_sums::productToFixed(b, v, &second))
        return fixed_sums::truncRoundedSum(first + second);
    return (int)((float)a * u + (float)b * v);
}

// Any pixel, `column` and `row` in box coordinates, `element` its element
// from the stepped values: the float formula's where those cannot decide,
// the background past the picture.
template <bool quarterTurn>
u32 exactPixel(const Stepper& s, Walk at, u32 element, int column, int row, const u16* source)
{
    const RotatedCall& c = *s.call;
    if (undecided<quarterTurn>(at.x) || undecided<quarterTurn>(at.y)) {
        const int dx = column - c.cx, dy = row - c.cy;
        // fl(dy cos - dx sin) is fl(dy cos + -dx sin): negating is exact.
        const int sourcex =
            undecided<quarterTurn>(at.x)
                ? truncatedFormula(dx * s.cosine + dy * s.sine, dx, c.cosine, dy, c.sine)
                : truncated<quarterTurn>(at.x);
        const int sourcey =
            undecided<quarterTurn>(at.y)
                ? truncatedFormula(dy * s.cosine - dx * s.sine, dy, c.cosine, -dx, c.sine)
                : truncated<quarterTurn>(at.y);
        element = (u32)sourcey * s.width + (u32)sourcex + s.start;
    }
    const u16 index = (u16)element;
    return index < c.pictureLength ? c.bitmap[index] | 0x8000u : *source;
}

// Two picture pixels as one word of video memory, each shown (bit 15).
inline u32 pixelPair(u32 first, u32 second) { return (first | second << 16) | 0x80008000u; }

// Four words to four consecutive addresses, as one block store on the DS:
// video memory takes the words of a block after the first faster than
// words stored on their own between picture loads.
inline void putFourWords(u16* dest, u32 a, u32 b, u32 c, u32 d)
{
#if defined(__arm__)
    register u32 first asm("r4") = a;
    register u32 second asm("r5") = b;
    register u32 third asm("r6") = c;
    register u32 fourth asm("r7") = d;
    asm("stmia %[dest], {%[a], %[b], %[c], %[d]}"
        : "=m"(*(Block<4>*)dest)
        : [dest] "r"(dest), [a] "r"(first), [b] "r"(second), [c] "r"(third), [d] "r"(fourth));
#else
    Word* const words = (Word*)dest;
    words[0] = a;
    words[1] = b;
    words[2] = c;
    words[3] = d;
#endif
}

// at += unit where `carried`: on the ARM9 one conditional add; elsewhere a
// selection, as a branch on a carry would often be mispredicted.
inline void stepWhere(bool carried, uintptr_t unit, uintptr_t& at)
{
#if defined(__arm__)
    if (carried)
        at += unit;
#else
    at += carried ? unit : 0;
#endif
}

// Puts picture pixels of a run from `dest` on, until its end or a pixel
// the quick way cannot put, and returns where it stopped: `at` and the
// fractions are those of the pixel at `dest`. Two pixels to a 32-bit
// store, eight to a block of four where the piece is long enough, a lone
// one at either end of a piece on its own. Kept apart so that its few
// values all stay in registers.
template <bool checked, bool fallsX, bool fallsY>
__attribute__((noinline)) u16* putPixels(const QuickSteps& q, uintptr_t at, u32 fractionX,
                                         u32 fractionY, u16* dest, const Piece* pieces)
{
    const uintptr_t bitmap = q.bitmap;
    const u32 limitBytes = q.limitBytes, stepX = q.stepX, stepY = q.stepY;
    const uintptr_t unitX = q.unitX;
    uintptr_t unitY = q.unitY;
    // The next pixel's picture value into `pixel`, stepping on; false where
    // the quick way cannot put it.
    auto take = [&](u32& pixel) {
        // Keeps the compiler from stepping copies of the fractions too,
        // and the row's unit in a register.
        asm("" : "+r"(fractionX), "+r"(fractionY), "+r"(unitY));
        // One branch for both fractions.
        if (!((fractionX >= kNearLimit) & (fractionY >= kNearLimit)) ||
            (checked && at - bitmap >= limitBytes))
            return false;
        pixel = *(const u16*)at;
        // In this order the compiler takes each carry straight from the
        // addition that makes it.
        const u32 nextX = fractionX + stepX;
        if (fallsX)
            stepWhere(nextX >= fractionX, 0 - unitX, at);
        else
            stepWhere(nextX < fractionX, 2, at);
        fractionX = nextX;
        const u32 nextY = fractionY + stepY;
        if (fallsY)
            stepWhere(nextY >= fractionY, 0 - unitY, at);
        else
            stepWhere(nextY < fractionY, unitY, at);
        fractionY = nextY;
        return true;
    };
    while (pieces->end <= dest)
        pieces++;
    auto stopped = [](u16* stop) { return stop; };
    // A lone pixel at `place`, then where the run stopped.
    auto lone = [](u16* place, u32 pixel) {
        *place = (u16)(pixel | 0x8000);
        return place + 1;
    };
    u32 a, b;
    for (;; pieces++) {
        u16* const end = pieces->end;
        if (((uintptr_t)dest & 2) && dest != end) {
            if (!take(a))
                return stopped(dest);
            *dest++ = (u16)(a | 0x8000);
        }
        for (; end - dest >= 8; dest += 8) {
            // Words already made are stored as words where a pixel stops the block.
            if (!take(a))
                return stopped(dest);
            if (!take(b))
                return lone(dest, a);
            const u32 w0 = pixelPair(a, b);
            if (!take(a)) {
                *(Word*)dest = w0;
                return stopped(dest + 2);
            }
            if (!take(b)) {
                *(Word*)dest = w0;
                return lone(dest + 2, a);
            }
            const u32 w1 = pixelPair(a, b);
            if (!take(a)) {
                *(Word*)dest = w0, *(Word*)(dest + 2) = w1;
                return stopped(dest + 4);
            }
            if (!take(b)) {
                *(Word*)dest = w0, *(Word*)(dest + 2) = w1;
                return lone(dest + 4, a);
            }
            const u32 w2 = pixelPair(a, b);
            if (!take(a)) {
                *(Word*)dest = w0, *(Word*)(dest + 2) = w1, *(Word*)(dest + 4) = w2;
                return stopped(dest + 6);
            }
            if (!take(b)) {
                *(Word*)dest = w0, *(Word*)(dest + 2) = w1, *(Word*)(dest + 4) = w2;
                return lone(dest + 6, a);
            }
            putFourWords(dest, w0, w1, w2, pixelPair(a, b));
        }
        for (; end - dest >= 2; dest += 2) {
            if (!take(a))
                return stopped(dest);
            if (!take(b))
                return lone(dest, a);
            *(Word*)dest = pixelPair(a, b);
        }
        if (dest != end) {
            if (!take(a))
                return stopped(dest);
            *dest++ = (u16)(a | 0x8000);
        }
        if (!pieces[1].end) // the run's last piece
            return stopped(dest);
        at += (uintptr_t)(intptr_t)(int32_t)(2 * pieces->correction);
    }
}

#if defined(DSSPIN_PLAIN_PIXELS_IN_ASSEMBLY)
static_assert(offsetof(QuickSteps, stepX) == 8 && offsetof(QuickSteps, stepY) == 12 &&
                  offsetof(QuickSteps, unitY) == 20 && offsetof(QuickSteps, nearBuckets) == 24 &&
                  sizeof(Piece) == 8 && offsetof(Piece, correction) == 4,
              "stepped_pixels.S reads these fields at these offsets");

// The assembly's table of fraction buckets (near_buckets.h), in the data
// TCM, which it reads once a block.
__attribute__((section(".dtcm_bss"))) u8 nearBucketTable[256];

__attribute__((noinline)) const u8* nearBuckets(u32 stepX, u32 stepY)
{
    static_assert(kNearLimit <= 1u << near_buckets::kBucketShift,
                  "a near zone no wider than a bucket");
    near_buckets::fill(nearBucketTable, stepX, stepY, kNearLimit);
    return nearBucketTable;
}
#endif

// floor(n / d) for n < 2^31 and d from 1 to 2^22, from `inverse` =
// floor(2^32 / d): the product falls short by at most one.
inline u32 quotient(u32 n, u32 d, uint64_t inverse)
{
    u32 q = (u32)(((uint64_t)n * inverse) >> 32);
    return q + ((q + 1) * d <= n);
}

// How many pixels of a run from the raised value v on keep its sign,
// stepping by `step` (inverse: floor(2^32 / |step|)); at most `count`.
int signKept(int32_t v, int32_t step, uint64_t inverse, int count)
{
    if (v >= 0 ? step >= 0 : step <= 0)
        return count;
    const u32 d = (u32)(step < 0 ? -step : step);
    const u32 kept =
        v >= 0 ? quotient((u32)v, d, inverse) + 1 : quotient((u32)-v + d - 1, d, inverse);
    return kept < (u32)count ? (int)kept : count;
}

// The picture run of one row, in pieces where neither value changes sign.
// The run's pixels before `from` are drawn already.
template <bool checked, bool quarterTurn>
void drawRun(const Stepper& s, Walk walk, int column, int row, int count, u16* dest,
             const u16* source, int from = 0)
{
    // Whole values truncate as their floors, whatever their sign.
    Piece pieces[4];
    int n = 0;
    if (!quarterTurn) {
        // Past the change the floor has moved one more than the truncated
        // value. A value changes sign in the run only where its last pixel
        // has the other sign.
        const int32_t lastX = walk.x + (count - 1) * s.stepX;
        const int32_t lastY = walk.y + (count - 1) * s.stepY;
        struct Change {
            int end;
            u32 correction;
        } x = {count, s.pastChangeX}, y = {count, s.pastChangeY};
        if ((walk.x ^ lastX) < 0)
            x.end = signKept(walk.x, s.stepX, s.inverseX, count);
        if ((walk.y ^ lastY) < 0)
            y.end = signKept(walk.y, s.stepY, s.inverseY, count);
        if (y.end < x.end)
            std::swap(x, y);
        if (x.end < count)
            pieces[n++] = {dest + x.end, x.correction};
        if (y.end < count)
            pieces[n++] = {dest + y.end, y.correction};
    }
    pieces[n++] = {dest + count, 0};
    pieces[n] = {nullptr, 0}; // after the last
    // Whole values never lie near a whole number: their fractions are
    // kept at one half, which no step moves.
    const u32 half = quarterTurn ? 1u << 31 : 0;
    const auto put = checked ? s.putChecked : s.putPlain;
    int i = from;
    for (;;) {
        Walk here = {walk.x + i * s.stepX, walk.y + i * s.stepY};
        u32 element = elementAt<quarterTurn>(s, here.x, here.y);
        if (!undecided<quarterTurn>(here.x) && !undecided<quarterTurn>(here.y) &&
            element < s.limit) {
            i = (int)(put(s.quick, s.quick.bitmap + (uintptr_t)(intptr_t)(int32_t)(2 * element),
                          ((u32)here.x << (32 - kFraction)) + half,
                          ((u32)here.y << (32 - kFraction)) + half, dest + i, pieces) -
                      dest);
            if (i == count)
                break;
            here = {walk.x + i * s.stepX, walk.y + i * s.stepY};
            element = elementAt<quarterTurn>(s, here.x, here.y);
        }
        // A pixel the quick way cannot put; the next goes back to it if it can.
        dest[i] = (u16)exactPixel<quarterTurn>(s, here, element, column + i, row, source + i);
        if (++i == count)
            break;
    }
}

// The raised values whose truncated value lies from `first` to `last`, and
// so does the exact value's, which lies within the margin below the
// stepped value, itself the raised one less the margin. Where there are
// none, only INT32_MAX, which no value within the reach takes.
RaisedBounds raisedBounds(int64_t first, int64_t last)
{
    const int64_t one = (int64_t)1 << kFraction;
    // trunc(v) >= first from v > first - 1 (first <= 0) or v >= first on;
    // trunc(v) <= last below last + 1 (last >= 0) or up to last less a unit.
    const int64_t low = (first <= 0 ? (first - 1) * one + 1 : first * one) + 2 * kMargin;
    const int64_t high = (last >= 0 ? last + 1 : last) * one - 1;
    const int64_t least = INT32_MIN, most = INT32_MAX;
    if (first > last || low > high || high < least || low > most)
        return {INT32_MAX, 0};
    const int64_t from = low < least ? least : low, to = high > most ? most : high;
    return {(int32_t)from, (u32)(to - from)};
}

inline bool within(RaisedBounds b, int32_t v) { return (u32)v - (u32)b.low <= b.range; }

// Whether every element a run can name is plain picture: the truncated
// values move one way along a row, so their ends bound them, and every
// element of the picture's columns and whole rows is plain picture (its
// number below the limit). A run that wraps from one row to the next is
// checked pixel by pixel.
bool runInPicture(const Stepper& s, Walk walk, int count)
{
    const int32_t lastX = walk.x + (count - 1) * s.stepX, lastY = walk.y + (count - 1) * s.stepY;
    return within(s.columns, walk.x) && within(s.columns, lastX) && within(s.rows, walk.y) &&
           within(s.rows, lastY);
}

// Whether the stepped values can draw a call: every turned-back coordinate
// of the box within kReach of the centre, where the margins hold.
bool steppedValuesReach(const RotatedCall& c)
{
    auto within = [](int a, int b) {
        return a >= -kReach && a <= kReach && b >= -kReach && b <= kReach;
    };
    return within(c.left - c.cx, c.right - c.cx) && within(c.top - c.cy, c.bottom - c.cy);
}

#if defined(DSSPIN_ROWS_IN_ASSEMBLY)
// The runs the row loop in assembly leaves to C++: `first` and `count` as
// the row loop in C++ works them out, the pixels before `from` drawn.
void drawRunOfRow(const stepped::Rows& p, int first, int count, int from)
{
    const Stepper& s = *static_cast<const Stepper*>(p.stepper);
    const Walk walk = {p.x.value + first * s.stepX, p.y.value + first * s.stepY};
    u16* const dest = p.dest + first;
    const u16* const source = (const u16*)((uintptr_t)dest + (uintptr_t)p.sourceOffset);
    const int row = p.topRow + (p.rows - p.rowsLeft), column = p.leftColumn + first;
    if (runInPicture(s, walk, count))
        drawRun<false, false>(s, walk, column, row, count, dest, source, from);
    else
        drawRun<true, false>(s, walk, column, row, count, dest, source, from);
}

// stepped_rows.S reads these fields at these offsets, and these constants.
#define DSSPIN_AT(field, offset) offsetof(stepped::Rows, field) == offset
static_assert(DSSPIN_AT(x.value, 0) && DSSPIN_AT(x.dropped, 4) && DSSPIN_AT(x.step, 8) &&
                  DSSPIN_AT(x.stepDropped, 12) && DSSPIN_AT(y.value, 16) &&
                  DSSPIN_AT(y.dropped, 20) && DSSPIN_AT(y.step, 24) &&
                  DSSPIN_AT(y.stepDropped, 28) && DSSPIN_AT(spans, 32) && DSSPIN_AT(dest, 36) &&
                  DSSPIN_AT(sourceOffset, 40) && DSSPIN_AT(width, 44) && DSSPIN_AT(rowsLeft, 48) &&
                  DSSPIN_AT(skippedLeft, 52) && DSSPIN_AT(screenLeft, 56) &&
                  DSSPIN_AT(columnsLow, 60) && DSSPIN_AT(columnsRange, 64) &&
                  DSSPIN_AT(stepX, 68) && DSSPIN_AT(stepY, 72) && DSSPIN_AT(rowsLow, 76) &&
                  DSSPIN_AT(rowsRange, 80) && DSSPIN_AT(pictureWidth, 84) &&
                  DSSPIN_AT(start, 88) && DSSPIN_AT(limit, 92) && DSSPIN_AT(changeX.flip, 96) &&
                  DSSPIN_AT(changeX.divisor, 100) && DSSPIN_AT(changeX.inverse, 104) &&
                  DSSPIN_AT(changeX.pastChange, 108) && DSSPIN_AT(changeY, 112) &&
                  sizeof(stepped::SignChange) == 16 && DSSPIN_AT(quick, 128) &&
                  DSSPIN_AT(bitmap, 132) && DSSPIN_AT(put, 136) && DSSPIN_AT(rest, 140),
              "stepped_rows.S reads the rows' fields at these offsets");
#undef DSSPIN_AT
static_assert(sizeof(Span) == 8 && offsetof(Span, first) == 0 && offsetof(Span, last) == 4 &&
                  kNearLimit == 0x100000 && kFraction == 22,
              "stepped_rows.S reads the spans so and steps the values so");
#endif

// `words` words from `source` to `dest` as one block load and one block
// store on the DS: video memory takes the words of a block after the first
// faster than words on their own.
template <int words>
inline void copyWords(u16* dest, const u16* source)
{
#if defined(__arm__)
#define DSSPIN_COPY_BLOCK(list, ...)                                                              \
    asm volatile("ldmia %2, {" list "}\n\tstmia %1, {" list "}"                                   \
                 : "=m"(*(Block<words>*)dest)                                                     \
                 : "r"(dest), "r"(source), "m"(*(const Block<words>*)source)                      \
                 : __VA_ARGS__)
    if (words == 1)
        *(Word*)dest = *(const Word*)source;
    else if (words == 2)
        DSSPIN_COPY_BLOCK("r2, r3", "r2", "r3");
    else if (words == 3)
        DSSPIN_COPY_BLOCK("r2, r3, r4", "r2", "r3", "r4");
    else if (words == 4)
        DSSPIN_COPY_BLOCK("r2, r3, r4, r5", "r2", "r3", "r4", "r5");
    else if (words == 5)
        DSSPIN_COPY_BLOCK("r2, r3, r4, r5, r6", "r2", "r3", "r4", "r5", "r6");
    else if (words == 6)
        DSSPIN_COPY_BLOCK("r2, r3, r4, r5, r6, r7", "r2", "r3", "r4", "r5", "r6", "r7");
    else if (words == 7)
        DSSPIN_COPY_BLOCK("r2, r3, r4, r5, r6, r7, r8", "r2", "r3", "r4", "r5", "r6", "r7", "r8");
    else if (words == 8)
        DSSPIN_COPY_BLOCK("r2, r3, r4, r5, r6, r7, r8, r9", "r2", "r3", "r4", "r5", "r6", "r7",
                          "r8", "r9");
    else if (words == 12)
        DSSPIN_COPY_BLOCK("r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, lr", "r2", "r3", "r4",
                          "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12", "lr");
#undef DSSPIN_COPY_BLOCK
#else
    *(Block<words>*)dest = *(const Block<words>*)source;
#endif
}

// Puts back `count` background pixels with 16- and 32-bit accesses only
// (video memory ignores 8-bit stores): whole words in blocks of twelve,
// then at most one of eight and one for the rest.
void copyBackground(u16* dest, const u16* source, int count)
{
    if (count <= 0)
        return;
    if ((((uintptr_t)dest ^ (uintptr_t)source) & 2) != 0) {
        for (int i = 0; i < count; i++)
            dest[i] = source[i];
        return;
    }
    if ((uintptr_t)dest & 2) {
        *dest++ = *source++;
        count--;
    }
    for (; count >= 24; count -= 24, dest += 24, source += 24)
        copyWords<12>(dest, source);
    if (count >= 16) {
        copyWords<8>(dest, source);
        count -= 16, dest += 16, source += 16;
    }
    switch (count >> 1) {
    case 7:
        copyWords<7>(dest, source);
        break;
    case 6:
        copyWords<6>(dest, source);
        break;
    case 5:
        copyWords<5>(dest, source);
        break;
    case 4:
        copyWords<4>(dest, source);
        break;
    case 3:
        copyWords<3>(dest, source);
        break;
    case 2:
        copyWords<2>(dest, source);
        break;
    case 1:
        copyWords<1>(dest, source);
        break;
    }
    if (count & 1)
        dest[count - 1] = source[count - 1];
}

// The row below's value: the floor moves by the step's floor, and by one
// more where the dropped fractions carry.
inline void nextRow(stepped::RowValue& v)
{
    const u32 dropped = v.dropped + v.stepDropped;
    v.value = (int32_t)((u32)v.value + (u32)v.step + (dropped < v.dropped));
    v.dropped = dropped;
}

// The raised value of `exact` (in units of 2^-40) stepping by `step` a row.
stepped::RowValue rowValue(int64_t exact, int64_t step, int32_t raise)
{
    constexpr int dropped = 40 - kFraction;
    constexpr int64_t mask = ((int64_t)1 << dropped) - 1;
    return {(int32_t)(exact >> dropped) + raise, (u32)(exact & mask) << (32 - dropped),
            (int32_t)(step >> dropped), (u32)(step & mask) << (32 - dropped)};
}

// The rows in C++, p's fields taken into values of their own: the
// background's stores may alias them.
__attribute__((noinline)) void drawRowsInCpp(const Stepper& s, const stepped::Rows& p,
                                             bool quarterTurn)
{
    stepped::RowValue x = p.x, y = p.y;
    const int rows = p.rows, skippedRow = p.rows - p.skippedLeft, width = p.width;
    const int topRow = p.topRow, leftColumn = p.leftColumn, screenLeft = p.screenLeft;
    const Span* const spans = p.spans;
    u16* dest = p.dest;
    const u16* source = (const u16*)((uintptr_t)dest + (uintptr_t)p.sourceOffset);
    for (int r = 0; r < rows; r++, nextRow(x), nextRow(y), dest += 256, source += 256) {
        const Span span = spans[r];
        if (span.first > span.last) {
            copyBackground(dest, source, width);
            continue;
        }
        copyBackground(dest, source, span.first);
        copyBackground(dest + span.last + 1, source + span.last + 1, width - 1 - span.last);
        if (r == skippedRow)
            continue;
        const int first = span.first + (screenLeft + span.first == 0);
        const int count = span.last + 1 - first;
        if (count <= 0)
            continue;
        const int row = topRow + r;
        const Walk walk = {x.value + first * s.stepX, y.value + first * s.stepY};
        const int column = leftColumn + first;
        const bool inPicture = runInPicture(s, walk, count);
        if (quarterTurn && inPicture)
            drawRun<false, true>(s, walk, column, row, count, dest + first, source + first);
        else if (quarterTurn)
            drawRun<true, true>(s, walk, column, row, count, dest + first, source + first);
        else if (inPicture)
            drawRun<false, false>(s, walk, column, row, count, dest + first, source + first);
        else
            drawRun<true, false>(s, walk, column, row, count, dest + first, source + first);
    }
}

// One span a row: background, picture, background. Picture pixels in
// column 0 or row 0 are left alone, as the screen test asks. Needs the
// stepped values to reach the whole box.
__attribute__((noinline)) void drawSteppedRows(const RotatedCall& c, const Span* spans)
{
    Stepper s;
    s.bitmap = c.bitmap;
    s.width = c.width;
    s.start = c.bitmapX + (u32)c.cx + c.width * (c.bitmapY + (u32)c.cy);
    s.limit = c.pictureLength < 0x10000 ? c.pictureLength : 0x10000;
    s.cosine = inFortieths(c.cosine);
    s.sine = inFortieths(c.sine);
    s.stepX = (int32_t)(s.cosine >> (40 - kFraction));
    s.stepY = (int32_t)(-s.sine >> (40 - kFraction));
    auto inverse = [](int32_t step) {
        const u32 d = (u32)(step < 0 ? -step : step);
        return d == 0 ? 0 : ((uint64_t)1 << 32) / d;
    };
    s.inverseX = inverse(s.stepX);
    s.inverseY = inverse(s.stepY);
    s.pastChangeX = s.stepX > 0 ? ~0u : 1u;
    s.pastChangeY = s.stepY > 0 ? 0 - s.width : s.width;
    s.call = &c;
    // The picture's columns and its whole rows, as turned-back values. The
    // rows are counted from an inverse as the sign changes are, with the
    // library's 64-bit division the inverses take already.
    const u32 wholeRows = c.width == 0 || c.width > s.limit
                              ? 0
                              : quotient(s.limit, c.width, ((uint64_t)1 << 32) / c.width);
    const int64_t columnZero = (int64_t)c.bitmapX + c.cx, rowZero = (int64_t)c.bitmapY + c.cy;
    s.columns = raisedBounds(-columnZero, (int64_t)c.width - 1 - columnZero);
    s.rows = raisedBounds(-rowZero, (int64_t)wholeRows - 1 - rowZero);
    const int32_t wholeX = s.stepX >> kFraction, wholeY = s.stepY >> kFraction; // -1, 0 or 1
    s.quick.bitmap = (uintptr_t)c.bitmap;
    s.quick.limitBytes = 2 * s.limit;
    s.quick.stepX = (u32)s.stepX << (32 - kFraction);
    s.quick.stepY = (u32)s.stepY << (32 - kFraction);
    s.quick.unitX = (uintptr_t)(wholeX > 0 ? -2 : 2);
    s.quick.unitY = (uintptr_t)(wholeY > 0 ? -2 * (intptr_t)s.width : 2 * (intptr_t)s.width);
#if defined(DSSPIN_PLAIN_PIXELS_IN_ASSEMBLY)
    s.quick.nearBuckets = nearBuckets(s.quick.stepX, s.quick.stepY);
#else
    s.quick.nearBuckets = nullptr;
#endif
    if (wholeX != 0) {
        s.putChecked = wholeY != 0 ? putPixels<true, true, true> : putPixels<true, true, false>;
#if defined(DSSPIN_PLAIN_PIXELS_IN_ASSEMBLY)
        s.putPlain = wholeX > 0    ? s.putChecked
                     : wholeY != 0 ? stepped::putPlainFallingFalling
                                   : stepped::putPlainFallingRising;
#else
        s.putPlain = wholeY != 0 ? putPixels<false, true, true> : putPixels<false, true, false>;
#endif
    } else {
        s.putChecked = wholeY != 0 ? putPixels<true, false, true> : putPixels<true, false, false>;
#if defined(DSSPIN_PLAIN_PIXELS_IN_ASSEMBLY)
        s.putPlain = wholeY != 0 ? stepped::putPlainRisingFalling : stepped::putPlainRisingRising;
#else
        s.putPlain = wholeY != 0 ? putPixels<false, false, true> : putPixels<false, false, false>;
#endif
    }

    const bool quarterTurn = (c.sine == 0 && (c.cosine == 1 || c.cosine == -1)) ||
                             (c.cosine == 0 && (c.sine == 1 || c.sine == -1));
    // Each row's values at the box's left column, from the exact ones in
    // units of 2^-40; a run starts that many columns' steps on from them.
    const int64_t left = c.left - c.cx, top = c.top - c.cy;
    const int32_t raise = quarterTurn ? 0 : kMargin;
    stepped::Rows p;
    p.x = rowValue(left * s.cosine + top * s.sine, s.sine, raise);
    p.y = rowValue(top * s.cosine - left * s.sine, s.cosine, raise);
    // The call's values the rows need, read once: the background's stores
    // may alias them.
    p.rows = c.bottom - c.top + 1, p.topRow = c.top, p.leftColumn = c.left;
    p.rowsLeft = p.rows, p.skippedLeft = p.rows - (-c.bufferY - c.top);
    p.width = c.right - c.left + 1, p.screenLeft = c.bufferX + c.left;
    const int start = (c.bufferY + c.top) * 256 + p.screenLeft;
    p.spans = spans, p.dest = c.dest + start;
    p.sourceOffset = (intptr_t)((uintptr_t)(c.source + start) - (uintptr_t)p.dest);
    p.stepX = s.stepX, p.stepY = s.stepY;
    p.columnsLow = s.columns.low, p.columnsRange = s.columns.range;
    p.rowsLow = s.rows.low, p.rowsRange = s.rows.range;
    p.pictureWidth = s.width, p.start = s.start, p.limit = s.limit;
    auto change = [](int32_t step, uint64_t inverse, u32 pastChange) {
        return stepped::SignChange{step > 0 ? ~0u : 0u, (u32)(step < 0 ? -step : step),
                                   (u32)inverse, pastChange};
    };
    p.changeX = change(s.stepX, s.inverseX, s.pastChangeX);
    p.changeY = change(s.stepY, s.inverseY, s.pastChangeY);
    p.bitmap = s.quick.bitmap, p.quick = &s.quick, p.put = s.putPlain;
    p.stepper = &s;
#if defined(DSSPIN_ROWS_IN_ASSEMBLY)
    // The loop in assembly takes the turns whose inverses hold in 32 bits,
    // where the background and the frame lie alike in their word alignment.
    if (!quarterTurn && s.inverseX >> 32 == 0 && s.inverseY >> 32 == 0 &&
        (p.sourceOffset & 2) == 0) {
        p.rest = drawRunOfRow;
        stepped::drawRows(p);
        return;
    }
#endif
    drawRowsInCpp(s, p, quarterTurn);
}

#if defined(DSSPIN_ROWS_ON_TCM_STACK)
// The rows' own stack, in the data TCM. The program's stack is in main RAM,
// which is written through: every register the rows' calls save and every
// value they keep on the stack would be a store to main RAM, several a row.
// The rows' frames, the row loop's values and the float formula's took at
// most 768 bytes over the drawing tests' cases in the emulator, whose check
// (tests/emulator/check_drawing.py) fails when fewer than 128 stay untouched.
__attribute__((section(".dtcm_bss"), aligned(8))) u8 rowStack[1024];

void drawRowsOnTcmStack(const RotatedCall& c, const Span* spans)
{
    register const RotatedCall* call asm("r0") = &c;
    register const Span* rows asm("r1") = spans;
    register u8* top asm("r2") = rowStack + sizeof rowStack;
    register void (*draw)(const RotatedCall&, const Span*) asm("r3") = drawSteppedRows;
    // The old stack pointer is kept on the new stack, which stays 8-byte
    // aligned; the call may change r0-r3, ip, lr and the flags.
    asm volatile("mov ip, sp\n\t"
                 "mov sp, %[top]\n\t"
                 "push {ip, lr}\n\t"
                 "blx %[draw]\n\t"
                 "pop {ip, lr}\n\t"
                 "mov sp, ip"
                 : "+r"(call), "+r"(rows), [top] "+r"(top), [draw] "+r"(draw)
                 :
                 : "ip", "lr", "cc", "memory");
}
#endif

void drawConvexRows(const RotatedCall& c, const Span* spans)
{
    if (!steppedValuesReach(c)) {
        portableKernel.drawConvexRows(c, spans);
        return;
    }
#if defined(DSSPIN_ROWS_ON_TCM_STACK)
    drawRowsOnTcmStack(c, spans);
#else
    drawSteppedRows(c, spans);
#endif
}

bool everywhere() { return true; }

// Outlines that are flat or not convex are rare and small: the portable
// kernel's rows in runs draw them.
void drawRowsInRuns(const RotatedCall& c, RowSpans& rows)
{
    portableKernel.drawRowsInRuns(c, rows);
}

} // namespace

const RotatedKernel steppedKernel = {"stepped", everywhere, drawConvexRows, drawRowsInRuns};

} // namespace dsspin::detail
