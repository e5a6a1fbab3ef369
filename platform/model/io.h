// The model's I/O registers as state, apart from their presentation: the
// decoder (bus.cpp) is the only writer; compose, the vertical blank and the
// tests read them here. Portable: nothing here depends on the host system.
#pragma once

#include <cstdint>

namespace model {

// All registers zero, as before any start-up, and the model running, so
// that the bus accepts accesses; then the start-up's register state
// (reset.h), written through the bus.
void ioPowerOn();
// The bus refuses every access until the next ioPowerOn.
void ioPowerOff();
bool ioPoweredOn();

// The value the register at `address` (a REG_ address of registers.h)
// holds as the hardware sees it; reading it has no effect.
uint32_t ioValue(uint32_t address);
// An address register's value as wide as a host pointer (busWriteAddress).
uintptr_t ioPointer(uint32_t address);
// The register's name, or null for an address that is no register's.
const char* ioName(uint32_t address);

// Time in the model passes only in the vertical-blank wait: before the
// first one the display is at line 0, after it at the start of vertical
// blank (line 192), which DISPSTAT and VCOUNT read back.
void ioEnterVBlank();

// Whether a BIOS wait for vertical blank can end: the display requests
// the interrupt, it is enabled, and interrupts are on.
bool ioVBlankInterruptOn();

} // namespace model
