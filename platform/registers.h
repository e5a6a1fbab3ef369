// The ARM9 I/O registers of the DS that the platform reaches, a register a
// line, under the names the public hardware documentation (GBATEK) gives
// them, with the bits we use. Both backends take their addresses from here:
// the DS build writes them with volatile accesses, the host device decodes
// them (model/bus.cpp) and names them in its messages from the same list.
// Engine B's copy of an engine A register carries the suffix _SUB.
#pragma once

#include "ds.h"

// X(NAME, address, size in bytes)
#define DS_IO_REGISTERS(X)                                                                                                   \
    /* 2D engine A (main): display, backgrounds, windows, blending */                                                        \
    X(DISPCNT, 0x04000000, 4) /* display control */                                                                          \
    X(DISPSTAT, 0x04000004, 2) /* display status, interrupt requests */                                                      \
    X(VCOUNT, 0x04000006, 2) /* current scanline */                                                                          \
    X(BG0CNT, 0x04000008, 2)                                                                                                 \
    X(BG1CNT, 0x0400000A, 2)                                                                                                 \
    X(BG2CNT, 0x0400000C, 2)                                                                                                 \
    X(BG3CNT, 0x0400000E, 2) /* background 3 control */                                                                      \
    X(BG0HOFS, 0x04000010, 2)                                                                                                \
    X(BG0VOFS, 0x04000012, 2)                                                                                                \
    X(BG1HOFS, 0x04000014, 2)                                                                                                \
    X(BG1VOFS, 0x04000016, 2)                                                                                                \
    X(BG2HOFS, 0x04000018, 2)                                                                                                \
    X(BG2VOFS, 0x0400001A, 2)                                                                                                \
    X(BG3HOFS, 0x0400001C, 2)                                                                                                \
    X(BG3VOFS, 0x0400001E, 2)                                                                                                \
    X(BG2PA, 0x04000020, 2)                                                                                                  \
    X(BG2PB, 0x04000022, 2)                                                                                                  \
    X(BG2PC, 0x04000024, 2)                                                                                                  \
    X(BG2PD, 0x04000026, 2)                                                                                                  \
    X(BG2X, 0x04000028, 4)                                                                                                   \
    X(BG2Y, 0x0400002C, 4)                                                                                                   \
    X(BG3PA, 0x04000030, 2) /* BG3 affine matrix, 8.8 fixed point */                                                         \
    X(BG3PB, 0x04000032, 2)                                                                                                  \
    X(BG3PC, 0x04000034, 2)                                                                                                  \
    X(BG3PD, 0x04000036, 2)                                                                                                  \
    X(BG3X, 0x04000038, 4) /* BG3 reference point, 20.8 in 28 bits */                                                        \
    X(BG3Y, 0x0400003C, 4)                                                                                                   \
    X(WIN0H, 0x04000040, 2)                                                                                                  \
    X(WIN1H, 0x04000042, 2)                                                                                                  \
    X(WIN0V, 0x04000044, 2)                                                                                                  \
    X(WIN1V, 0x04000046, 2)                                                                                                  \
    X(WININ, 0x04000048, 2)                                                                                                  \
    X(WINOUT, 0x0400004A, 2)                                                                                                 \
    X(MOSAIC, 0x0400004C, 2)                                                                                                 \
    X(BLDCNT, 0x04000050, 2)                                                                                                 \
    X(BLDALPHA, 0x04000052, 2)                                                                                               \
    X(BLDY, 0x04000054, 2)                                                                                                   \
    X(DISP3DCNT, 0x04000060, 2) /* 3D display control */                                                                     \
    X(DISPCAPCNT, 0x04000064, 4) /* display capture control */                                                               \
    X(MASTER_BRIGHT, 0x0400006C, 2)                                                                                          \
    /* DMA channels 0-3 */                                                                                                   \
    X(DMA0SAD, 0x040000B0, 4)                                                                                                \
    X(DMA0DAD, 0x040000B4, 4)                                                                                                \
    X(DMA0CNT, 0x040000B8, 4)                                                                                                \
    X(DMA1SAD, 0x040000BC, 4)                                                                                                \
    X(DMA1DAD, 0x040000C0, 4)                                                                                                \
    X(DMA1CNT, 0x040000C4, 4)                                                                                                \
    X(DMA2SAD, 0x040000C8, 4)                                                                                                \
    X(DMA2DAD, 0x040000CC, 4)                                                                                                \
    X(DMA2CNT, 0x040000D0, 4)                                                                                                \
    X(DMA3SAD, 0x040000D4, 4) /* source address */                                                                           \
    X(DMA3DAD, 0x040000D8, 4) /* destination address */                                                                      \
    X(DMA3CNT, 0x040000DC, 4) /* bits 0-20 units, 21-31 control */                                                           \
    X(DMA0FILL, 0x040000E0, 4)                                                                                               \
    X(DMA1FILL, 0x040000E4, 4)                                                                                               \
    X(DMA2FILL, 0x040000E8, 4)                                                                                               \
    X(DMA3FILL, 0x040000EC, 4)                                                                                               \
    /* Timers 0-3: counter/reload, control */                                                                                \
    X(TM0CNT_L, 0x04000100, 2)                                                                                               \
    X(TM0CNT_H, 0x04000102, 2)                                                                                               \
    X(TM1CNT_L, 0x04000104, 2)                                                                                               \
    X(TM1CNT_H, 0x04000106, 2)                                                                                               \
    X(TM2CNT_L, 0x04000108, 2)                                                                                               \
    X(TM2CNT_H, 0x0400010A, 2)                                                                                               \
    X(TM3CNT_L, 0x0400010C, 2)                                                                                               \
    X(TM3CNT_H, 0x0400010E, 2)                                                                                               \
    /* Interrupts */                                                                                                         \
    X(IME, 0x04000208, 4) /* master enable */                                                                                \
    X(IE, 0x04000210, 4) /* enabled sources */                                                                               \
    X(IF, 0x04000214, 4) /* pending sources; write 1 to acknowledge */                                                       \
    /* Memory control */                                                                                                     \
    X(VRAMCNT_A, 0x04000240, 1) /* bits 0-2 MST (use), 3-4 offset, 7 enable */                                               \
    X(VRAMCNT_B, 0x04000241, 1)                                                                                              \
    X(VRAMCNT_C, 0x04000242, 1)                                                                                              \
    X(VRAMCNT_D, 0x04000243, 1)                                                                                              \
    X(VRAMCNT_E, 0x04000244, 1)                                                                                              \
    X(VRAMCNT_F, 0x04000245, 1)                                                                                              \
    X(VRAMCNT_G, 0x04000246, 1)                                                                                              \
    X(WRAMCNT, 0x04000247, 1) /* shared WRAM split: left as the loader set it */                                             \
    X(VRAMCNT_H, 0x04000248, 1)                                                                                              \
    X(VRAMCNT_I, 0x04000249, 1)                                                                                              \
    X(POWCNT1, 0x04000304, 2) /* power of the LCDs and the engines */                                                        \
    /* 2D engine B (sub): the same registers at +0x1000 */                                                                   \
    X(DISPCNT_SUB, 0x04001000, 4)                                                                                            \
    X(BG0CNT_SUB, 0x04001008, 2)                                                                                             \
    X(BG1CNT_SUB, 0x0400100A, 2)                                                                                             \
    X(BG2CNT_SUB, 0x0400100C, 2)                                                                                             \
    X(BG3CNT_SUB, 0x0400100E, 2)                                                                                             \
    X(BG0HOFS_SUB, 0x04001010, 2)                                                                                            \
    X(BG0VOFS_SUB, 0x04001012, 2)                                                                                            \
    X(BG1HOFS_SUB, 0x04001014, 2)                                                                                            \
    X(BG1VOFS_SUB, 0x04001016, 2)                                                                                            \
    X(BG2HOFS_SUB, 0x04001018, 2)                                                                                            \
    X(BG2VOFS_SUB, 0x0400101A, 2)                                                                                            \
    X(BG3HOFS_SUB, 0x0400101C, 2)                                                                                            \
    X(BG3VOFS_SUB, 0x0400101E, 2)                                                                                            \
    X(BG2PA_SUB, 0x04001020, 2)                                                                                              \
    X(BG2PB_SUB, 0x04001022, 2)                                                                                              \
    X(BG2PC_SUB, 0x04001024, 2)                                                                                              \
    X(BG2PD_SUB, 0x04001026, 2)                                                                                              \
    X(BG2X_SUB, 0x04001028, 4)                                                                                               \
    X(BG2Y_SUB, 0x0400102C, 4)                                                                                               \
    X(BG3PA_SUB, 0x04001030, 2)                                                                                              \
    X(BG3PB_SUB, 0x04001032, 2)                                                                                              \
    X(BG3PC_SUB, 0x04001034, 2)                                                                                              \
    X(BG3PD_SUB, 0x04001036, 2)                                                                                              \
    X(BG3X_SUB, 0x04001038, 4)                                                                                               \
    X(BG3Y_SUB, 0x0400103C, 4)                                                                                               \
    X(WIN0H_SUB, 0x04001040, 2)                                                                                              \
    X(WIN1H_SUB, 0x04001042, 2)                                                                                              \
    X(WIN0V_SUB, 0x04001044, 2)                                                                                              \
    X(WIN1V_SUB, 0x04001046, 2)                                                                                              \
    X(WININ_SUB, 0x04001048, 2)                                                                                              \
    X(WINOUT_SUB, 0x0400104A, 2)                                                                                             \
    X(MOSAIC_SUB, 0x0400104C, 2)                                                                                             \
    X(BLDCNT_SUB, 0x04001050, 2)                                                                                             \
    X(BLDALPHA_SUB, 0x04001052, 2)                                                                                           \
    X(BLDY_SUB, 0x04001054, 2)                                                                                               \
    X(MASTER_BRIGHT_SUB, 0x0400106C, 2)

