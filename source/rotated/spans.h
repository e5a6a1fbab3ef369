// Where the triangle tests of drawRotatedBitMap hold along each row of the
// box, found exactly from the outline's edges instead of position by
// position.
//
// An edge function e = (x1 - x)(y2 - y) - (x2 - x)(y1 - y) is linear in the
// position: e = A + B x + C y. Where it stays inside 32 bits its sign flips
// at most once along a row, so {e >= 0} is a ray of columns found by one
// floor division, kept up to date from row to row by adding the quotient
// and remainder of C / |B|. A triangle holds on the intersection of its
// three rays (all e >= 0) or of their complements (all e < 0).
#pragma once

#include "rotated/call.h"

#include <cstdint>

namespace dsspin::detail {

// An edge function's coefficients: e = a + b x + c y.
struct Edge {
    int64_t a, b, c;
};

// The six edges of triangles 0-1-2 and 2-3-0, in the order of the tests.
// False when one of them needs more than 32 bits somewhere in the box,
// where the wrapping of the plain test would change signs and only the
// tests themselves give the right answer.
bool startEdges(const RotatedCall& c, Edge edges[6]);

// Twice the signed area of each triangle: positive for a clockwise one.
void twiceAreas(const RotatedCall& c, int64_t twiceArea[2]);

// Whether every turned corner lies on the inner side (or the line) of every
// outer edge.
bool isConvex(const RotatedCall& c);

// A convex outline with both triangles clockwise: a position is on the
// picture exactly where all four outer edges are >= 0, so each row of the
// box has one span. Fills spans[0 .. bottom - top]. Each edge is walked
// down the rows with its quotient and remainder, or on 64-bit machines,
// where a 64-bit add is one instruction, with its quotient held in 32.32
// fixed point, one add a row.
void convexSpans(const RotatedCall& c, const Edge* edges, Span* spans);

#if UINTPTR_MAX > 0xFFFFFFFFu
#define DSSPIN_FIXED_POINT_SPANS 1
// The same spans by the remainder walk, which 64-bit machines keep only for
// edges too long for the fixed point: for the tests, to check both walks.
void convexSpansByRemainders(const RotatedCall& c, const Edge* edges, Span* spans);
#endif

// One edge walked down the box at its first column.
struct EdgeWalk {
    int slope; // B
    int divisor; // |B|, or 1 when B is 0 (then `whole` is e itself)
    int whole; // e at the row's first column = whole * divisor + rest,
    u32 restLess; // 0 <= rest < divisor, kept as rest - divisor modulo 2^32
    int stepWhole; // the same split of C, added for each row
    u32 stepRest;
};

// Any outline: the rows of the box from the top, each as up to four
// picture spans, sorted, apart from each other.
class RowSpans {
public:
    RowSpans(const RotatedCall& c, const Edge* edges, const int64_t* twiceArea);
    // The next row's spans; returns how many.
    int next(Span spans[4]);

private:
    EdgeWalk walks[6];
    int64_t twiceArea[2];
    int width, rowsLeft;
};

} // namespace dsspin::detail
