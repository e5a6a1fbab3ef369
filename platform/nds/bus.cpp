// The bus on the DS: each access is one volatile load or store of its
// width, which the ARM946E-S issues as is to the uncached I/O region.
//
// The program's stores to video memory (bufferable) and to main RAM
// (write-through, which the ARM946E-S buffers too) may still wait in the
// write buffer (start.S). A register write can start something that reads
// or writes that memory on its own (a DMA copy, a bank mapping, the
// display), so the buffer is drained before each one. A register read
// bypasses the buffer and needs no drain: what the program reads back
// from registers (the DMA's busy bit, the scan line) does not depend on
// stores still in it.
#include "backend.h"

namespace {

inline void drainWriteBuffer() { asm volatile("mcr p15, 0, %0, c7, c10, 4" : : "r"(0) : "memory"); }

} // namespace

void busWrite8(u32 address, u8 value)
{
    drainWriteBuffer();
    *(volatile u8*)address = value;
}

void busWrite16(u32 address, u16 value)
{
    drainWriteBuffer();
    *(volatile u16*)address = value;
}

void busWrite32(u32 address, u32 value)
{
    drainWriteBuffer();
    *(volatile u32*)address = value;
}

u8 busRead8(u32 address) { return *(volatile u8*)address; }
u16 busRead16(u32 address) { return *(volatile u16*)address; }
u32 busRead32(u32 address) { return *(volatile u32*)address; }

void busWriteAddress(u32 address, const volatile void* pointer) { busWrite32(address, (u32)pointer); }
