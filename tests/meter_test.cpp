// The pass meter of dsspin-meter.nds on the host: what it draws into the
// lower screen's frame buffer for passes given as (blanks counted, line).
#include "pass_meter.h"
#include "tiny_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kPixels = 256 * 192;

// A pass that ends `lines` lines into the blank after the previous one.
struct Pass {
    u32 blanksTaken;
    u32 line;
};

u32 lineAfter(u32 lines) { return (meter::kBlankFirstLine + lines) % meter::kLinesPerFrame; }

class Meter : public ::testing::Test {
protected:
    std::vector<u16> screen = std::vector<u16>(kPixels);
    u32 blanks = 0;

    void SetUp() override
    {
        for (int i = 0; i < kPixels; ++i)
            screen[i] = (u16)(0x8000 | (i * 37 & 0x7FFF));
        meter::start(screen.data());
        // Pass 1 follows start-up: any line, never measured.
        record({3, 100});
    }
    void record(Pass pass)
    {
        blanks += pass.blanksTaken;
        meter::record(screen.data(), pass.line, blanks);
    }
    void recordLines(u32 lines) { record({1, lineAfter(lines)}); }
    u16 at(int x, int y) const { return screen[y * 256 + x]; }
    // The column's pixels from height 1 (row 190) up.
    std::vector<u16> column(int x) const
    {
        std::vector<u16> pixels;
        for (int h = 1; h <= meter::kGraphHeight; ++h)
            pixels.push_back(at(x, meter::kGraphBottom + 1 - h));
        return pixels;
    }
    // What `text` in the meter's cells looks like from `x` on.
    std::vector<u16> cellsOf(int x, int cells) const
    {
        std::vector<u16> pixels;
        for (int y = meter::kTextRow; y < meter::kTextRow + meter::kGlyphSize; ++y)
            for (int i = x; i < x + cells * meter::kGlyphAdvance - 1; ++i)
                pixels.push_back(at(i, y));
        return pixels;
    }
    static std::vector<u16> drawn(const std::string& text)
    {
        std::vector<u16> page(kPixels, meter::kPanel);
        for (size_t i = 0; i < text.size(); ++i)
            meter::drawGlyph(page.data(), (int)i * meter::kGlyphAdvance, meter::kTextRow, text[i],
                             meter::kInk, meter::kPanel);
        std::vector<u16> pixels;
        for (int y = meter::kTextRow; y < meter::kTextRow + meter::kGlyphSize; ++y)
            for (int i = 0; i < (int)text.size() * meter::kGlyphAdvance - 1; ++i)
                pixels.push_back(page[y * 256 + i]);
        return pixels;
    }
};