// Turns one entry of the list into a typed constant: X(BG3X, 0x04000038, 4) becomes constexpr u32
// REG_BG3X = 0x04000038. The semicolon sits inside the macro because nothing separates the entries
// in the list. The size column is dropped here, so the constant does not carry the access width
// and the caller has to pick the matching bus function. That matters for neighbours: DISPSTAT is 2
// bytes at 0x04000004, and a 32-bit write there would also reach VCOUNT at 0x04000006. No REG_
// name from the list may already be a macro at this point, or the pasted name would be replaced.
#define DS_IO_REGISTER_ADDRESS(name, address, size) constexpr u32 REG_##name = address;
// Runs the whole list through the macro above, giving one REG_ constant per register. They are
// addresses, not accesses: REG_IE alone reads nothing, and busRead32(REG_IE) performs the load.
// Being constexpr at namespace scope, they have internal linkage, so several source files can
// include this header without clashing at link time. A name listed twice fails to compile, but an
// address listed twice passes unnoticed. The helper macro is undefined right after, while the list
// itself stays available to be expanded again with a different X, for example to get the sizes or
// the names as text.
DS_IO_REGISTERS(DS_IO_REGISTER_ADDRESS)
#undef DS_IO_REGISTER_ADDRESS

// Engine B's registers are engine A's moved by this much.
constexpr u32 ENGINE_B_OFFSET = REG_DISPCNT_SUB - REG_DISPCNT;

