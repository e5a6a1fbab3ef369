#include "rotated/spans.h"

#include <algorithm>
#include <cstdlib>

namespace dsspin::detail {

namespace {

// Mostly the numbers fit 32 bits, where division is a good deal quicker.
void floorDivide(int64_t n, int d, int* whole, int* rest)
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

int64_t edgeAt(const Edge& e, int x, int y) { return e.a + e.b * x + e.c * y; }

// The edge from (x1, y1) to (x2, y2); false when its value at a corner of
// the box (and so somewhere inside, being linear) needs more than 32 bits.
bool startEdge(const RotatedCall& c, int x1, int y1, int x2, int y2, Edge* edge)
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
EdgeWalk walkFrom(const RotatedCall& c, const Edge& edge, int row)
{
    EdgeWalk walk;
    walk.slope = (int)edge.b;
    walk.divisor = edge.b == 0 ? 1 : (int)std::abs(edge.b);
    int rest, stepRest;
    floorDivide(edgeAt(edge, c.left, c.top + row), walk.divisor, &walk.whole, &rest);
    floorDivide(edge.c, walk.divisor, &walk.stepWhole, &stepRest);
    walk.restLess = (u32)rest - (u32)walk.divisor;
    walk.stepRest = (u32)stepRest;
    return walk;
}

// The remainder is held less the divisor, modulo 2^32: adding the step's
// remainder then carries out of 32 bits exactly where the remainder
// reaches the divisor, and that carry is the one added to the quotient (on
// the ARM9 an add that sets the carry, an add with it and a conditional
// add). Written to compile without a branch: whether the remainders carry
// changes from row to row with no pattern a predictor could learn.
inline void nextRow(EdgeWalk* walk)
{
    u32 sum;
    const bool carry = __builtin_add_overflow(walk->restLess, walk->stepRest, &sum);
    walk->whole += walk->stepWhole + carry;
    walk->restLess = carry ? sum - (u32)walk->divisor : sum;
}

// Narrows `span` to the columns of this row where the edge function is
// >= 0 (e0 + B u >= 0), or where it is < 0.
inline void keepNonNegative(const EdgeWalk& walk, Span* span)
{
    if (walk.slope > 0) // from column ceil(-e0 / B) = -whole on
        span->first = std::max(span->first, -walk.whole);
    else if (walk.slope < 0) // up to column floor(e0 / -B) = whole
        span->last = std::min(span->last, walk.whole);
    else if (walk.whole < 0)
        span->last = -1;
}

inline void keepNegative(const EdgeWalk& walk, Span* span)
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
inline void addTriangleSpans(const EdgeWalk* edges, int64_t twiceArea, int width, Span* spans,
                             int* count)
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
int joinSpans(Span* spans, int count)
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

// Narrows the spans of rows first..last to where one edge is >= 0: a short
// loop whose one test (the edge's slope) is the same every time round.
void keepNonNegativeRows(EdgeWalk walk, int first, int last, Span* spans)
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

#ifdef DSSPIN_FIXED_POINT_SPANS
// ceil(n / d) for d > 0.
int64_t ceilDivide(int64_t n, int64_t d) { return n / d + (n % d > 0); }

// The same with e / |B| held in 32.32 fixed point, rounded up, so that a
// row costs one 64-bit add. Written from row `first` on as n steps, the
// held value lies at most (n + 1) 2^-32 above the exact quotient, whose
// fraction is a multiple of 1 / |B| below 1: the whole part is exact while
// |B| (n + 1) <= 2^32. Beyond that (edges far longer than any screen, or
// steps too large to scale) the remainders are stepped instead.
void keepNonNegativeRowsFixed(const RotatedCall& c, const Edge& edge, int first, int last,
                              Span* spans)
{
    const int64_t one = (int64_t)1 << 32;
    const int64_t divisor = edge.b == 0 ? 1 : std::abs(edge.b);
    if ((uint64_t)divisor * (uint64_t)(last - first + 2) > (uint64_t)one ||
        std::abs(edge.c) >= one / 2) {
        keepNonNegativeRows(walkFrom(c, edge, first), first, last, spans);
        return;
    }
    // e is inside 32 bits in the box and C below 2^31, so both times 2^32
    // fit 64 bits; the adds wrap unsigned, as past the last row they may not.
    uint64_t value = (uint64_t)ceilDivide(edgeAt(edge, c.left, c.top + first) * one, divisor);
    const uint64_t step = (uint64_t)ceilDivide(edge.c * one, divisor);
    auto whole = [&] { return (int)((int64_t)value >> 32); };
    if (edge.b > 0) {
        for (int r = first; r <= last; r++, value += step)
            spans[r].first = std::max(spans[r].first, -whole());
    } else if (edge.b < 0) {
        for (int r = first; r <= last; r++, value += step)
            spans[r].last = std::min(spans[r].last, whole());
    } else {
        for (int r = first; r <= last; r++, value += step)
            if (whole() < 0)
                spans[r].last = -1;
    }
}
#endif

// The corners of each edge of the tests, in their order.
const int kEdgeCorners[6][2] = {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}, {0, 2}};

} // namespace