TEST_F(Meter, OnlyThePanelAndTheDataRowChange)
{
    for (int n = 0; n < 300; ++n)
        recordLines(40 + n % 30);
    for (int y = 0; y < meter::kPanelTop; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(at(x, y), (u16)(0x8000 | ((y * 256 + x) * 37 & 0x7FFF))) << x << ", " << y;
}

TEST_F(Meter, DataRowHoldsEachPassInItsColumn)
{
    // Column = pass number mod 256; the count wraps at 64.
    EXPECT_EQ(at(1, meter::kDataRow), meter::dataPixel(3, 100));
    for (u32 n = 2; n <= 300; ++n)
        record({n == 200 ? 2u : 1u, 240});
    EXPECT_EQ(at(200 % 256, meter::kDataRow), meter::dataPixel(203, 240));
    EXPECT_EQ(at(300 % 256, meter::kDataRow), meter::dataPixel(303, 240));
    EXPECT_EQ(meter::dataPixel(303, 240), 0x8000 | (303 % 64) << 9 | 240);
    EXPECT_EQ(at(255, meter::kDataRow), meter::dataPixel(258, 240));
}

TEST_F(Meter, GraphColumnIsAsTallAsThePass)
{
    // (blanks taken, lines into the last, height drawn, bar colour)
    struct Case {
        u32 blanksTaken, lines, height;
        u16 bar;
    } cases[] = {
        {1, 1, 1, meter::kInside}, {1, 52, 52, meter::kInside}, {1, 70, 70, meter::kInside},
        {1, 71, 71, meter::kLate}, {1, 83, 83, meter::kLate},   {1, 200, 84, meter::kLate},
        {2, 10, 84, meter::kLate}, // a whole frame more: 273 lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blanksTaken << " blanks, " << c.lines << " lines");
        record({c.blanksTaken, lineAfter(c.lines)});
        const std::vector<u16> pixels = column((int)(meter::passesRecorded() % 256));
        for (u32 h = 1; h <= (u32)meter::kGraphHeight; ++h) {
            const u16 want = h <= c.height ? c.bar : h == 71 ? meter::kMark : meter::kPanel;
            ASSERT_EQ(pixels[h - 1], want) << "height " << h;
        }
    }
}

TEST_F(Meter, GraphColumnsDrawnAgainShowOnlyTheirNewPass)
{
    // Over two rounds of the columns each is drawn again at other heights,
    // inside the blank and past it, taller and shorter than before.
    auto linesOf = [](u32 n) { return (n * 37 + n / 256 * 11) % 100; };
    for (u32 n = 2; n <= 601; ++n)
        recordLines(linesOf(n));
    for (u32 n = 601 - 255; n <= 601; ++n) {
        SCOPED_TRACE(testing::Message() << "pass " << n << ", " << linesOf(n) << " lines");
        const u32 lines = linesOf(n), height = std::min(lines, (u32)meter::kGraphHeight);
        const u16 bar = lines <= 70 ? meter::kInside : meter::kLate;
        const std::vector<u16> pixels = column((int)(n % 256));
        for (u32 h = 1; h <= (u32)meter::kGraphHeight; ++h) {
            const u16 want = h <= height ? bar : h == 71 ? meter::kMark : meter::kPanel;
            ASSERT_EQ(pixels[h - 1], want) << "height " << h;
        }
    }
}

TEST_F(Meter, WorstAndLowerMedianOfThePassesAfterTheFirst)
{
    // Lines of the passes after the first, and the figures after each.
    struct Step {
        Pass pass;
        u32 worst, median;
    } steps[] = {
        {{1, lineAfter(50)}, 50, 50},  {{1, lineAfter(40)}, 50, 40}, {{1, lineAfter(60)}, 60, 50},
        {{1, lineAfter(45)}, 60, 45},  {{1, lineAfter(0)}, 60, 45},  {{2, lineAfter(8)}, 271, 45},
        {{1, lineAfter(70)}, 271, 50},
    };
    for (const Step& s : steps) {
        record(s.pass);
        EXPECT_EQ(meter::worstLines(), s.worst);
        EXPECT_EQ(meter::medianLines(), s.median);
    }
    EXPECT_EQ(cellsOf(meter::kWorstX, 3), drawn("271"));
    EXPECT_EQ(cellsOf(meter::kMedianX, 3), drawn(" 50"));
}

TEST_F(Meter, FiguresPastThreeCellsShowTheMostTheyHold)
{
    recordLines(52);
    record({5, lineAfter(10)}); // four frames more: 1062 lines
    ASSERT_EQ(meter::worstLines(), 1062u);
    EXPECT_EQ(cellsOf(meter::kWorstX, 3), drawn("999"));
    EXPECT_EQ(cellsOf(meter::kMedianX, 3), drawn(" 52"));
}

TEST_F(Meter, DigitsDrawnOnlyWhereTheyChange)
{
    recordLines(52);
    recordLines(58);
    ASSERT_EQ(cellsOf(meter::kWorstX, 3), drawn(" 58"));
    // Marks over the worst's cells show which are drawn again.
    for (int y = meter::kTextRow; y < meter::kTextRow + meter::kGlyphSize; ++y)
        for (int x = meter::kWorstX; x < meter::kWorstX + 3 * meter::kGlyphAdvance; ++x)
            screen[y * 256 + x] = 0x801F;
    const std::vector<u16> marked = cellsOf(meter::kWorstX, 3);
    recordLines(55); // the worst stays 58
    EXPECT_EQ(cellsOf(meter::kWorstX, 3), marked);
    recordLines(59); // only its last digit changes
    std::vector<u16> want = marked;
    const std::vector<u16> nine = drawn("9");
    const int width = 3 * meter::kGlyphAdvance - 1;
    for (int y = 0; y < meter::kGlyphSize; ++y)
        for (int x = 0; x < meter::kGlyphSize; ++x)
            want[y * width + 2 * meter::kGlyphAdvance + x] = nine[y * meter::kGlyphSize + x];
    EXPECT_EQ(cellsOf(meter::kWorstX, 3), want);
}

} // namespace
