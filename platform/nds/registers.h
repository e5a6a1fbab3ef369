// ARM9 I/O registers of the DS that this platform touches, one per line, by
// address, with the bits we use. Names follow the hardware reference.
#pragma once

#include <stdint.h>

#include "memory_map.h"

#define REG8(addr) (*(volatile uint8_t*)(addr))
#define REG16(addr) (*(volatile uint16_t*)(addr))
#define REG32(addr) (*(volatile uint32_t*)(addr))

// ---- 2D engine A (main) display; engine B (sub) is the same at +0x1000 ----
#define REG_DISPCNT REG32(0x04000000)     // display control
#define REG_DISPSTAT REG16(0x04000004)    // display status
#define DISPSTAT_VBLANK_IRQ (1u << 3)     //   raise IRQ_VBLANK at line 192
#define REG_VCOUNT REG16(0x04000006)      // current scanline (writable: never write it)
#define REG_BG3CNT REG16(0x0400000E)      // background 3 control
#define REG_BG3PA REG16(0x04000030)       // BG3 affine dx (8.8 fixed point)
#define REG_BG3PB REG16(0x04000032)       // BG3 affine dmx
#define REG_BG3PC REG16(0x04000034)       // BG3 affine dy
#define REG_BG3PD REG16(0x04000036)       // BG3 affine dmy
#define REG_BG3X REG32(0x04000038)        // BG3 reference point x (20.8)
#define REG_BG3Y REG32(0x0400003C)        // BG3 reference point y (20.8)
#define REG_DISP3DCNT REG16(0x04000060)   // 3D display control
#define REG_DISPCAPCNT REG32(0x04000064)  // display capture control
#define REG_MASTER_BRIGHT REG16(0x0400006C)

#define DISPLAY_ENGINE_B_OFFSET 0x1000u
#define REG_DISPCNT_SUB REG32(0x04001000)
#define REG_BG3CNT_SUB REG16(0x0400100E)
#define REG_BG3PA_SUB REG16(0x04001030)
#define REG_BG3PB_SUB REG16(0x04001032)
#define REG_BG3PC_SUB REG16(0x04001034)
#define REG_BG3PD_SUB REG16(0x04001036)
#define REG_BG3X_SUB REG32(0x04001038)
#define REG_BG3Y_SUB REG32(0x0400103C)
#define REG_MASTER_BRIGHT_SUB REG16(0x0400106C)

// Registers 0x008-0x05F of either engine: BG control, scroll, affine,
// windows, mosaic and blending. All zero means "nothing shown, no effects".
#define DISPLAY_BG_REGS_FIRST 0x04000008u
#define DISPLAY_BG_REGS_END 0x04000060u

// ---- DMA (channel n at 0x040000B0 + 12 n) ----
#define DMA_CHANNELS 4
#define REG_DMA_SAD(n) REG32(0x040000B0 + 12 * (n)) // source address
#define REG_DMA_DAD(n) REG32(0x040000B4 + 12 * (n)) // destination address
#define REG_DMA_CR(n) REG32(0x040000B8 + 12 * (n))  // bits 0-20 units, 21-31 control
#define REG_DMA3_SAD REG32(0x040000D4)
#define REG_DMA3_DAD REG32(0x040000D8)
#define REG_DMA3_CR REG32(0x040000DC)
#define DMA_ENABLE (1u << 31)  //   start (timing bits 27-29 = 0: at once); reads 1 while busy
#define DMA_32BIT (1u << 26)   //   unit size: clear = 16-bit units
#define DMA_MAX_UNITS 0x1FFFFFu //   bits 0-20; 0 would mean 0x200000
#define REG_DMA_FILL(n) REG32(0x040000E0 + 4 * (n)) // fill data (ARM9 only)

// ---- Timers (timer n at 0x04000100 + 4 n) ----
#define TIMERS 4
#define REG_TM_CNT_L(n) REG16(0x04000100 + 4 * (n)) // counter / reload
#define REG_TM_CNT_H(n) REG16(0x04000102 + 4 * (n)) // control; bit 7 = running

// ---- Interrupts ----
#define REG_IME REG32(0x04000208) // bit 0: master enable
#define REG_IE REG32(0x04000210)  // enabled sources
#define REG_IF REG32(0x04000214)  // pending sources; write 1 to acknowledge
#define IRQ_VBLANK (1u << 0)

// ---- Memory control ----
#define REG_VRAMCNT_A REG8(0x04000240)
#define REG_VRAMCNT_B REG8(0x04000241)
#define REG_VRAMCNT_C REG8(0x04000242)
#define REG_VRAMCNT_D REG8(0x04000243)
#define REG_VRAMCNT_E REG8(0x04000244)
#define REG_VRAMCNT_F REG8(0x04000245)
#define REG_VRAMCNT_G REG8(0x04000246)
#define REG_WRAMCNT REG8(0x04000247) // shared WRAM split; left as the loader set it
#define REG_VRAMCNT_H REG8(0x04000248)
#define REG_VRAMCNT_I REG8(0x04000249)
#define VRAM_ENABLE (1u << 7)        //   bits 0-2 MST (use), bits 3-4 offset

#define REG_POWCNT1 REG16(0x04000304)
#define POWER_LCD (1u << 0)
#define POWER_2D_A (1u << 1)
#define POWER_2D_B (1u << 9)
#define POWER_SWAP_LCDS (1u << 15) // set: engine A drives the upper screen

// ---- Data TCM words the ARM9 BIOS reads ----
#define BIOS_IRQ_FLAGS REG32(DTCM_BASE + 0x3FF8)   // IntrWait's "has happened" bits
#define BIOS_IRQ_HANDLER REG32(DTCM_BASE + 0x3FFC) // called by the BIOS IRQ vector
