// The turn of one call of drawRotatedBitMap: its sine and cosine and its
// turned corners, each the value the float formula gives, worked on the
// integers where that is provably the same value. On the DS every float or
// double operation is a library call: the library's sine and cosine in
// double take about a line and a half of a pass, the corners' forty float
// operations a good part of another.
#pragma once

#include "rotated/call.h"

#include <cstring>

namespace dsspin::detail {

// std::isfinite on the bits: on the DS that is two library calls.
inline bool isFinite(float v)
{
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7F800000) != 0x7F800000;
}

// (float)std::cos((double)angle) and (float)std::sin((double)angle), for a
// finite angle: by quickTurn first where floats are library calls (soft
// float, the DS), by the library alone elsewhere.
void turnBy(float angle, float* cosine, float* sine);

// The float nearest to cos(angle) and to sin(angle), each where the integer
// evaluation decides it beyond doubt, written to *cosine and *sine; returns
// which (kQuickCosine, kQuickSine). Neither for |angle| below 2^-6 or from
// 2^20 on, nor a result below 2^-6 in size (nor both within 2^-30 of a
// quarter turn), nor one within 2^-50 of a midpoint between two floats:
// there the library's rounding decides.
constexpr int kQuickCosine = 1, kQuickSine = 2;
int quickTurn(float angle, float* cosine, float* sine);

// c.xN and c.yN from c.cosine, c.sine, c.cx, c.cy, c.width and `height`:
// corner (x, y) relative to the pivot goes to trunc(x cos - y sin) + cx,
// trunc(x sin + y cos) + cy, each product and sum rounded to float.
void turnCorners(RotatedCall& c, int height);

} // namespace dsspin::detail