namespace {

// Whether every corner and the box's every side lie within 2^14 of the
// origin. Then every edge function in the box stays inside 32 bits (its
// constant below 2^29, each of its two terms too), and so do the areas and
// the convexity test's cross products: the ARM9 works them in single
// multiplies, where 64 bits take three and a register pair each.
bool nearTheOrigin(const RotatedCall& c)
{
    constexpr u32 limit = 1 << 14;
    auto near = [](int v) { return (u32)v + limit < 2 * limit; };
    bool all = near(c.left) && near(c.right) && near(c.top) && near(c.bottom);
    for (int k = 0; k < 4; k++)
        all = all && near(c.xN[k]) && near(c.yN[k]);
    return all;
}

template <typename Number>
void twiceAreasIn(const RotatedCall& c, int64_t twiceArea[2])
{
    for (int t = 0; t < 2; t++) {
        Number sum = 0;
        for (int k = 3 * t; k < 3 * t + 3; k++) {
            int from = kEdgeCorners[k][0], to = kEdgeCorners[k][1];
            sum += (Number)c.xN[from] * c.yN[to] - (Number)c.xN[to] * c.yN[from];
        }
        twiceArea[t] = sum;
    }
}

template <typename Number>
bool isConvexIn(const RotatedCall& c)
{
    for (int k = 0; k < 4; k++) {
        Number x1 = c.xN[k], y1 = c.yN[k];
        Number x2 = c.xN[(k + 1) % 4], y2 = c.yN[(k + 1) % 4];
        for (int v = 0; v < 4; v++) {
            Number px = c.xN[v], py = c.yN[v];
            if ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py) < 0)
                return false;
        }
    }
    return true;
}

} // namespace

bool startEdges(const RotatedCall& c, Edge edges[6])
{
    const bool near = nearTheOrigin(c);
    for (int k = 0; k < 6; k++) {
        int from = kEdgeCorners[k][0], to = kEdgeCorners[k][1];
        int x1 = c.xN[from], y1 = c.yN[from], x2 = c.xN[to], y2 = c.yN[to];
        if (near)
            edges[k] = {x1 * y2 - x2 * y1, y1 - y2, x2 - x1};
        else if (!startEdge(c, x1, y1, x2, y2, &edges[k]))
            return false;
    }
    return true;
}

void twiceAreas(const RotatedCall& c, int64_t twiceArea[2])
{
    if (nearTheOrigin(c))
        twiceAreasIn<int>(c, twiceArea);
    else
        twiceAreasIn<int64_t>(c, twiceArea);
}

// Then, with both triangles clockwise, a position is in one of them exactly
// when all four outer edges are >= 0 there: each triangle lies inside those
// four half-planes, and the diagonal's sign picks the triangle.
bool isConvex(const RotatedCall& c)
{
    return nearTheOrigin(c) ? isConvexIn<int>(c) : isConvexIn<int64_t>(c);
}

// Within the rows of the outline the bounds of a row come from the edges
// that reach it (one or two on each side), since the others hold wherever
// those do; the rows above and below have none.
namespace {

template <bool fixedPoint>
void convexSpansWith(const RotatedCall& c, const Edge* edges, Span* spans)
{
    const int width = c.right - c.left + 1;
    const int rows = c.bottom - c.top + 1;
    const int highest = std::min({c.yN[0], c.yN[1], c.yN[2], c.yN[3]}) - c.top;
    const int lowest = std::max({c.yN[0], c.yN[1], c.yN[2], c.yN[3]}) - c.top;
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
        if (first <= last) {
#ifdef DSSPIN_FIXED_POINT_SPANS
            if constexpr (fixedPoint) {
                keepNonNegativeRowsFixed(c, edges[outline[k]], first, last, spans);
                continue;
            }
#endif
            keepNonNegativeRows(walkFrom(c, edges[outline[k]], first), first, last, spans);
        }
    }
}

} // namespace

void convexSpans(const RotatedCall& c, const Edge* edges, Span* spans)
{
#ifdef DSSPIN_FIXED_POINT_SPANS
    convexSpansWith<true>(c, edges, spans);
#else
    convexSpansWith<false>(c, edges, spans);
#endif
}

#ifdef DSSPIN_FIXED_POINT_SPANS
void convexSpansByRemainders(const RotatedCall& c, const Edge* edges, Span* spans)
{
    convexSpansWith<false>(c, edges, spans);
}
#endif

RowSpans::RowSpans(const RotatedCall& c, const Edge* edges, const int64_t* twiceArea)
    : twiceArea{twiceArea[0], twiceArea[1]}, width(c.right - c.left + 1),
      rowsLeft(c.bottom - c.top + 1)
{
    for (int k = 0; k < 6; k++)
        walks[k] = walkFrom(c, edges[k], 0);
}

int RowSpans::next(Span spans[4])
{
    int count = 0;
    addTriangleSpans(walks, twiceArea[0], width, spans, &count);
    addTriangleSpans(walks + 3, twiceArea[1], width, spans, &count);
    if (count > 1)
        count = joinSpans(spans, count);
    if (--rowsLeft > 0) // past the last row the values may leave 32 bits
        for (int k = 0; k < 6; k++)
            nextRow(&walks[k]);
    return count;
}

} // namespace dsspin::detail
