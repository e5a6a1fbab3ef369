#include "pass_meter.h"

#include "prep.h"
#include "tiny_font.h"

namespace meter {
namespace {

// A pass that took more than a frame counts in the last bin.
constexpr u32 kBins = kLinesPerFrame + 1;

// Its cells start blank, as the panel is drawn.
struct Figure {
    int x;
    char shown[3] = {' ', ' ', ' '}; // what the cells show now
};

struct State {
    u32 passes = 0;
    u32 lastBlanks = 0;
    u32 measured = 0;
    u32 worst = 0;
    u32 median = 0;
    u32 bins[kBins] = {};
    u8 heights[256] = {}; // each column's bar as drawn, in pixels
    Figure worstFigure{kWorstX};
    Figure medianFigure{kMedianX};
    Figure costFigure{kOwnCostX};
};

State state;

// Whole rows, two pixels to a word store: pixel by pixel the panel took
// about 120 lines, which could push the first wait past a blank and so
// shift every frame after it against the demo's.
void fillRows(u16* screen, int firstRow, int lastRow, u16 color)
{
    u32* words = (u32*)(screen + firstRow * 256);
    const u32 pair = (u32)color << 16 | color;
    for (int i = 0; i < (lastRow - firstRow + 1) * 128; ++i)
        words[i] = pair;
}

void drawText(u16* screen, int x, const char* text)
{
    for (; *text; ++text, x += kGlyphAdvance)
        drawGlyph(screen, x, kTextRow, *text, kInk, kPanel);
}

// Three cells, the number right-aligned; only the cells whose character
// changes are drawn again.
void show(u16* screen, Figure& figure, u32 value)
{
    if (value > 999)
        value = 999;
    char cells[3] = {' ', ' ', ' '};
    for (int i = 2; i >= 0; --i) {
        cells[i] = (char)('0' + value % 10);
        value /= 10;
        if (value == 0)
            break;
    }
    for (int i = 0; i < 3; ++i) {
        if (cells[i] == figure.shown[i])
            continue;
        drawGlyph(screen, figure.x + i * kGlyphAdvance, kTextRow, cells[i], kInk, kPanel);
        figure.shown[i] = cells[i];
    }
}

// A column's bar, drawn only where it differs from the one before it: the
// pixels between the two heights, or the whole bar where its colour
// changes (a pass past the blank's end is drawn in another).
void drawColumn(u16* screen, int column, u32 lines)
{
    const u32 height = lines < (u32)kGraphHeight ? lines : (u32)kGraphHeight;
    const u32 before = state.heights[column];
    state.heights[column] = (u8)height;
    const bool late = height >= (u32)kBlankLines, wasLate = before >= (u32)kBlankLines;
    u32 low = (before < height ? before : height) + 1;
    const u32 high = before > height ? before : height;
    if (late != wasLate)
        low = 1;
    for (u32 h = low; h <= high; ++h) {
        u16 color = kPanel;
        if (h <= height)
            color = late ? kLate : kInside;
        else if (h == (u32)kBlankLines)
            color = kMark;
        drawPixel(screen, (u16)column, (u16)(kGraphBottom + 1 - h), color);
    }
}

// The lower median: the value with (measured - 1) / 2 others below it.
u32 lowerMedian()
{
    u32 below = 0;
    const u32 wanted = (state.measured - 1) / 2;
    for (u32 lines = 0;; ++lines) {
        below += state.bins[lines];
        if (below > wanted || lines + 1 == kBins)
            return lines;
    }
}

} // namespace

void start(u16* screen)
{
    state = State{};
    fillRows(screen, kPanelTop, kGraphBottom, kPanel);
    for (int column = 0; column < 256; ++column)
        drawPixel(screen, (u16)column, (u16)(kGraphBottom + 1 - kBlankLines), kMark);
    drawText(screen, 4, "WORST");
    drawText(screen, 72, "MEDIAN");
    drawText(screen, 142, "METER");
}

void record(u16* screen, u32 line, u32 blanks)
{
    state.passes += 1;
    const int column = (int)(state.passes & 255);
    drawPixel(screen, (u16)column, kDataRow, dataPixel(blanks, line));
    const u32 frames = blanks - state.lastBlanks;
    state.lastBlanks = blanks;
    if (state.passes == 1)
        return;

    const u32 lines = linesFromBlank(frames, line);
    drawColumn(screen, column, lines);
    state.bins[lines < kBins ? lines : kBins - 1] += 1;
    state.measured += 1;
    if (lines > state.worst || state.measured == 1)
        state.worst = lines;
    state.median = lowerMedian();
    show(screen, state.worstFigure, state.worst);
    show(screen, state.medianFigure, state.median);
}

void showOwnCost(u16* screen, u32 meterLines) { show(screen, state.costFigure, meterLines); }

u32 worstLines() { return state.worst; }
u32 medianLines() { return state.median; }
u32 passesRecorded() { return state.passes; }

} // namespace meter