// DISPCNT: bits 0-2 BG mode, 7 forced blank, 8-12 layer enables (BG0-3,
// OBJ), 13-15 windows, 16-17 display mode (0 off, 1 graphics).
constexpr u32 DISPCNT_FORCED_BLANK = 1u << 7;
// Background n is switched on by bit 8 + n, so background 3 is bit 11, or 0x800; engine B uses the
// same bit in REG_DISPCNT_SUB. The bit only lets the layer through: BG3CNT, the affine matrix and
// the reference point decide what it shows, and forced blank hides it whatever this bit says.
// videoSetMode stores its argument as the entire register, so a mode value has to include this bit
// together with the BG mode and the display mode, or the layer goes dark.
constexpr u32 DISPCNT_BG3 = 1u << 11;

// DISPSTAT: bits 0-2 read as the state, bits 3-5 ask for interrupts.
constexpr u16 DISPSTAT_IN_VBLANK = 1u << 0;
// Value 0x0008. Setting it is only the first of several gates: the interrupt reaches the handler
// only if IRQ_VBLANK is also set in IE, bit 0 of IME is set and the CPU's own interrupt mask is
// clear. The handler address has to be in place before the last gate opens, which is why
// initSystem stores it before it enables the interrupt. Unlike DISPSTAT_IN_VBLANK, which can be
// read as set for many lines in a row, the request is raised once per frame, so counting it counts
// frames.
constexpr u16 DISPSTAT_VBLANK_IRQ = 1u << 3; // raise IRQ_VBLANK at line 192

