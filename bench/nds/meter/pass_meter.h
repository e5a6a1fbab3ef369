// The pass meter of dsspin-meter.nds: what the lower screen shows of each
// pass, drawn into its frame buffer with the drawing module. Recording a
// pass writes its data pixel in row 191 (column pass % 256: 0x8000 |
// (blanks % 64) << 9 | line), its column of the graph above, and the
// worst and median lines in digits where they changed. It knows nothing of
// the hardware: the hook (hook.cpp) reads the scan line and the blanks.
#pragma once

#include "ds.h"

namespace meter {

constexpr int kLinesPerFrame = 263;
constexpr int kBlankFirstLine = 192;
constexpr int kBlankLines = kLinesPerFrame - kBlankFirstLine; // a pass may use 70 of them

constexpr int kDataRow = 191;
constexpr int kPanelTop = 96; // the panel covers rows 96-190 of the title picture
constexpr int kGraphBottom = 190; // a pass of n lines fills rows 191 - n to 190
constexpr int kGraphHeight = 84;
constexpr int kTextRow = 99;
// Where each figure's three cells begin (the labels lie left of them).
constexpr int kWorstX = 40;
constexpr int kMedianX = 112;
constexpr int kOwnCostX = 178;

constexpr u16 rgb(u16 r, u16 g, u16 b) { return (u16)(0x8000u | b << 10 | g << 5 | r); }
constexpr u16 kPanel = rgb(2, 2, 6);
constexpr u16 kInk = rgb(31, 31, 31);
constexpr u16 kInside = rgb(6, 24, 10); // a pass that ended inside its blank
constexpr u16 kLate = rgb(31, 6, 4); // one that did not
constexpr u16 kMark = rgb(31, 28, 4); // the blank's end, above 70 lines

// The data row's pixel for a pass that ended at scan line `line` with
// `blanks` vertical blanks counted.
constexpr u16 dataPixel(u32 blanks, u32 line)
{
    return (u16)(0x8000u | (blanks & 63u) << 9 | (line & 0x1FFu));
}

// Lines from the start of the blank a pass began in to its end at scan
// line `line`, `frames` blanks later (1 when it ended inside that blank or
// before the next).
constexpr u32 linesFromBlank(u32 frames, u32 line)
{
    return (frames - 1) * kLinesPerFrame +
           (line + kLinesPerFrame - kBlankFirstLine) % kLinesPerFrame;
}

// Draws the panel with its labels and mark; the first pass is recorded
// next. Nothing else of the screen is touched, then or later.
void start(u16* screen);

// Records the pass that ended at `line` (VCOUNT, 0-262) with `blanks`
// vertical blanks counted. The first pass follows start-up, not a blank:
// it takes only its data pixel. `meterLines` is the meter's own cost so
// far, shown beside the figures and never part of them.
void record(u16* screen, u32 line, u32 blanks);
void showOwnCost(u16* screen, u32 meterLines);

// Lines a pass took from the start of the blank it began in.
u32 worstLines();
u32 medianLines();
u32 passesRecorded();

} // namespace meter
