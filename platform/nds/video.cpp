// The display operations of ds.h as register writes on the DS ARM9.
#include "ds.h"
#include "registers.h"

void videoSetMode(u32 mode)
{
    REG_DISPCNT = mode;
}

void videoSetModeSub(u32 mode)
{
    REG_DISPCNT_SUB = mode;
}

void vramSetBankA(VRAM_A_TYPE a)
{
    REG_VRAMCNT_A = VRAM_ENABLE | a;
}

void vramSetBankB(VRAM_B_TYPE b)
{
    REG_VRAMCNT_B = VRAM_ENABLE | b;
}

void vramSetBankC(VRAM_C_TYPE c)
{
    REG_VRAMCNT_C = VRAM_ENABLE | c;
}

void vramSetBankD(VRAM_D_TYPE d)
{
    REG_VRAMCNT_D = VRAM_ENABLE | d;
}

// Only the extended backgrounds 2 and 3 can show a bitmap; each has its own
// affine block (BG2 at +0x20, BG3 at +0x30). Any other layer is left alone
// and gets no id (-1): its "affine block" would be other registers. The
// bitmap base is mapBase in 16 KB steps (BGxCNT bits 8-12, so 0-31);
// tileBase has no meaning for a direct-colour bitmap, whose bits 2 and 7 the
// size value already carries.
static bool setUpBitmapBackground(u32 engine, int layer, BgSize size, int mapBase)
{
    if (layer != 2 && layer != 3)
        return false;
    const u32 control = 0x04000008u + engine + 2u * (u32)layer;
    const u32 affine = 0x04000020u + engine + 0x10u * (u32)(layer - 2);

    REG16(control) = (u16)((size & 0xFFFFu) | (((u32)mapBase & 0x1Fu) << 8));
    REG16(affine + 0x0) = 0x100; // PA: one pixel per pixel across
    REG16(affine + 0x2) = 0;     // PB
    REG16(affine + 0x4) = 0;     // PC
    REG16(affine + 0x6) = 0x100; // PD: one pixel per pixel down
    REG32(affine + 0x8) = 0;     // X: no scroll
    REG32(affine + 0xC) = 0;     // Y
    return true;
}

int bgInit(int layer, BgType type, BgSize size, int mapBase, int tileBase)
{
    (void)type; // the only type there is, a 16-bit bitmap, is implied by size
    (void)tileBase;
    return setUpBitmapBackground(0, layer, size, mapBase) ? layer : -1;
}

int bgInitSub(int layer, BgType type, BgSize size, int mapBase, int tileBase)
{
    (void)type;
    (void)tileBase;
    return setUpBitmapBackground(DISPLAY_ENGINE_B_OFFSET, layer, size, mapBase) ? layer + 4 : -1;
}

// Channel 3, 16-bit units, both addresses rising, started at once. Main RAM
// is cached write-through, so the source is already in memory; video memory
// is not cached, so nothing needs flushing either way.
//
// The unit count is 21 bits and a count of 0 means 0x200000 units (4 MB):
// so a size of 0 (or 1) copies nothing rather than everything, and a size
// beyond one transfer goes in several.
void dmaCopy(const void* source, void* dest, u32 size)
{
    u32 from = (u32)source;
    u32 to = (u32)dest;
    for (u32 units = size >> 1; units > 0;) {
        const u32 count = units < DMA_MAX_UNITS ? units : DMA_MAX_UNITS;
        REG_DMA3_SAD = from;
        REG_DMA3_DAD = to;
        REG_DMA3_CR = DMA_ENABLE | count;
        while (REG_DMA3_CR & DMA_ENABLE)
            ;
        from += 2 * count;
        to += 2 * count;
        units -= count;
    }
}
