// The bus on the DS: each access is one volatile load or store of its
// width, which the ARM946E-S issues as is to the uncached I/O region.
#include "backend.h"

void busWrite8(u32 address, u8 value) { *(volatile u8*)address = value; }
void busWrite16(u32 address, u16 value) { *(volatile u16*)address = value; }
void busWrite32(u32 address, u32 value) { *(volatile u32*)address = value; }
u8 busRead8(u32 address) { return *(volatile u8*)address; }
u16 busRead16(u32 address) { return *(volatile u16*)address; }
u32 busRead32(u32 address) { return *(volatile u32*)address; }

void busWriteAddress(u32 address, const volatile void* pointer) { busWrite32(address, (u32)pointer); }
