// What a backend supplies. The program calls only ds.h, whose operations
// are written once (ds.cpp) as register writes through the bus below; a
// backend is everything under that. There are three:
//
//   platform/nds    the DS itself: volatile accesses, the BIOS wait, start.S
//                   and initSystem (nds/system.h)
//   platform/host   the device model (platform/model) on Linux: VRAM in shared
//                   memory,
//                   a window, files at power-off (host/device.h)
//   platform/web    the device model in a web page: VRAM in the module's
//                   memory, the page's clock and canvas (web/backend.cpp)
//
// A new backend defines every function of sections 1 to 3; one built on the
// device model (platform/model) gets section 1 from the model's decoder and
// defines section 4 instead.
#pragma once

#include "ds.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- 1. The bus -----------------------------------------------------------
// The platform's one way to the I/O registers: a read or write of 8, 16 or
// 32 bits at an address of registers.h. On the DS a bus access is a
// volatile access (nds/bus.cpp); on the device model it goes to the model's
// address decoder (model/bus.cpp), which acts as the hardware would. Video
// memory is not reached through here: the program stores pixels with plain
// pointers on every backend.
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

// ---- 2. The vertical-blank wait -------------------------------------------
// swiWaitForVBlank (declared in ds.h): returns when the next vertical blank
// after the call begins. The DS calls the BIOS (nds/bios.s). A model-based
// backend first calls model::checkVBlankWait (model/io.h), which stops the
// program where the wait could never end, then presents the frame and
// returns at the blank its clock gives.

// ---- 3. The start-up ------------------------------------------------------
// Before main, the backend powers the machine on: resetIoRegisters, then
// enableVBlankInterrupt once its vertical blank can be waited for
// (reset.h). The DS's start.S calls initSystem; the host device's start-up
// is an .init_array entry that also reads the command line
// (host/startup.cpp); the page's is a constructor (web/backend.cpp). The
// device model's ioPowerOn does both register steps.

#ifdef __cplusplus
}

// ---- 4. VRAM placement, for a backend on the device model -----------------
// The memory of banks A to D and making it appear at a DS address: the
// Linux host gives each bank shared memory and maps it at the bank's DS
// address (host/vram_shared_memory.cpp); the page keeps the banks as its own memory at
// those addresses (web/vram_placement.cpp). Called by model/vram.cpp only,
// except vramBankContents.
#include <cstdint>
#include <string>

namespace model {

// The four banks, zero-filled, placed nowhere.
bool vramCreateBanks(std::string& error);
void vramDestroyBanks();

// Makes the bank appear at DS address `to` instead of `from` (0: nowhere),
// contents and all. On failure the bank stays where it was.
bool vramPlaceBank(int bank, uint32_t from, uint32_t to, std::string& error);

// The bank's memory as the device sees it, readable whether mapped or not.
const uint16_t* vramBankContents(int bank);

} // namespace model
#endif
