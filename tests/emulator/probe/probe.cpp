// A cartridge image that runs the platform cases (tests/platform) on the
// DS and keeps what it saw, for check_platform.py to read through the
// debugger once probesDone is reached.
#include "memory_map.h"
#include "platform/platform_cases.h"
#include "system.h"

extern "C" {
PlatformCase probeCases[PLATFORM_CASES_MAX];
int probeCaseCount;

// The debugger's breakpoint; kept out of line so that it is one, and after
// every store to the cases.
__attribute__((noinline)) void probesDone(void) { asm volatile("" ::: "memory"); }
}

u32 casesVBlankCount(void) { return vblankCount(); }

int main(void)
{
    int n = startupCases(probeCases, PLATFORM_CASES_MAX);
    // Main RAM copied onto itself: the only 4 MB there is to copy.
    n += operationCases(probeCases + n, PLATFORM_CASES_MAX - n, (void*)MAIN_RAM_BASE);
    probeCaseCount = n;
    probesDone();
    for (;;)
        swiWaitForVBlank();
}
