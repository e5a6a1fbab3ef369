// The state of the I/O registers that the start-up leaves before main,
// written once for every backend over the bus: the DS start-up (nds/
// system.cpp) and the host device's power-on (host/device.cpp) both call
// these, so both begin alike.
#pragma once

// Interrupts off; both LCDs and 2D engines powered, engine A on the upper
// screen; every DMA channel and timer stopped; the display registers of
// both engines zero; no VRAM bank mapped.
void resetIoRegisters(void);

// The vertical-blank interrupt on: requested by the display, enabled, and
// interrupts enabled as a whole. The handler must be in place first.
void enableVBlankInterrupt(void);
