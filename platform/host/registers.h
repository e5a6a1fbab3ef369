// The I/O registers of the modelled DS that the program reaches, each under
// the name and address the hardware documentation gives it. This is plain
// state: the operations (ops.cpp) write it, compose.cpp reads it.
#pragma once

#include <cstdint>

namespace host {

// One 2D engine's display control and its background 3 (an extended
// affine background in modes 3-5). Main engine at 0x04000000, sub at 0x04001000.
struct EngineRegisters {
    uint32_t dispcnt; // +0x00: bits 0-2 BG mode, 7 forced blank, 8-12 layers, 16-17 display mode
    uint16_t bg3cnt;  // +0x0E: bit 2 + bit 7 direct-colour bitmap, 8-12 base, 13 wrap, 14-15 size
    int16_t bg3pa;    // +0x30: affine matrix, 8.8 fixed point
    int16_t bg3pb;    // +0x32
    int16_t bg3pc;    // +0x34
    int16_t bg3pd;    // +0x36
    int32_t bg3x;     // +0x38: reference point, 20.8 fixed point (28 bits, sign-extended)
    int32_t bg3y;     // +0x3C
};

// DMA channel 3, the one the program copies with.
struct DmaChannel {
    uint32_t source;  // 0x040000D4 (SAD)
    uint32_t dest;    // 0x040000D8 (DAD)
    uint32_t control; // 0x040000DC (CNT): bit 31 enable/busy, bit 26 32-bit units, 0-20 count
};

struct Registers {
    uint16_t powcnt1;    // 0x04000304
    uint16_t dispstat;   // 0x04000004: bit 3 vertical-blank interrupt request
    uint16_t ime;        // 0x04000208: bit 0 interrupts enabled
    uint32_t ie;         // 0x04000210: bit 0 vertical blank
    uint8_t vramcnt[4];  // 0x04000240-0x04000243, banks A-D: bits 0-2 MST, 3-4 offset, 7 enable
    EngineRegisters main;
    EngineRegisters sub;
    DmaChannel dma3;
};

// Register bits the model acts on.
constexpr uint16_t POWCNT1_LCD = 1u << 0;
constexpr uint16_t POWCNT1_2D_A = 1u << 1;
constexpr uint16_t POWCNT1_2D_B = 1u << 9;
constexpr uint16_t POWCNT1_SWAP = 1u << 15; // set: main engine on the upper screen
constexpr uint16_t DISPSTAT_VBLANK_IRQ = 1u << 3;
constexpr uint32_t IE_VBLANK = 1u << 0;
constexpr uint8_t VRAMCNT_ENABLE = 1u << 7;
constexpr uint32_t DMA_ENABLE = 1u << 31;
constexpr uint32_t DMA_32BIT = 1u << 26;
constexpr uint32_t DMA_COUNT_MASK = 0x1FFFFF;

// The state the start-up (initSystem) leaves: both engines powered with the
// main engine on the upper screen, DMA stopped, display registers zero, no
// bank mapped, the vertical-blank interrupt on.
Registers registersAfterStartup();

} // namespace host
