// The rotated renderer's span geometry on its own: for any four corners,
// the spans each row is given hold exactly the positions where one of the
// two triangle tests holds, the one path for any outline and both one-span
// paths for convex ones alike.
#include "draw_rows.h"
#include "prep.h"
#include "rotated/spans.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace dsspin::detail;

namespace {

bool tested(const RotatedCall& c, int x, int y)
{
    const int* xN = c.xN;
    const int* yN = c.yN;
    return pointInTriangle(xN[0], xN[1], xN[2], yN[0], yN[1], yN[2], x, y) ||
           pointInTriangle(xN[2], xN[3], xN[0], yN[2], yN[3], yN[0], x, y);
}

std::string describe(const Corners& k)
{
    std::string text = "corners";
    for (int i = 0; i < 4; ++i)
        text += " (" + std::to_string(k.xN[i]) + ", " + std::to_string(k.yN[i]) + ")";
    return text;
}

// Each row's spans against the tests, position by position; `spansOf`
// gives row r's spans and how many.
template <typename SpansOf>
::testing::AssertionResult sameAsTheTests(const RotatedCall& c, const Corners& k, SpansOf spansOf)
{
    const int width = c.right - c.left + 1;
    for (int r = 0; r <= c.bottom - c.top; ++r) {
        Span spans[4];
        const int count = spansOf(r, spans);
        std::vector<bool> inSpan(width);
        for (int s = 0; s < count; ++s) {
            if (spans[s].first < 0 || spans[s].last >= width || spans[s].first > spans[s].last)
                return ::testing::AssertionFailure()
                       << describe(k) << ": row " << r << " has a span outside the box";
            if (s > 0 && spans[s].first <= spans[s - 1].last + 1)
                return ::testing::AssertionFailure()
                       << describe(k) << ": row " << r << " has spans out of order or touching";
            for (int u = spans[s].first; u <= spans[s].last; ++u)
                inSpan[u] = true;
        }
        for (int u = 0; u < width; ++u)
            if (inSpan[u] != tested(c, c.left + u, c.top + r))
                return ::testing::AssertionFailure()
                       << describe(k) << ": box position (" << c.left + u << ", " << c.top + r
                       << ") is "
                       << (inSpan[u] ? "in a span but fails the tests"
                                     : "in no span but passes the tests");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult spansFollowTheTests(const Corners& k)
{
    const RotatedCall c = boxedCall(k);
    Edge edges[6];
    if (!startEdges(c, edges))
        return ::testing::AssertionFailure() << describe(k) << ": edges said to leave 32 bits";
    int64_t twiceArea[2];
    twiceAreas(c, twiceArea);
    RowSpans rows(c, edges, twiceArea);
    ::testing::AssertionResult any =
        sameAsTheTests(c, k, [&](int, Span* spans) { return rows.next(spans); });
    if (!any || !(twiceArea[0] > 0 && twiceArea[1] > 0 && isConvex(c)))
        return any;
#ifdef DSSPIN_FIXED_POINT_SPANS
    for (auto spansOfConvex : {convexSpansByRemainders, convexSpans}) {
#else
    for (auto spansOfConvex : {convexSpans}) {
#endif
        std::vector<Span> convex(c.bottom - c.top + 1);
        spansOfConvex(c, edges, convex.data());
        ::testing::AssertionResult one = sameAsTheTests(c, k, [&](int r, Span* spans) {
            spans[0] = convex[r];
            return convex[r].first <= convex[r].last ? 1 : 0;
        });
        if (!one)
            return one << (spansOfConvex == convexSpans ? " (convexSpans)"
                                                        : " (convexSpansByRemainders)");
    }
    return ::testing::AssertionSuccess();
}

class SpansAgainstTheTests : public ::testing::TestWithParam<CaseRow<Corners>> {};

TEST_P(SpansAgainstTheTests, Row) { runRow(GetParam(), spansFollowTheTests); }

INSTANTIATE_TEST_SUITE_P(, SpansAgainstTheTests, ::testing::ValuesIn(cornerRows()),
                         CASE_ROW_NAMES);

// Edge functions that leave 32 bits in the box are refused: there the plain
// tests wrap, which no span can follow.
TEST(Spans, EdgesBeyond32BitsAreRefused)
{
    Corners wide{{0, 65535, 65535, 0}, {0, 0, 40000, 40000}};
    Edge edges[6];
    EXPECT_FALSE(startEdges(boxedCall(wide), edges));
    Corners demo{{0, 86, 86, 0}, {0, 0, 77, 77}};
    EXPECT_TRUE(startEdges(boxedCall(demo), edges));
}

// The edges, the areas and the convexity test by their 64-bit formulas, for
// corners at every scale: near the origin they are worked in 32 bits, which
// must give the same. Corners are drawn around a point that may lie far off,
// so that the box's sides can be large where the outline is small.
TEST(Spans, EdgesAreasAndConvexityAtEveryScale)
{
    const int kCorners[6][2] = {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}, {0, 2}};
    Random random(93, 0);
    for (int n = 0; n < 20000; n++) {
        const int reaches[] = {40, 1 << 13, (1 << 14) - 2, 1 << 14, 1 << 15, 1 << 20};
        const int reach = reaches[n % 6], centre = n % 5 == 0 ? random.between(-reach, reach) : 0;
        Corners k;
        for (int i = 0; i < 4; ++i) {
            k.xN[i] = centre + random.between(-reach, reach);
            k.yN[i] = random.between(-reach, reach);
        }
        const RotatedCall c = boxedCall(k);
        Edge edges[6];
        bool fits = true;
        for (int e = 0; e < 6; e++) {
            const int64_t x1 = k.xN[kCorners[e][0]], y1 = k.yN[kCorners[e][0]];
            const int64_t x2 = k.xN[kCorners[e][1]], y2 = k.yN[kCorners[e][1]];
            const Edge want{x1 * y2 - x2 * y1, y1 - y2, x2 - x1};
            for (const int64_t x : {c.left, c.right})
                for (const int64_t y : {c.top, c.bottom}) {
                    const int64_t v = want.a + want.b * x + want.c * y;
                    fits = fits && v <= INT32_MAX && v >= -INT32_MAX;
                }
            if (fits && startEdges(c, edges)) {
                ASSERT_EQ(edges[e].a, want.a) << n;
                ASSERT_EQ(edges[e].b, want.b) << n;
                ASSERT_EQ(edges[e].c, want.c) << n;
            }
        }
        ASSERT_EQ(startEdges(c, edges), fits) << n;
        int64_t twiceArea[2];
        twiceAreas(c, twiceArea);
        bool convex = true;
        for (int t = 0; t < 2; t++) {
            int64_t want = 0;
            for (int e = 3 * t; e < 3 * t + 3; e++) {
                const int64_t x1 = k.xN[kCorners[e][0]], y1 = k.yN[kCorners[e][0]];
                const int64_t x2 = k.xN[kCorners[e][1]], y2 = k.yN[kCorners[e][1]];
                want += x1 * y2 - x2 * y1;
            }
            ASSERT_EQ(twiceArea[t], want) << n;
        }
        for (int e = 0; e < 4; e++)
            for (int v = 0; v < 4; v++) {
                const int64_t x1 = k.xN[e] - (int64_t)k.xN[v], y1 = k.yN[e] - (int64_t)k.yN[v];
                const int64_t x2 = k.xN[(e + 1) % 4] - (int64_t)k.xN[v];
                const int64_t y2 = k.yN[(e + 1) % 4] - (int64_t)k.yN[v];
                convex = convex && x1 * y2 - x2 * y1 >= 0;
            }
        ASSERT_EQ(isConvex(c), convex) << n;
    }
}

} // namespace
