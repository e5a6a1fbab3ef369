// The DS backend: the program on the DS's ARM9 itself, on the hardware,
// with no DS toolkit.
//
// What it drives: the ARM9's own start-up (start.S: protection unit,
// caches, data TCM, stacks, .bss), the machine set-up before main
// (initSystem, declared in backend.h, with the register state of
// reset.cpp), the interrupt handler the BIOS calls, the BIOS wait for
// vertical blank (bios.s), and a bus of plain volatile accesses (bus.cpp)
// under the shared operations of ds.h. An ARM7 program that only sleeps (arm7/) and our ROM packer
// (tools/ndspack) make the cartridge image.
//
// Its limits: only what the program uses is set up; the vertical blank is
// the only interrupt; the boot-logo area of the header is left empty, so
// the image starts from a flashcard or homebrew loader, and in emulators,
// but not from an original cartridge slot.
//
// Its requirements: Debian's gcc-arm-none-eabi with newlib (libc, libm),
// cmake/arm-none-eabi.cmake, and a DS or an emulator (desmume) to run on.
#pragma once

#include "backend.h"

#ifdef __cplusplus
extern "C" {
#endif

// Vertical blanks seen since initSystem. Counted by the interrupt handler,
// so it goes on counting while the program is busy drawing.
u32 vblankCount(void);

#ifdef __cplusplus
}
#endif
