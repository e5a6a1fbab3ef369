// The model's address decoder: every bus access of the shared platform code
// lands here, like an emulator's I/O write. An access is split over the
// registers it covers (so a 16-bit write to the upper half of DMA3CNT, or
// a 32-bit write over VRAMCNT_A to _D, does what it does on the DS); each
// register's new value is checked against what the model can show, then
// stored, then acted on: a bank is mapped when its VRAMCNT is written, DMA
// channel 3 copies when its control is written with the enable bit.
//
// What the model does not cover is refused, naming the register and the
// value, rather than shown wrongly. Registers whose values cannot change
// the picture (BG0-BG2, scrolling of an affine background, windows while
// DISPCNT cannot switch them on, ...) are simply kept.
#include "backend.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <string>

#include "dma.h"
#include "fatal.h"
#include "io.h"
#include "registers.h"
#include "reset.h"
#include "vram.h"

namespace model {
namespace {

struct Register {
    const char* name;
    uint32_t address;
    uint32_t size;
};

constexpr Register REGISTERS[] = {
#define ENTRY(name, address, size) {#name, address, size},
    DS_IO_REGISTERS(ENTRY)
#undef ENTRY
};
constexpr int REGISTER_COUNT = static_cast<int>(std::size(REGISTERS));

// Which register each byte of the I/O area belongs to (-1: none), for the
// two stretches that hold registers: 1 KiB from engine A's DISPCNT and from engine B's.
constexpr uint32_t IO_BASE = REG_DISPCNT; // the I/O area begins with it
constexpr uint32_t STRETCH = 0x400;
using ByteOwners = std::array<int16_t, 2 * STRETCH>;

constexpr int stretchIndex(uint32_t address)
{
    const uint32_t offset = address - IO_BASE;
    if (offset < STRETCH)
        return static_cast<int>(offset);
    if (offset - ENGINE_B_OFFSET < STRETCH)
        return static_cast<int>(STRETCH + offset - ENGINE_B_OFFSET);
    return -1;
}

constexpr ByteOwners makeByteOwners()
{
    ByteOwners owners{};
    owners.fill(-1);
    for (int r = 0; r < REGISTER_COUNT; ++r)
        for (uint32_t b = 0; b < REGISTERS[r].size; ++b)
            owners[stretchIndex(REGISTERS[r].address + b)] = static_cast<int16_t>(r);
    return owners;
}
constexpr ByteOwners BYTE_OWNERS = makeByteOwners();

int ownerOf(uint32_t address)
{
    const int index = stretchIndex(address);
    return index < 0 ? -1 : BYTE_OWNERS[index];
}

// Trivially constructed: the program's start-up may reach the bus before
// this library's constructors have run.
struct IoState {
    bool poweredOn;
    bool inVBlank;
    uint32_t value[REGISTER_COUNT];
    uintptr_t pointer[REGISTER_COUNT]; // address registers, full width
};
constinit IoState io{};

int indexOf(uint32_t address)
{
    const int r = ownerOf(address);
    if (r < 0 || REGISTERS[r].address != address)
        fatal("0x%08X is not the address of a register the host device models", address);
    return r;
}

std::string hex(uint32_t value, uint32_t bytes)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", static_cast<int>(2 * bytes), value);
    return text;
}

[[noreturn]] void refuse(int r, uint32_t value, const std::string& why)
{
    fatal("%s = %s: %s", REGISTERS[r].name, hex(value, REGISTERS[r].size).c_str(), why.c_str());
}

// Why the model cannot show a display-control value, or null if it can.
const char* displayControlRefusal(uint32_t value, bool engineA)
{
    const uint32_t displayMode = (value >> 16) & 3;
    if (displayMode > 1)
        return engineA ? "VRAM and main-memory display are not modelled" : "engine B has no display mode above 1";
    if (displayMode == 0)
        return nullptr; // off: the screen is white whatever else is set
    if (value & 0xF700)
        return "only background 3 is modelled (no other layers, sprites or windows)";
    const uint32_t bgMode = value & 7;
    if ((value & DISPCNT_BG3) && (bgMode < 3 || bgMode > 5))
        return "background 3 is modelled only as an extended background (modes 3-5)";
    return nullptr;
}

// Why a value is refused for the register, or null. Checked before the
// value is stored, so a refused write changes nothing.
const char* refusal(uint32_t address, uint32_t value)
{
    switch (address) {
    case REG_DISPCNT:
    case REG_DISPCNT_SUB:
        return displayControlRefusal(value, address == REG_DISPCNT);
    case REG_DISPSTAT:
        return value & 0x30 ? "only the vertical-blank interrupt request (bit 3) is modelled" : nullptr;
    case REG_VCOUNT:
        return "writing VCOUNT moves the scanline, which is not modelled";
    case REG_BG3CNT:
    case REG_BG3CNT_SUB:
        if (value & BGCNT_MOSAIC)
            return "mosaic is not modelled";
        return value == 0 || (value & BGCNT_DIRECT_COLOUR_BITMAP) == BGCNT_DIRECT_COLOUR_BITMAP
                   ? nullptr
                   : "background 3 is modelled only as a direct-colour bitmap";
    case REG_BLDCNT:
    case REG_BLDCNT_SUB:
        return value & 0xC0 ? "colour effects are not modelled" : nullptr;
    case REG_MASTER_BRIGHT:
    case REG_MASTER_BRIGHT_SUB:
        return value & 0xC000 ? "master brightness is not modelled" : nullptr;
    case REG_DISPCAPCNT:
        return value & (1u << 31) ? "display capture is not modelled" : nullptr;
    case REG_DMA0CNT:
    case REG_DMA1CNT:
    case REG_DMA2CNT:
        return value & DMA_ENABLE ? "only DMA channel 3 is modelled" : nullptr;
    case REG_TM0CNT_H:
    case REG_TM1CNT_H:
    case REG_TM2CNT_H:
    case REG_TM3CNT_H:
        return value & TM_START ? "timers are not modelled" : nullptr;
    case REG_IE:
        return value & ~IRQ_VBLANK ? "only the vertical-blank interrupt (bit 0) is modelled" : nullptr;
    case REG_VRAMCNT_E:
    case REG_VRAMCNT_F:
    case REG_VRAMCNT_G:
    case REG_VRAMCNT_H:
    case REG_VRAMCNT_I:
        return value & VRAMCNT_ENABLE ? "only banks A to D are modelled" : nullptr;
    case REG_POWCNT1: {
        const uint32_t on = POWCNT1_LCD | POWCNT1_2D_A | POWCNT1_2D_B;
        return (value & on) != on ? "the model keeps both LCDs and both 2D engines powered" : nullptr;
    }
    }
    return nullptr;
}

void startDma3(int r, uint32_t control)
{
    const std::string error = dmaTransfer(control, io.pointer[indexOf(REG_DMA3SAD)], io.pointer[indexOf(REG_DMA3DAD)]);
    if (!error.empty())
        refuse(r, control, error);
    // Finished before the processor goes on; the count reads 0 then, as
    // desmume has it.
    io.value[r] = control & ~(DMA_ENABLE | DMA_MAX_UNITS);
}

bool isDmaAddressRegister(uint32_t a)
{
    return a == REG_DMA0SAD || a == REG_DMA0DAD || a == REG_DMA1SAD || a == REG_DMA1DAD || a == REG_DMA2SAD ||
           a == REG_DMA2DAD || a == REG_DMA3SAD || a == REG_DMA3DAD;
}

void writeRegister(int r, uint32_t value)
{
    const uint32_t address = REGISTERS[r].address;
    if (const char* why = refusal(address, value))
        refuse(r, value, why);
    if (isDmaAddressRegister(address)) // a DS address: the same on the host
        io.pointer[r] = value;
    switch (address) {
    case REG_IF: // writing 1 acknowledges; in the model nothing is ever
        return; // pending, as the vertical blank ends the BIOS wait itself
    case REG_DISPSTAT: // bits 0-2 are the display's state, read only
        io.value[r] = value & ~7u;
        return;
    case REG_DMA3CNT:
        io.value[r] = value;
        if (value & DMA_ENABLE)
            startDma3(r, value);
        return;
    case REG_VRAMCNT_A:
    case REG_VRAMCNT_B:
    case REG_VRAMCNT_C:
    case REG_VRAMCNT_D: {
        std::string error;
        if (!vramMapBank(static_cast<int>(address - REG_VRAMCNT_A), static_cast<uint8_t>(value), error))
            refuse(r, value, error);
        io.value[r] = value;
        return;
    }
    }
    io.value[r] = value;
}

uint32_t readRegister(int r)
{
    switch (REGISTERS[r].address) {
    case REG_DISPSTAT:
        return io.value[r] | (io.inVBlank ? DISPSTAT_IN_VBLANK : 0u);
    case REG_VCOUNT:
        return io.inVBlank ? 192 : 0;
    }
    return io.value[r];
}

constexpr uint32_t lowBytes(uint32_t bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

// Calls each(register, byte offset in it, byte count, byte offset in the
// access) for every register the access covers, lowest first; refuses an
// access that is unaligned, made before power-on, or reaches a byte that
// belongs to no register.
template <typename Each>
void decode(bool writing, uint32_t address, uint32_t size, uint32_t value, Each each)
{
    const char* kind = writing ? "write" : "read";
    if (!io.poweredOn)
        fatal("bus %s%u at 0x%08X: the host device is not started", kind, 8 * size, address);
    if (address % size)
        fatal("bus %s%u at 0x%08X: not aligned to its width", kind, 8 * size, address);
    for (uint32_t offset = 0; offset < size;) {
        const int r = ownerOf(address + offset);
        if (r < 0)
            fatal("bus %s%u at 0x%08X%s: 0x%08X is no register the host device models", kind, 8 * size, address,
                  writing ? (" of " + hex(value, size)).c_str() : "", address + offset);
        const uint32_t inRegister = address + offset - REGISTERS[r].address;
        const uint32_t bytes = std::min(REGISTERS[r].size - inRegister, size - offset);
        each(r, inRegister, bytes, offset);
        offset += bytes;
    }
}

void write(uint32_t address, uint32_t size, uint32_t value)
{
    decode(true, address, size, value, [&](int r, uint32_t at, uint32_t bytes, uint32_t from) {
        const uint32_t mask = lowBytes(bytes) << (8 * at);
        const uint32_t part = ((value >> (8 * from)) & lowBytes(bytes)) << (8 * at);
        writeRegister(r, (io.value[r] & ~mask) | part);
    });
}

uint32_t read(uint32_t address, uint32_t size)
{
    uint32_t value = 0;
    decode(false, address, size, 0, [&](int r, uint32_t at, uint32_t bytes, uint32_t into) {
        value |= ((readRegister(r) >> (8 * at)) & lowBytes(bytes)) << (8 * into);
    });
    return value;
}

} // namespace

void ioPowerOn()
{
    io = IoState{};
    io.poweredOn = true;
    resetIoRegisters();
    enableVBlankInterrupt();
}

void ioPowerOff() { io = IoState{}; }
bool ioPoweredOn() { return io.poweredOn; }

uint32_t ioValue(uint32_t address) { return io.value[indexOf(address)]; }
uintptr_t ioPointer(uint32_t address) { return io.pointer[indexOf(address)]; }

const char* ioName(uint32_t address)
{
    const int r = ownerOf(address);
    return r >= 0 && REGISTERS[r].address == address ? REGISTERS[r].name : nullptr;
}

void ioEnterVBlank() { io.inVBlank = true; }

bool ioVBlankInterruptOn()
{
    return (ioValue(REG_DISPSTAT) & DISPSTAT_VBLANK_IRQ) && (ioValue(REG_IE) & IRQ_VBLANK) && (ioValue(REG_IME) & 1);
}

} // namespace model

void busWrite8(u32 address, u8 value) { model::write(address, 1, value); }
void busWrite16(u32 address, u16 value) { model::write(address, 2, value); }
void busWrite32(u32 address, u32 value) { model::write(address, 4, value); }
u8 busRead8(u32 address) { return static_cast<u8>(model::read(address, 1)); }
u16 busRead16(u32 address) { return static_cast<u16>(model::read(address, 2)); }
u32 busRead32(u32 address) { return model::read(address, 4); }

void busWriteAddress(u32 address, const volatile void* pointer)
{
    if (!model::isDmaAddressRegister(address))
        model::fatal("busWriteAddress at 0x%08X: not a DMA address register", address);
    const auto full = reinterpret_cast<uintptr_t>(pointer);
    model::write(address, 4, static_cast<uint32_t>(full));
    model::io.pointer[model::indexOf(address)] = full;
}
