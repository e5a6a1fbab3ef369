// The state of the I/O registers that the start-up leaves before main,
// written once for every backend over the bus: each backend's start-up
// (backend.h, section 3) calls these, so all begin alike.
#pragma once

// Interrupts off; both LCDs and 2D engines powered, engine A on the upper
// screen; every DMA channel and timer stopped; the display registers of
// both engines zero; no VRAM bank mapped.
void resetIoRegisters(void);

// The vertical-blank interrupt on: requested by the display, enabled, and
// interrupts enabled as a whole. The handler must be in place first.
void enableVBlankInterrupt(void);
