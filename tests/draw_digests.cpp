/*
 * Turns numbered drawing cases into pairs of 32-bit hashes, one of the arguments and one of the
 * outcome, so that runs can be compared without keeping frame buffers. Differing argument hashes
 * mean the cases themselves were made differently; equal ones with differing results point at the
 * drawing. The tables are built on first use from the shared row lists, and a case is named by its
 * table number and index. prepareDigestBuffers must fill the source and picture before digestCase
 * draws; the destination is refilled for each drawing case.
 */
#include "draw_digests.h"

#include "draw_rows.h"
#include "prep.h"
#include "rotated/choice.h"
#include "rotated/fixed_sums.h"
#include "rotated/spans.h"
#include "support/scripted_rand.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace dsspin::detail;

namespace {

// FNV-1a over 32-bit words.
class Digest {
public:
    // Each word is mixed into all that came before, so order counts. An int fits several overloads
    // equally well and would not compile, hence the (u32) casts at the calls.
    void add(u32 word) { value = (value ^ word) * 16777619u; }
    void add(float f)
    {
        // Hashes the bit pattern, so a difference in the last bit shows, and 0.0 and -0.0 count as
        // different.
        u32 bits;
        std::memcpy(&bits, &f, sizeof bits);
        add(bits);
    }
    void add(int64_t v)
    {
        // Low word first, by shifting, so the result does not depend on the machine's byte order.
        add((u32)(uint64_t)v);
        add((u32)((uint64_t)v >> 32));
    }
    void add(const u16* pixels, int count)
    {
        // Two pixels make one word, the first in the low half. The count should be even: of 5
        // pixels only 4 would be hashed.
        for (int k = 0; k + 1 < count; k += 2)
            add((u32)pixels[k] | (u32)pixels[k + 1] << 16);
    }
    u32 value = 2166136261u;
};

enum class Kind { rotated, blanks, line, ball, dist, spans, fixedSums };

// `row` is an index into the row list that `kind` selects. `kernel` is set for rotated tables only
// and is not copied, so it must point at a string that lives as long as the table.
struct Table {
    std::string name;
    Kind kind;
    int row;
    const char* kernel;
    int cases, sample;
};

// The DS build's kernels of the rotated renderer, both run on the ARM9.
const char* const kDsKernels[] = {"stepped", "portable"};

// The samples of the rows too long to run whole in the emulator; every
// other row runs whole.
struct Sample {
    // The kind is part of the key because row names repeat: insideTheScreen is listed for both
    // rotated and blanks.
    Kind kind;
    const char* row;
    int cases;
};
const Sample kSamples[] = {
    {Kind::rotated, "tinyPictures", 1150},
    {Kind::rotated, "insideTheScreen", 200},
    {Kind::rotated, "onAndAroundTheScreen", 300},
    {Kind::blanks, "insideTheScreen", 100},
    {Kind::blanks, "placesAndWidePictures", 150},
    {Kind::line, "endPointsOnTheScreen", 500},
    {Kind::line, "endPointsAroundTheScreen", 500},
    {Kind::ball, "centresNearTheScreen", 300},
    {Kind::ball, "centresFarAround", 150},
    {Kind::dist, "pointsWithinThirtyThousand", 20000},
    {Kind::spans, "turnedPictures", 1000},
    {Kind::spans, "anyCorners", 1000},
};

int sampleOf(Kind kind, const char* row, int cases)
{
    // Capped at the row's own count: a row of 60 cases listed with 100 gives 60.
    for (const Sample& s : kSamples)
        if (s.kind == kind && std::strcmp(s.row, row) == 0)
            return s.cases < cases ? s.cases : cases;
    return cases;
}

template <typename Row>
void addRows(std::vector<Table>& tables, const char* prefix, Kind kind, std::span<const Row> rows,
             const char* kernel = nullptr)
{
    for (size_t r = 0; r < rows.size(); ++r)
        tables.push_back({std::string(prefix) + rows[r].name, kind, (int)r, kernel, rows[r].count,
                          sampleOf(kind, rows[r].name, rows[r].count)});
}

// Made once and never destroyed: the DS build has no exit to run
// destructors at.
const std::vector<float>& multiplicands()
{
    static const std::vector<float>& values = *new std::vector<float>(fixedSumMultiplicands());
    return values;
}

const std::vector<Table>& tables()
{
    // The order of these calls fixes the table numbers. The rotated rows go in once per kernel
    // with the same seeds, so the two tables of a row have equal argument hashes and their results
    // can be compared directly.
    static const std::vector<Table>& all = *[] {
        std::vector<Table> t;
        for (const char* kernel : kDsKernels)
            addRows(t, (std::string("rotated/") + kernel + "/").c_str(), Kind::rotated,
                    rotatedRows(), kernel);
        addRows(t, "blanks/", Kind::blanks, blanksRows());
        addRows(t, "line/", Kind::line, lineRows());
        addRows(t, "ball/", Kind::ball, ballRows());
        addRows(t, "dist/", Kind::dist, distRows());
        addRows(t, "spans/", Kind::spans, cornerRows());
        const int count = (int)multiplicands().size();
        t.push_back({"fixedSums/multiplicands", Kind::fixedSums, 0, nullptr, count, count});
        return new std::vector<Table>(std::move(t));
    }();
    return all;
}

template <typename Call>
Call make(const CaseRow<Call>& row, int index)
{
    // Seeded from the row and the index alone, so a case can be made by itself, in any order, and
    // comes out the same each time.
    Random random(row.seed, index);
    return row.make(random, index);
}

void clearDest(u16* dest)
{
    // Values stay within 0x2000 to 0x3FFF, apart from the source's 0x4000 to 0x7FFF, so copying a
    // source pixel always changes the destination. Element 300 holds 0x212C.
    for (int k = 0; k < kDestPixels; ++k)
        dest[k] = 0x2000 | (k & 0x1FFF);
}

CaseDigest pictureCase(const DigestBuffers& b, const Table& t, int index)
{
    const PictureCall c =
        make((t.kind == Kind::rotated ? rotatedRows() : blanksRows())[t.row], index);
    Digest arguments, result;
    for (u32 v : {(u32)c.bufferX, (u32)c.bufferY, (u32)c.bitmapX, (u32)c.bitmapY, (u32)c.width,
                  (u32)c.height})
        arguments.add(v);
    arguments.add(c.angle);
    // A kernel that cannot be selected gives a result of 0 without drawing, with the arguments
    // still hashed. Blanks tables have no kernel and skip the question.
    if (t.kind == Kind::rotated && !useRotatedKernel(t.kernel))
        return {0, (u32)index, arguments.value, 0};
    clearDest(b.dest);
    (t.kind == Kind::rotated ? drawRotatedBitMap : drawBitmapWithBlanks)(
        b.source, b.dest, c.bufferX, c.bufferY, b.picture, c.bitmapX, c.bitmapY, c.width, c.height,
        c.angle);
    result.add(b.dest, kDestPixels);
    return {0, (u32)index, arguments.value, result.value};
}

CaseDigest lineCase(const DigestBuffers& b, const Table& t, int index)
{
    const LineCall c = make(lineRows()[t.row], index);
    Digest arguments, result;
    // The rand results count as arguments, since they decide the line's colour.
    for (int v : {c.x1, c.y1, c.x2, c.y2, c.randResults[0], c.randResults[1], c.randResults[2]})
        arguments.add((u32)v);
    clearDest(b.dest);
    scriptRand({c.randResults[0], c.randResults[1], c.randResults[2]});
    drawLine(b.dest, c.x1, c.y1, c.x2, c.y2);
    result.add(b.dest, kDestPixels);
    return {0, (u32)index, arguments.value, result.value};
}

// The disc drawn, then put back from the source: both states digested.
CaseDigest ballCase(const DigestBuffers& b, const Table& t, int index)
{
    const BallCall c = make(ballRows()[t.row], index);
    Digest arguments, result;
    arguments.add((u32)c.x1);
    arguments.add((u32)c.y1);
    arguments.add(c.myRadius);
    clearDest(b.dest);
    // 0xFFFF occurs in neither the destination's nor the source's pattern, so every drawn pixel
    // stands out.
    drawBall(b.dest, c.x1, c.y1, c.myRadius, 0xFFFF);
    result.add(b.dest, kDestPixels);
    // Works on the screen the ball was just drawn on, without refilling it, so a drawn pixel that
    // is not put back alters the second half of the hash.
    drawBackBall(b.source, b.dest, c.x1, c.y1, c.myRadius);
    result.add(b.dest, kDestPixels);
    return {0, (u32)index, arguments.value, result.value};
}

CaseDigest distCase(const Table& t, int index)
{
    const DistCall c = make(distRows()[t.row], index);
    Digest arguments, result;
    for (int v : {c.i, c.j, c.mx, c.my})
        arguments.add((u32)v);
    result.add(dist(c.i, c.j, c.mx, c.my));
    return {0, (u32)index, arguments.value, result.value};
}

// Every row's spans, the edges' start and, for a convex outline, the
// one-span path's spans.
CaseDigest spansCase(const Table& t, int index)
{
    const Corners k = make(cornerRows()[t.row], index);
    Digest arguments, result;
    for (int i = 0; i < 4; ++i) {
        arguments.add((u32)k.xN[i]);
        arguments.add((u32)k.yN[i]);
    }
    const RotatedCall c = boxedCall(k);
    Edge edges[6];
    const bool started = startEdges(c, edges);
    // When the edges cannot be started, this 0 is all that the result holds.
    result.add((u32)started);
    if (started) {
        int64_t twiceArea[2];
        twiceAreas(c, twiceArea);
        result.add(twiceArea[0]);
        result.add(twiceArea[1]);
        RowSpans rows(c, edges, twiceArea);
        // Both end rows count: top 10 and bottom 12 make three calls. next() takes no row number,
        // so it must be called once for each row in turn.
        for (int r = 0; r <= c.bottom - c.top; ++r) {
            Span spans[4];
            const int count = rows.next(spans);
            // The count goes in ahead of the spans, so two rows of one span each cannot hash like
            // a row of two followed by an empty one.
            result.add((u32)count);
            for (int s = 0; s < count; ++s) {
                result.add((u32)spans[s].first);
                result.add((u32)spans[s].last);
            }
        }
        if (twiceArea[0] > 0 && twiceArea[1] > 0 && isConvex(c)) {
            // One span for each row from top to bottom, both included. No counts are hashed here,
            // as the number follows from the corners.
            std::vector<Span> convex(c.bottom - c.top + 1);
            convexSpans(c, edges, convex.data());
            for (const Span& s : convex) {
                result.add((u32)s.first);
                result.add((u32)s.last);
            }
        }
    }
    return {0, (u32)index, arguments.value, result.value};
}

// The multiplicand times every whole number a kernel multiplies by, in
// fixed point and as the float product turned to fixed point.
CaseDigest fixedSumsCase(int index)
{
    const float v = multiplicands()[index];
    Digest arguments, result;
    arguments.add(v);
    for (int n = -255; n <= 255; n++) {
        // Starting from 0 keeps the hash defined should a call report failure without storing a
        // value.
        int64_t product = 0, fromFloat = 0;
        result.add((u32)fixed_sums::productToFixed(n, v, &product));
        result.add(product);
        result.add((u32)fixed_sums::toFixed((float)n * v, &fromFloat));
        result.add(fromFloat);
    }
    return {0, (u32)index, arguments.value, result.value};
}

} // namespace

