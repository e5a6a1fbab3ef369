// dsspin-bench.nds: the lines each drawing routine takes on the DS at the
// sizes of bench/sizes.h, shown on the lower screen in the meter's font, so
// that a DS or any emulator shows its own costs with no tool.
//
// A call is timed as the meter times a pass: it starts right after the
// wait for a vertical blank returns, and its figure is the lines from the
// start of that blank to its end (VCOUNT and the blanks counted). First the
// demo's own pass over its first turn (the meter's case), then each routine
// and size in turn. The turning routines draw the screen-sized picture
// (main RAM) at the angles of sizes.h; the demo's pass draws its own
// picture, from the data TCM, at the loop's angles.
#include "pass_end.h"
#include "pass_meter.h"
#include "prep.h"
#include "sizes.h"
#include "tiny_font.h"

#include "click1_img_bin.h"
#include "zuvak_fun_img_bin.h"

namespace {

using meter::kInk;
using meter::kPanel;

// The text grid: cells kGlyphAdvance wide from column 2, rows 8 pixels
// apart from row 4, 42 cells to a row. The k-th size's figures are
// right-aligned in cells 7 k to 7 k + 6. Each routine has three rows: its
// name, then its worst and its median lines at each size.
constexpr int kFigureCells = 7;
constexpr int kSizesRow = 2;
constexpr int kFirstRoutineRow = 4;
constexpr int kDemoRow = kFirstRoutineRow + 3 * sizes::kRoutineCount;
constexpr int kStateRow = kDemoRow + 2;

void drawText(u16* screen, int cell, int row, const char* text)
{
    for (; *text; ++text, ++cell) {
        char c = *text;
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        meter::drawGlyph(screen, 2 + cell * meter::kGlyphAdvance, 4 + row * 8, c, kInk, kPanel);
    }
}

void drawNumber(u16* screen, int cell, int row, u32 value, int cells)
{
    char text[12];
    int at = cells;
    text[at] = '\0';
    do {
        text[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0 && at > 0);
    while (at > 0)
        text[--at] = ' ';
    drawText(screen, cell, row, text);
}

int figureCell(int size) { return kFigureCells * size; }

// Worst and lower median of the lines of calls, as the meter works them.
struct Figures {
    u32 lines[320];
    int count = 0;

    void add(u32 value) { lines[count++] = value; }
    u32 worst() const
    {
        u32 most = 0;
        for (int i = 0; i < count; ++i)
            most = lines[i] > most ? lines[i] : most;
        return most;
    }
    u32 median() const
    {
        // The value with (count - 1) / 2 others below it: the least value
        // with more than that many at or below it.
        const int wanted = (count - 1) / 2;
        u32 best = 0xFFFFFFFFu;
        for (int i = 0; i < count; ++i) {
            int atOrBelow = 0;
            for (int j = 0; j < count; ++j)
                atOrBelow += lines[j] <= lines[i];
            if (atOrBelow > wanted && lines[i] < best)
                best = lines[i];
        }
        return best;
    }
};

// One call, started at the start of a vertical blank.
template <class Call>
u32 linesOf(Call call)
{
    const u32 before = readPassEnd().blanks;
    swiWaitForVBlank();
    call();
    const PassEnd end = readPassEnd();
    return meter::linesFromBlank(end.blanks - before, end.line);
}

void drawPanel(u16* screen)
{
    u32* words = (u32*)screen;
    for (int i = 0; i < 192 * 128; ++i)
        words[i] = (u32)kPanel << 16 | kPanel;
    drawText(screen, 0, 0, "LINES A CALL ON THE DS");
    drawText(screen, 0, 1, "WORST THEN MEDIAN OF EACH");
    for (int k = 0; k < sizes::kSizeCount; ++k) {
        drawNumber(screen, figureCell(k), kSizesRow, sizes::kSizes[k].width, kFigureCells);
        drawNumber(screen, figureCell(k), kSizesRow + 1, sizes::kSizes[k].height, kFigureCells);
    }
    // In the first column's blank cells.
    drawText(screen, 0, kSizesRow, "W");
    drawText(screen, 0, kSizesRow + 1, "H");
    for (int r = 0; r < sizes::kRoutineCount; ++r)
        drawText(screen, 0, kFirstRoutineRow + 3 * r, sizes::kRoutines[r].name);
    drawText(screen, 0, kDemoRow, "DEMO PASS 86X77 FIRST TURN");
    drawText(screen, 0, kDemoRow + 1, "WORST");
    drawText(screen, 16, kDemoRow + 1, "MEDIAN");
    drawText(screen, 0, kStateRow, "RUNNING");
}

// The upper screen back to its clean background, between cases.
void restoreUpperScreen()
{
    const u32* from = (const u32*)video_buffer2;
    u32* to = (u32*)video_buffer1;
    for (int i = 0; i < 192 * 128; ++i)
        to[i] = from[i];
}

Figures figures;

void demoTurn(u16* screen)
{
    figures = Figures{};
    float angle = 0;
    // One pass first, untimed: the first call after start-up finds the
    // caches cold (2 lines more in desmume), as no pass the meter shows
    // does.
    drawRotatedBitMap(video_buffer2, video_buffer1, 50, 80, (u16*)click1_img_bin, 0, 0, 86, 77,
                      angle);
    for (int pass = 0; pass < 315; ++pass) {
        figures.add(linesOf([angle] {
            drawRotatedBitMap(video_buffer2, video_buffer1, 50, 80, (u16*)click1_img_bin, 0, 0, 86,
                              77, angle);
        }));
        angle = (float)((double)angle + 0.02);
    }
    drawNumber(screen, 6, kDemoRow + 1, figures.worst(), 4);
    drawNumber(screen, 23, kDemoRow + 1, figures.median(), 4);
}

void sizeCase(u16* screen, int r, int k)
{
    const sizes::Routine& routine = sizes::kRoutines[r];
    restoreUpperScreen();
    figures = Figures{};
    for (int call = 0; call < routine.calls; ++call)
        figures.add(linesOf([&] {
            routine.draw(video_buffer2, video_buffer1, (u16*)zuvak_fun_img_bin, sizes::kSizes[k],
                         sizes::angle(call));
        }));
    const int row = kFirstRoutineRow + 3 * r;
    drawNumber(screen, figureCell(k), row + 1, figures.worst(), kFigureCells);
    drawNumber(screen, figureCell(k), row + 2, figures.median(), kFigureCells);
}

} // namespace

// Called once every figure is on the screen, where a debugger can stop.
extern "C" __attribute__((noinline)) void benchFinished() { asm volatile(""); }

int main()
{
    prep();
    drawPanel(video_buffer4);
    demoTurn(video_buffer4);
    for (int r = 0; r < sizes::kRoutineCount; ++r)
        for (int k = 0; k < sizes::kSizeCount; ++k)
            sizeCase(video_buffer4, r, k);
    restoreUpperScreen();
    drawText(video_buffer4, 0, kStateRow, "DONE   ");
    benchFinished();
    for (;;)
        swiWaitForVBlank();
}
