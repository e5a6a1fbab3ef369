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
// the stepped value lies further
// than 2^-13 from a whole number both truncate alike: trunc is the floor,
// plus one below zero. The few positions nearer than that, and those whose
// element lies past the picture, take the float formula itself.
#include "rotated/kernel.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kFraction = 22;                      // fraction bits of a stepped value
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

struct Stepper {
    const u16* bitmap;
    u32 width, start; // element of turned-back (0, 0); only its low 16 bits count
    u32 limit;        // elements below this are picture and need no wrapping
    int32_t stepX, stepY; // per column: cosine and -sine, in units of 2^-22
    uint64_t inverseX, inverseY; // floor(2^32 / |step|), for where a value changes sign
    int64_t cosine, sine; // in units of 2^-40
    const RotatedCall* call;
};

// Where a run is: the raised stepped values of its next pixel.
struct Walk {
    int32_t x, y;
};

// `whole`: the call's values are whole numbers exactly (a turn by a whole
// number of quarter turns, in practice angle 0), which the float formula
// keeps exactly too: nothing is undecided, and truncating is taking them.
template <bool whole>
inline bool undecided(int32_t raised)
{
    if (whole)
        return false;
    return ((u32)raised << (32 - kFraction)) < kNearLimit;
}

template <bool whole>
inline int32_t truncated(int32_t raised)
{
    if (whole)
        return raised >> kFraction;
    return (raised >> kFraction) + (int32_t)((u32)raised >> 31);
}

template <bool whole>
inline u32 elementAt(const Stepper& s, int32_t x, int32_t y)
{
    return (u32)truncated<whole>(y) * s.width + (u32)truncated<whole>(x) + s.start;
}

// Any pixel, `column` and `row` in box coordinates: the float formula where
// the stepped values cannot decide, the background past the picture.
template <bool whole>
u32 exactPixel(const Stepper& s, Walk at, int column, int row, const u16* source)
{
    const RotatedCall& c = *s.call;
    u32 element;
    if (undecided<whole>(at.x) || undecided<whole>(at.y)) {
        const float dx = (float)(column - c.cx), dy = (float)(row - c.cy);
        const int sourcex = (int)(dx * c.cosine + dy * c.sine) + c.cx;
        const int sourcey = (int)(dy * c.cosine - dx * c.sine) + c.cy;
        element = c.bitmapX + (u32)sourcex + c.width * (c.bitmapY + (u32)sourcey);
    } else {
        element = elementAt<whole>(s, at.x, at.y);
    }
    const u16 index = (u16)element;
    return index < c.pictureLength ? c.bitmap[index] | 0x8000u : *source;
}

// Where a run's pieces end (counted from the run's start, the last at its
// end) and what the element number needs there: the truncated values move
// as their floors within a piece, not where a value changes sign.
struct Piece {
    int end;
    u32 correction;
};

