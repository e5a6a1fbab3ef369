// What a backend supplies. The program calls only ds.h, whose operations
// are written once (ds.cpp) as register writes through the bus below; a
// backend is everything under that. There are four:
//
//   platform/nds    the DS itself: volatile accesses, the BIOS wait, start.S
//                   and initSystem (nds/system.cpp)
//   platform/host   the device model (platform/model) on Linux: VRAM in shared
//                   memory, a window, files at power-off (host/device.h)
//   platform/web    the device model in a web page: VRAM in the module's
//                   memory, the page's clock and canvas (web/backend.cpp)
//   platform/null   the device model alone: VRAM in the process's memory, a
//                   clock that moves only in the wait, nothing shown; the
//                   template for another backend (null/backend.cpp)
//
// A backend defines every function of sections 1 to 3. One built on the
// device model gets sections 1 and 2 from the model (model/bus.cpp, the
// decoder; model/run_control.cpp, the vertical-blank wait) and defines the
// model's primitives of sections 2 and 4 instead; a primitive it leaves out
// fails the link, naming it.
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
// after the call begins. The DS calls the BIOS (nds/bios.s). On the device
// model it is the model's run control (model/run_control.h), which counts
// the frames, powers off at the frame asked for, holds while paused and
// paces the blanks by the backend's clock, through the primitives below.

// ---- 3. The start-up ------------------------------------------------------
// Runs once before main and powers the machine on: resetIoRegisters, then
// enableVBlankInterrupt once its vertical blank can be waited for
// (reset.h). The DS's start.S calls it. A backend on the device model
// calls model::powerOn (model/run_control.h), which does both register
// steps, from it; the host device's runs from an .init_array entry, which
// reads the command line first (host/startup.cpp), the page's and the null
// backend's from a constructor.
void initSystem(void);

#ifdef __cplusplus
}

#include <cstdint>
#include <string>

namespace model {

// ---- 2. The vertical-blank wait's primitives, for a backend on the model --
// The run control calls these from swiWaitForVBlank, in this order: the
// frame is presented; at power-off the backend powers off; paced, it sleeps
// until the blank is due; while paused it waits for input.

// Seconds on the backend's clock, which never goes back.
double backendNow();
// Returns at `seconds` of backendNow's clock or soon after; a clock that
// wakes a little early is taken as it is.
void backendSleepUntil(double seconds);
// Shows `screens` (composeScreens' 256 x 384), presented frame number
// `frame` from 1, and takes the user's input, which reaches the run
// control (setPaused, advanceOneFrame, requestPowerOff). Returns false when
// the user switched the device off.
bool backendPresent(const uint16_t* screens, uint64_t frame);
// While paused: waits a little for the user's input and returns, whether
// or not any came.
void backendWaitWhilePaused();
// Switches the device off after frame `frame`, whose screens are on show:
// whatever the backend does at power-off, and then the program does not go
// on (the process ends, a PoweredOff is thrown, or the program is never
// resumed).
[[noreturn]] void backendPowerOff(const uint16_t* screens, uint64_t frame);

// ---- 4. VRAM placement, for a backend on the model ------------------------
// The memory of banks A to D and making it appear at a DS address: the
// Linux host gives each bank shared memory and maps it at the bank's DS
// address (host/vram_shared_memory.cpp). A backend whose memory at the DS
// addresses is its own takes model/vram_in_memory.cpp, which moves the
// banks by copying, and defines only vramReserve (web/vram_placement.cpp,
// null/backend.cpp). Called by model/vram.cpp only, except
// vramBankContents.

// The four banks, zero-filled, placed nowhere.
bool vramCreateBanks(std::string& error);
void vramDestroyBanks();

// Makes the bank appear at DS address `to` instead of `from` (0: nowhere),
// contents and all. On failure the bank stays where it was.
bool vramPlaceBank(int bank, uint32_t from, uint32_t to, std::string& error);

// The bank's memory as the device sees it, readable whether mapped or not.
const uint16_t* vramBankContents(int bank);

// For vram_in_memory.cpp: makes all of VRAM's DS addresses (VRAM_BASE to
// VRAM_END, model/vram.h) plain memory of the process that nothing else
// uses; false with why when they cannot be.
bool vramReserve(std::string& error);

} // namespace model
#endif
