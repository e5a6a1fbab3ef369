// The platform operations the program uses: display control of the two 2D
// engines, VRAM bank mapping, bitmap background set-up, DMA block copy and the
// BIOS wait for vertical blank. They are written once (ds.cpp) as register
// writes through the bus, which each backend provides: the DS hardware
// (platform/nds) and the device model (platform/model) on Linux
// (platform/host) and in a web page (platform/web). swiWaitForVBlank alone
// is each backend's own; backend.h lists all a backend supplies. The
// program's code includes only this header and never knows which one it
// runs on.
#pragma once

#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;

#ifdef __cplusplus
extern "C" {
#endif

// Display control (DISPCNT): bits 0-2 BG mode, bits 8-12 layer enables,
// bits 16-17 display mode (1 = graphics).
#define MODE_5_2D 0x10005u
#define DISPLAY_BG3_ACTIVE 0x800u

void videoSetMode(u32 mode); // main engine, DISPCNT
void videoSetModeSub(u32 mode); // sub engine, DISPCNT_SUB

// VRAM bank control values: bits 0-2 select the bank's use (MST), bits 3-4
// its offset. The setter enables the bank (bit 7) as it writes the value.
enum VRAM_A_TYPE { VRAM_A_MAIN_BG = 1 };
enum VRAM_B_TYPE { VRAM_B_MAIN_BG_0x06020000 = 1 | (1 << 3) };
enum VRAM_C_TYPE { VRAM_C_SUB_BG = 4 };
enum VRAM_D_TYPE { VRAM_D_MAIN_BG_0x06060000 = 1 | (3 << 3) };

void vramSetBankA(VRAM_A_TYPE a); // VRAMCNT_A
void vramSetBankB(VRAM_B_TYPE b); // VRAMCNT_B
void vramSetBankC(VRAM_C_TYPE c); // VRAMCNT_C
void vramSetBankD(VRAM_D_TYPE d); // VRAMCNT_D

// Background set-up. The low 16 bits of a size are the BGxCNT bits that
// select it (bit 2 and bit 7: direct-colour bitmap; bits 14-15: 256 x 256);
// bit 18 marks the size as a bitmap one.
enum BgType { BgType_Bmp16 = 5 };
enum BgSize { BgSize_B16_256x256 = 0x44084 };

// Sets background `layer` (2 or 3, the extended backgrounds) up as a 16-bit
// bitmap of `size` from the engine's background memory, `mapBase` 16 KB
// steps (0-31) in, with an identity affine matrix and no scroll; tileBase is
// not used. Returns the background's id: the layer for the main engine,
// layer + 4 for the sub. Any other layer, base, type or size is not set up
// and gets -1, with no register written.
int bgInit(int layer, BgType type, BgSize size, int mapBase, int tileBase);
int bgInitSub(int layer, BgType type, BgSize size, int mapBase, int tileBase);

// Copies `size` bytes in 16-bit units on DMA channel 3 and returns when the
// transfer has finished; a copy longer than one transfer (0x1FFFFF units)
// goes in several. Both addresses are even; an odd last byte is not copied.
void dmaCopy(const void* source, void* dest, u32 size);

// BIOS call 5: returns when the next vertical blank after the call begins.
void swiWaitForVBlank(void);

#ifdef __cplusplus
}
#endif