// Puts picture pixels of a run from pixel `from` on, until its end or a
// pixel the quick way cannot put; returns the pixel it stopped at. Within
// a piece the element number follows the carries out of the fractions
// (kept in the top bits), one step of 1 across a column, one of the width
// across a row; `down`: the row value falls, by less than one, at each
// column. Two pixels to a 32-bit store, a lone one at either end of a piece
// on its own. Kept apart so that its few values all stay in registers.
template <bool checked, bool down, bool whole>
__attribute__((noinline)) int putPixels(const Stepper& s, Walk run, int from, u16* dest,
                                        const Piece* pieces)
{
    const u16* const bitmap = s.bitmap;
    const u32 width = s.width, limit = s.limit;
    const u32 wholeX = (u32)(s.stepX >> kFraction); // 0, or all ones falling, or 1
    const u32 stepX = (u32)s.stepX << (32 - kFraction), stepY = (u32)s.stepY << (32 - kFraction);
    const int32_t x = run.x + from * s.stepX, y = run.y + from * s.stepY;
    u32 element = elementAt<whole>(s, x, y);
    u32 fractionX = (u32)x << (32 - kFraction), fractionY = (u32)y << (32 - kFraction);
    // The next pixel's picture value into `pixel`, stepping on; false where
    // the quick way cannot put it.
    auto take = [&](u32* pixel) {
        // Keeps the compiler from stepping copies of the fractions too.
        asm("" : "+r"(fractionX), "+r"(fractionY));
        if ((!whole && (fractionX < kNearLimit || fractionY < kNearLimit)) ||
            (checked && element >= limit))
            return false;
        *pixel = bitmap[element];
        // In this order the compiler takes each carry straight from the
        // addition that makes it.
        const u32 nextX = fractionX + stepX;
        element += wholeX + (nextX < fractionX);
        fractionX = nextX;
        const u32 nextY = fractionY + stepY;
        if (down)
            element -= nextY < fractionY ? 0 : width;
        else
            element += nextY < fractionY ? width : 0;
        fractionY = nextY;
        return true;
    };
    while (pieces->end <= from)
        pieces++;
    u16* const start = dest - from;
    u32 pixel, next;
    for (;; pieces++) {
        u16* const end = start + pieces->end;
        if (((uintptr_t)dest & 2) && dest != end) {
            if (!take(&pixel))
                return (int)(dest - start);
            *dest++ = (u16)(pixel | 0x8000);
        }
        for (; end - dest >= 2; dest += 2) {
            if (!take(&pixel))
                return (int)(dest - start);
            if (!take(&next)) {
                *dest = (u16)(pixel | 0x8000);
                return (int)(dest + 1 - start);
            }
            *(Word*)dest = (pixel | next << 16) | 0x80008000u;
        }
        if (dest != end) {
            if (!take(&pixel))
                return (int)(dest - start);
            *dest++ = (u16)(pixel | 0x8000);
        }
        if (pieces[1].end == 0) // the run's last piece
            return (int)(dest - start);
        element += pieces->correction;
    }
}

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
    const u32 kept = v >= 0 ? quotient((u32)v, d, inverse) + 1
                            : quotient((u32)-v + d - 1, d, inverse);
    return kept < (u32)count ? (int)kept : count;
}

// The picture run of one row, in pieces where neither value changes sign.
template <bool checked, bool whole>
void drawRun(const Stepper& s, Walk walk, int column, int row, int count, u16* dest,
             const u16* source)
{
    // Whole values truncate as their floors, whatever their sign.
    Piece pieces[4];
    int n = 0;
    if (!whole) {
        // Past the change the floor has moved one more than the truncated value.
        const Piece x = {signKept(walk.x, s.stepX, s.inverseX, count), s.stepX > 0 ? ~0u : 1u};
        const Piece y = {signKept(walk.y, s.stepY, s.inverseY, count),
                         s.stepY > 0 ? 0 - s.width : s.width};
        const Piece& sooner = x.end <= y.end ? x : y;
        const Piece& later = x.end <= y.end ? y : x;
        for (const Piece& change : {sooner, later})
            if (change.end < count)
                pieces[n++] = change;
    }
    pieces[n++] = {count, 0};
    pieces[n] = {0, 0}; // after the last
    // The rows whose value steps by exactly one, a sine of exactly -1,
    // take every pixel the exact way.
    const bool quick = s.stepY < (1 << kFraction);
    int i = 0;
    while (i < count) {
        if (quick) {
            i = s.stepY < 0 ? putPixels<checked, true, whole>(s, walk, i, dest + i, pieces)
                            : putPixels<checked, false, whole>(s, walk, i, dest + i, pieces);
            if (i == count)
                break;
        }
        // The pixel the quick way stopped at.
        const Walk here = {walk.x + i * s.stepX, walk.y + i * s.stepY};
        const u32 element = elementAt<whole>(s, here.x, here.y);
        if (!undecided<whole>(here.x) && !undecided<whole>(here.y) && element < s.limit)
            dest[i] = s.bitmap[element] | 0x8000;
        else
            dest[i] = (u16)exactPixel<whole>(s, here, column + i, row, source + i);
        i++;
    }
}

