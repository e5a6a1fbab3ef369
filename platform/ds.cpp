// The operations of ds.h, written once for every backend as what they are
// on the hardware: register writes and reads through the bus (backend.h).
// Only swiWaitForVBlank is each backend's own.
#include "ds.h"

#include "backend.h"
#include "registers.h"

void videoSetMode(u32 mode) { busWrite32(REG_DISPCNT, mode); }
void videoSetModeSub(u32 mode) { busWrite32(REG_DISPCNT_SUB, mode); }

// The setter enables the bank (bit 7) as it writes the value.
void vramSetBankA(VRAM_A_TYPE a) { busWrite8(REG_VRAMCNT_A, (u8)(VRAMCNT_ENABLE | a)); }
void vramSetBankB(VRAM_B_TYPE b) { busWrite8(REG_VRAMCNT_B, (u8)(VRAMCNT_ENABLE | b)); }
void vramSetBankC(VRAM_C_TYPE c) { busWrite8(REG_VRAMCNT_C, (u8)(VRAMCNT_ENABLE | c)); }
void vramSetBankD(VRAM_D_TYPE d) { busWrite8(REG_VRAMCNT_D, (u8)(VRAMCNT_ENABLE | d)); }

namespace {

// The size values of 16-bit bitmaps: bit 18 marks a bitmap size, bits 2
// and 7 are the BGxCNT bits of a direct-colour bitmap, bits 14-15 the size.
constexpr u32 BITMAP_SIZE_FLAG = 1u << 18;
constexpr u32 BITMAP_SIZE_BITS = BITMAP_SIZE_FLAG | BGCNT_DIRECT_COLOUR_BITMAP | 0xC000u;

bool isDirectColourBitmap(BgType type, BgSize size)
{
    const u32 bits = (u32)size;
    return type == BgType_Bmp16 && (bits & ~BITMAP_SIZE_BITS) == 0 &&
           (bits & (BITMAP_SIZE_FLAG | BGCNT_DIRECT_COLOUR_BITMAP)) == (BITMAP_SIZE_FLAG | BGCNT_DIRECT_COLOUR_BITMAP);
}

// The registers of an extended affine background on engine A; engine B's
// are at ENGINE_B_OFFSET from them.
struct AffineBackground {
    u32 cnt, pa, pb, pc, pd, x, y;
};
constexpr AffineBackground BG2 = {REG_BG2CNT, REG_BG2PA, REG_BG2PB, REG_BG2PC, REG_BG2PD, REG_BG2X, REG_BG2Y};
constexpr AffineBackground BG3 = {REG_BG3CNT, REG_BG3PA, REG_BG3PB, REG_BG3PC, REG_BG3PD, REG_BG3X, REG_BG3Y};

// Only the extended backgrounds 2 and 3 can show a bitmap. A request that
// BGxCNT cannot express is not carried out (id -1), so it never sets up a
// background other than the one asked for: no other layer, no base outside
// the five bits of BGxCNT 8-12, nothing but a 16-bit bitmap. tileBase
// means nothing to a bitmap.
int setUpBitmapBackground(u32 engine, int layer, BgType type, BgSize size, int mapBase)
{
    if ((layer != 2 && layer != 3) || mapBase < 0 || mapBase > 31 || !isDirectColourBitmap(type, size))
        return -1;
    const AffineBackground& bg = layer == 2 ? BG2 : BG3;
    busWrite16(bg.cnt + engine, (u16)(((u32)size & 0xFFFFu) | ((u32)mapBase << 8)));
    busWrite16(bg.pa + engine, 0x100); // one pixel per pixel across
    busWrite16(bg.pb + engine, 0);
    busWrite16(bg.pc + engine, 0);
    busWrite16(bg.pd + engine, 0x100); // one pixel per pixel down
    busWrite32(bg.x + engine, 0); // no scroll
    busWrite32(bg.y + engine, 0);
    return layer;
}

} // namespace

int bgInit(int layer, BgType type, BgSize size, int mapBase, int /*tileBase*/)
{
    return setUpBitmapBackground(0, layer, type, size, mapBase);
}

int bgInitSub(int layer, BgType type, BgSize size, int mapBase, int /*tileBase*/)
{
    const int id = setUpBitmapBackground(ENGINE_B_OFFSET, layer, type, size, mapBase);
    return id < 0 ? id : id + 4;
}

// Channel 3, 16-bit units, both addresses rising, started at once; the
// processor waits for the busy bit to clear. The unit count is 21 bits and
// a count of 0 would mean 0x200000 units, so a copy of no whole unit
// starts nothing and a copy beyond one transfer goes in several of at most
// DMA_MAX_UNITS units each.
//
// On the DS, main RAM is cached write-through, so the source is already in
// memory, and video memory is not cached: nothing needs flushing.
void dmaCopy(const void* source, void* dest, u32 size)
{
    const u8* from = static_cast<const u8*>(source);
    u8* to = static_cast<u8*>(dest);
    for (u32 units = size >> 1; units > 0;) {
        const u32 count = units < DMA_MAX_UNITS ? units : DMA_MAX_UNITS;
        busWriteAddress(REG_DMA3SAD, from);
        busWriteAddress(REG_DMA3DAD, to);
        busWrite32(REG_DMA3CNT, DMA_ENABLE | count);
        while (busRead32(REG_DMA3CNT) & DMA_ENABLE)
            ;
        from += 2 * count;
        to += 2 * count;
        units -= count;
    }
}
