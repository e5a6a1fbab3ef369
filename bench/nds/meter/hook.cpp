// The meter's place in the demo: the image is linked with
// --wrap=swiWaitForVBlank, so the loop's wait after each pass comes here
// first. The pass's end is read before the meter draws anything, and the
// meter's own lines are measured around its drawing, so they stay out of
// the figure.
#include "backend.h"
#include "pass_end.h"
#include "pass_meter.h"
#include "prep.h"
#include "registers.h"

namespace {

// The meter's own lines, the most any pass's drawing took; a debugger
// can read it too.
u32 meterWorstLines;

} // namespace

extern "C" void __real_swiWaitForVBlank(void);

extern "C" void __wrap_swiWaitForVBlank(void)
{
    const PassEnd end = readPassEnd();
    // The panel is drawn once, after the first pass, which follows
    // start-up and is not measured; its lines are not the meter's cost.
    const bool first = meter::passesRecorded() == 0;
    if (first)
        meter::start(video_buffer4);
    const u32 startLine = first ? busRead16(REG_VCOUNT) : end.line;
    meter::record(video_buffer4, end.line, end.blanks);
    meter::showOwnCost(video_buffer4, meterWorstLines);
    const u32 own =
        (busRead16(REG_VCOUNT) + meter::kLinesPerFrame - startLine) % meter::kLinesPerFrame;
    if (own > meterWorstLines)
        meterWorstLines = own;
    __real_swiWaitForVBlank();
}