// Whether every element a run can name is plain picture: the truncated
// values move one way along a row, so their ends bound them (widened by
// the margin, as the ends themselves may be undecided). Within the reach
// the truncated values and their products with the width fit 32 bits.
bool runInPicture(const Stepper& s, Walk walk, int count)
{
    const int32_t lastX = walk.x + (count - 1) * s.stepX, lastY = walk.y + (count - 1) * s.stepY;
    // The exact value lies within the margin of the stepped one, which is
    // the raised value less the margin.
    // trunc is monotone: the truncated bound of each end bounds the run.
    auto low = [](int32_t a, int32_t b) {
        const int32_t bottom = (a < b ? a : b) - 2 * kMargin;
        return (bottom >> kFraction) + (bottom < 0 && (bottom & ((1 << kFraction) - 1)) != 0);
    };
    auto high = [](int32_t a, int32_t b) {
        const int32_t top = a > b ? a : b;
        return (top >> kFraction) + (top < 0);
    };
    const int32_t width = (int32_t)s.width;
    const int64_t least = (int64_t)(low(walk.y, lastY) * width + low(walk.x, lastX)) + s.start;
    const int64_t most = (int64_t)(high(walk.y, lastY) * width + high(walk.x, lastX)) + s.start;
    return least >= 0 && most < s.limit;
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

// Puts back `count` background pixels with 16- and 32-bit accesses only
// (video memory ignores 8-bit stores), whole words in blocks of eight.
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
    for (; count >= 16; count -= 16, dest += 16, source += 16)
        *(Block<8>*)dest = *(const Block<8>*)source;
    // The rest in blocks too: video memory takes the words of a block after
    // the first faster than words on their own.
    if (count >= 8) {
        *(Block<4>*)dest = *(const Block<4>*)source;
        count -= 8, dest += 8, source += 8;
    }
    if (count >= 4) {
        *(Block<2>*)dest = *(const Block<2>*)source;
        count -= 4, dest += 4, source += 4;
    }
    if (count >= 2) {
        *(Word*)dest = *(const Word*)source;
        count -= 2, dest += 2, source += 2;
    }
    if (count > 0)
        *dest = *source;
}

// One span a row: background, picture, background. Picture pixels in
// column 0 or row 0 are left alone, as the screen test asks.
void drawConvexRows(const RotatedCall& c, const Span* spans)
{
    if (!steppedValuesReach(c)) {
        portableKernel.drawConvexRows(c, spans);
        return;
    }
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
    s.call = &c;

    const bool whole = (c.sine == 0 && (c.cosine == 1 || c.cosine == -1)) ||
                       (c.cosine == 0 && (c.sine == 1 || c.sine == -1));
    const int32_t raise = whole ? 0 : kMargin;
    // Each row's values at the box's left column, exactly in units of
    // 2^-40; a run starts that many columns' steps on from them.
    const int64_t left = c.left - c.cx, top = c.top - c.cy;
    int64_t rowX = left * s.cosine + top * s.sine, rowY = top * s.cosine - left * s.sine;
    const int width = c.right - c.left + 1;
    for (int r = 0; r <= c.bottom - c.top; r++, rowX += s.sine, rowY += s.cosine) {
        const int row = c.top + r, start = (c.bufferY + row) * 256 + c.bufferX + c.left;
        u16* dest = c.dest + start;
        const u16* source = c.source + start;
        const Span span = spans[r];
        if (span.first > span.last) {
            copyBackground(dest, source, width);
            continue;
        }
        copyBackground(dest, source, span.first);
        copyBackground(dest + span.last + 1, source + span.last + 1, width - 1 - span.last);
        if (c.bufferY + row == 0)
            continue;
        const int first = span.first + (c.bufferX + c.left + span.first == 0);
        const int count = span.last + 1 - first;
        if (count <= 0)
            continue;
        const Walk walk = {(int32_t)(rowX >> (40 - kFraction)) + first * s.stepX + raise,
                           (int32_t)(rowY >> (40 - kFraction)) + first * s.stepY + raise};
        const int column = c.left + first;
        const bool inPicture = runInPicture(s, walk, count);
        if (whole && inPicture)
            drawRun<false, true>(s, walk, column, row, count, dest + first, source + first);
        else if (whole)
            drawRun<true, true>(s, walk, column, row, count, dest + first, source + first);
        else if (inPicture)
            drawRun<false, false>(s, walk, column, row, count, dest + first, source + first);
        else
            drawRun<true, false>(s, walk, column, row, count, dest + first, source + first);
    }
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