void prepareDigestBuffers(const DigestBuffers& b)
{
    // The pattern repeats every 16384 pixels, which is 64 rows, so a pixel fetched from a nearby
    // wrong place has a different value.
    for (int k = 0; k < 256 * 192; ++k)
        b.source[k] = 0x4000 | (k & 0x3FFF);
    // k is unsigned so that the product wraps at 32 bits by rule. The shift keeps the upper 15
    // bits, which leaves each pixel's top bit clear: element 1 is 0x4F1B and element 2 is 0x1E37.
    for (u32 k = 0; k < (u32)kPicturePixels; ++k)
        b.picture[k] = (u16)((k * 0x9E3779B1u) >> 17);
}

int digestTableCount() { return (int)tables().size(); }
// The pointer stays valid for the rest of the run, because the tables are never changed or freed
// once built.
const char* digestTableName(int table) { return tables()[table].name.c_str(); }
int digestTableCases(int table) { return tables()[table].cases; }
int digestTableSample(int table) { return tables()[table].sample; }

int digestSampleCase(int table, int k)
{
    const Table& t = tables()[table];
    // Spreads the sample evenly over the row: 300 out of 1000 gives cases 0, 3, 6 and so on up to
    // 996, and a whole row gives k itself. The product is 64-bit because two large counts
    // multiplied can pass an int.
    return (int)((long long)k * t.cases / t.sample);
}

// The table must be below digestTableCount() and the index below that table's case count. Only the
// rotated, blanks, line and ball kinds use the buffers.
CaseDigest digestCase(const DigestBuffers& buffers, int table, int index)
{
    const Table& t = tables()[table];
    CaseDigest d{};
    switch (t.kind) {
    case Kind::rotated:
    case Kind::blanks:
        d = pictureCase(buffers, t, index);
        break;
    case Kind::line:
        d = lineCase(buffers, t, index);
        break;
    case Kind::ball:
        d = ballCase(buffers, t, index);
        break;
    case Kind::dist:
        d = distCase(t, index);
        break;
    case Kind::spans:
        d = spansCase(t, index);
        break;
    case Kind::fixedSums:
        d = fixedSumsCase(index);
        break;
    }
    // The case functions leave this field 0, since a Table does not hold its own number.
    d.table = (u32)table;
    return d;
}
