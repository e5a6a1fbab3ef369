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
struct __attribute__((may_alias)) Block {
    u32 words[8];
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
    int64_t cosine, sine; // in units of 2^-40
    const RotatedCall* call;
};

// Where a run is: the raised stepped values of its next pixel.
struct Walk {
    int32_t x, y;
};

inline bool undecided(int32_t raised)
{
    return ((u32)raised << (32 - kFraction)) < kNearLimit;
}

inline int32_t truncated(int32_t raised)
{
    return (raised >> kFraction) + (int32_t)((u32)raised >> 31);
}

inline u32 elementAt(const Stepper& s, int32_t x, int32_t y)
{
    return (u32)truncated(y) * s.width + (u32)truncated(x) + s.start;
}

// Any pixel, `column` and `row` in box coordinates: the float formula where
// the stepped values cannot decide, the background past the picture.
u32 exactPixel(const Stepper& s, Walk at, int column, int row, const u16* source)
{
    const RotatedCall& c = *s.call;
    u32 element;
    if (undecided(at.x) || undecided(at.y)) {
        const float dx = (float)(column - c.cx), dy = (float)(row - c.cy);
        const int sourcex = (int)(dx * c.cosine + dy * c.sine) + c.cx;
        const int sourcey = (int)(dy * c.cosine - dx * c.sine) + c.cy;
        element = c.bitmapX + (u32)sourcex + c.width * (c.bitmapY + (u32)sourcey);
    } else {
        element = elementAt(s, at.x, at.y);
    }
    const u16 index = (u16)element;
    return index < c.pictureLength ? c.bitmap[index] | 0x8000u : *source;
}

// Puts pairs of picture pixels, one 32-bit store each, until `pairs` are
// done or a pair has a pixel the quick way cannot put; returns the pairs
// put. Kept apart so that its few values all stay in registers. Two pairs
// at a time, their stores one after the other, which video memory takes
// faster than stores apart.
template <bool checked>
__attribute__((noinline)) int putPairs(const Stepper& s, Walk* walk, Word* dest, int pairs)
{
    const u16* const bitmap = s.bitmap;
    const u32 width = s.width, start = s.start, limit = s.limit;
    const int32_t stepX = s.stepX, stepY = s.stepY;
    int32_t x = walk->x, y = walk->y;
    // In a register, so that each test is one compare with a shifted operand.
    u32 nearLimit = kNearLimit;
    asm("" : "+r"(nearLimit));
    // The next pixel's picture value into `pixel`, stepping on; false, and
    // no step, where the quick way cannot put it.
    auto take = [&](u32* pixel) {
        // Keeps the compiler from stepping shifted copies of x and y as
        // well, which costs more registers than the loop has.
        asm("" : "+r"(x), "+r"(y));
        if (nearLimit > (u32)x << (32 - kFraction) || nearLimit > (u32)y << (32 - kFraction))
            return false;
        const u32 element = (u32)truncated(y) * width + (u32)truncated(x) + start;
        if (checked && element >= limit)
            return false;
        *pixel = bitmap[element];
        x += stepX;
        y += stepY;
        return true;
    };
    auto back = [&](int steps) {
        x -= steps * stepX;
        y -= steps * stepY;
    };
    Word* const first = dest;
    Word* const end = dest + pairs;
    u32 a, b;
    for (; end - dest >= 2; dest += 2) {
        if (!take(&a))
            break;
        if (!take(&b)) {
            back(1);
            break;
        }
        const u32 low = a | b << 16;
        if (!take(&a)) {
            back(2);
            break;
        }
        if (!take(&b)) {
            back(3);
            break;
        }
        dest[0] = low | 0x80008000u;
        dest[1] = (a | b << 16) | 0x80008000u;
    }
    if (dest != end && end - dest < 2 && take(&a)) {
        if (take(&b))
            *dest++ = (a | b << 16) | 0x80008000u;
        else
            back(1);
    }
    walk->x = x;
    walk->y = y;
    return (int)(dest - first);
}

// The picture run of one row.
template <bool checked>
void drawRun(const Stepper& s, Walk walk, int column, int row, int count, u16* dest,
             const u16* source)
{
    auto putOne = [&](int i) {
        u32 element = elementAt(s, walk.x, walk.y);
        if (!undecided(walk.x) && !undecided(walk.y) && element < s.limit)
            dest[i] = s.bitmap[element] | 0x8000;
        else
            dest[i] = (u16)exactPixel(s, walk, column + i, row, source + i);
        walk.x += s.stepX;
        walk.y += s.stepY;
    };
    int i = 0;
    if (((uintptr_t)dest & 2) && count > 0)
        putOne(i++);
    while (i + 2 <= count) {
        i += 2 * putPairs<checked>(s, &walk, (Word*)(dest + i), (count - i) / 2);
        if (i + 2 > count)
            break;
        putOne(i++); // the pair the quick way stopped at
        putOne(i++);
    }
    if (i < count)
        putOne(i);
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
    auto low = [](int32_t a, int32_t b) { return ((a < b ? a : b) - 2 * kMargin) >> kFraction; };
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
        *(Block*)dest = *(const Block*)source;
    for (; count >= 2; count -= 2, dest += 2, source += 2)
        *(Word*)dest = *(const Word*)source;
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
    s.call = &c;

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
        const Walk walk = {(int32_t)(rowX >> (40 - kFraction)) + first * s.stepX + kMargin,
                           (int32_t)(rowY >> (40 - kFraction)) + first * s.stepY + kMargin};
        if (runInPicture(s, walk, count))
            drawRun<false>(s, walk, c.left + first, row, count, dest + first, source + first);
        else
            drawRun<true>(s, walk, c.left + first, row, count, dest + first, source + first);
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
