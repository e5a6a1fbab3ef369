// Platform state of the DS build that lies outside ds.h: the machine set-up
// the start-up code runs before main, and the count of vertical blanks.
#pragma once

#include "ds.h"

#ifdef __cplusplus
extern "C" {
#endif

// Powers the LCDs and both 2D engines (engine A on the upper screen), stops
// DMA and timers, clears the display registers, unmaps video memory and
// turns on the vertical-blank interrupt. Called once, before main.
void initSystem(void);

// Vertical blanks seen since initSystem. Counted by the interrupt handler,
// so it goes on counting while the program is busy drawing.
u32 vblankCount(void);

#ifdef __cplusplus
}
#endif
