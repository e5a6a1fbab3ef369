// A cartridge image that runs the drawing tables' cases (tests/draw_digests.h)
// on the ARM9 and keeps one digest per case, for check_drawing.py to read
// through the debugger once drawingProbeDone is reached. The debugger may
// first narrow the run, at main, to a range of tables and one case.
#include "draw_digests.h"
#include "system.h"

#include <vector>

extern "C" {
// The handle the C++ run-time library registers destructors of statics
// under (scripted rand's results, the exception globals). The image is one
// program with no exit, so they are never run; the handle only has to exist.
void* __dso_handle = nullptr;

// Set by the debugger at main: the tables to run, first to last, and the one
// case of each to run instead of its sample (-1: the sample).
volatile int selectedFirst = 0;
volatile int selectedLast = -1;
volatile int selectedCase = -1;

CaseDigest* drawingDigests;
int drawingDigestCount;
u32 drawingFrames; // vertical blanks from the first case to the end of the last

// The debugger's breakpoint; kept out of line so that it is one, and after
// every store to the digests.
__attribute__((noinline)) void drawingProbeDone(void) { asm volatile("" ::: "memory"); }
}

namespace {

// The frame buffers in video memory, as the program draws in them: bank A
// (128 KB, the destination with 64 rows past the screen) and bank B.
u16* const kDest = (u16*)0x06000000;
u16* const kSource = (u16*)0x06020000;
u16 picture[kPicturePixels];

} // namespace

int main(void)
{
    vramSetBankA(VRAM_A_MAIN_BG);
    vramSetBankB(VRAM_B_MAIN_BG_0x06020000);
    const DigestBuffers buffers{kSource, kDest, picture};
    prepareDigestBuffers(buffers);

    const int last = selectedLast < 0 ? digestTableCount() - 1 : selectedLast;
    std::vector<CaseDigest> digests;
    const u32 start = vblankCount();
    for (int t = selectedFirst; t <= last && t < digestTableCount(); ++t) {
        if (selectedCase >= 0) {
            if (selectedCase < digestTableCases(t))
                digests.push_back(digestCase(buffers, t, selectedCase));
            continue;
        }
        for (int k = 0; k < digestTableSample(t); ++k)
            digests.push_back(digestCase(buffers, t, digestSampleCase(t, k)));
    }
    drawingFrames = vblankCount() - start;
    drawingDigests = digests.data();
    drawingDigestCount = (int)digests.size();
    drawingProbeDone();
    for (;;)
        swiWaitForVBlank();
}