// BGxCNT of an extended affine background: bits 2 and 7 both set make it a
// direct-colour bitmap; bit 6 mosaic, 8-12 base in 16 KB steps, 13 wrap,
// 14-15 size.
constexpr u16 BGCNT_DIRECT_COLOUR_BITMAP = (1u << 2) | (1u << 7);
// Value 0x40, clear of the two bitmap bits: 0x84 | 0x40 = 0xC4 is a direct-colour bitmap with
// mosaic. The flag only opts this background in; the block size comes from the engine's MOSAIC
// register, whose fields hold the size minus one. With MOSAIC at 0 the blocks are 1 by 1 pixel and
// the picture looks the same with or without the flag, so both registers have to be set to see an
// effect.
constexpr u16 BGCNT_MOSAIC = 1u << 6;
// Value 0x2000. When set, coordinates beyond the edge of the background come round to the other
// side; when clear, everything outside is transparent. On a bitmap 256 pixels wide, x = 256 shows
// column 0 with wrap and nothing without it. This meaning holds for affine backgrounds, so for
// layers 2 and 3 and not for 0 and 1. The bit lies directly above the base field: a base of 32
// shifted left by 8 is 0x2000 and would turn wrapping on, which the & 0x1F in
// setUpBitmapBackground prevents.
constexpr u16 BGCNT_WRAP = 1u << 13;

// DMAxCNT
constexpr u32 DMA_ENABLE = 1u << 31; // start; reads 1 while busy
// The count is in units, not bytes, so this flag changes what a given count means: 98304 bytes, a
// 256 by 192 picture at 16 bits a pixel, take 49152 units with the flag clear and 24576 with it
// set. Setting it without halving the count would move twice the data and run past the end of the
// destination. 32-bit units also need both addresses to be multiples of 4. dmaCopy leaves the flag
// clear, so it counts size >> 1 units and an odd last byte is not copied.
constexpr u32 DMA_32BIT = 1u << 26; // unit size: clear = 16-bit units
// This is 2097151 units, or 4194302 bytes in 16-bit units, two short of 4 MB. One unit more would
// carry into bit 21, which belongs to the destination address control, and leave the count field
// at 0. Longer copies therefore have to be split: for 4 MB, dmaCopy sends 0x1FFFFF units, advances
// both addresses by 0x3FFFFE, then sends the one unit left. As all 21 count bits are set, the
// value also works as a mask for the count field.
constexpr u32 DMA_MAX_UNITS = 0x1FFFFF; // bits 0-20; a count of 0 means 0x200000

// TMxCNT_H
constexpr u16 TM_START = 1u << 7;

// IE and IF
constexpr u32 IRQ_VBLANK = 1u << 0;

// VRAMCNT_x
constexpr u8 VRAMCNT_ENABLE = 1u << 7;

// POWCNT1
constexpr u16 POWCNT1_LCD = 1u << 0;
// Value 0x0002, the power of engine A's 2D part. An engine that is switched off does not take
// writes to its display registers, so this bit has to be on before DISPCNT, the BG3 registers and
// the rest are set up; values written earlier are lost.
constexpr u16 POWCNT1_2D_A = 1u << 1;
// Value 0x0200. It is not next to engine A's bit because bits 2 and 3 of this register belong to
// the 3D hardware. Both engines with the LCDs on make 0x0001 | 0x0002 | 0x0200 = 0x0203. As with
// engine A, the power has to come before any write to the _SUB display registers.
constexpr u16 POWCNT1_2D_B = 1u << 9;
// Value 0x8000, the top bit of the 16-bit register. When it is clear, engine A drives the lower
// screen and engine B the upper one. It shares the register with the power bits, so swapping the
// screens means changing this bit and keeping the others: from 0x0203 to 0x8203 and back. Writing
// 0x8000 alone would cut the power of the LCDs and both engines.
constexpr u16 POWCNT1_SWAP = 1u << 15; // set: engine A drives the upper screen
