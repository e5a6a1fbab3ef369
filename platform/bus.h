// The platform's one way to the I/O registers: a read or write of 8, 16 or
// 32 bits at an address of registers.h. On the DS a bus access is a
// volatile access (nds/bus.cpp); on the host device it goes to the model's
// address decoder (model/bus.cpp), which acts as the hardware would. Video
// memory is not reached through here: the program stores pixels with plain
// pointers on both targets.
#pragma once

#include "ds.h"

void busWrite8(u32 address, u8 value);
void busWrite16(u32 address, u16 value);
void busWrite32(u32 address, u32 value);
u8 busRead8(u32 address);
u16 busRead16(u32 address);
u32 busRead32(u32 address);

// Writes a memory address into a 32-bit address register (a DMA source or
// destination). On the DS that is busWrite32 of the pointer; where pointers
// are wider, as on a 64-bit host, the decoder keeps the whole pointer for
// the transfer and the register reads back its low 32 bits.
void busWriteAddress(u32 address, const volatile void* pointer);
