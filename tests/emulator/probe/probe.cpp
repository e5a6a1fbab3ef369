// A cartridge image that exercises the DS platform operations at their
// edges and records what it sees, for check_platform.py to read through
// the debugger once probesDone is reached.
#include "ds.h"
#include "registers.h"
#include "system.h"

extern "C" {
// One field per observation; check_platform.py names them.
struct Observations {
    u32 zeroSizeCopyKept;  // destination after dmaCopy of 0 bytes
    u32 oneByteCopyKept;   // ... of 1 byte (no whole unit)
    u32 sixByteCopyLast;   // unit 2 after a 6-byte copy (copied)
    u32 sixByteCopyNext;   // unit 3 after it (not copied)
    u32 layer0Id;          // bgInit on a layer without a bitmap
    u32 dispcntAfterLayer0;
    u32 bg0cntAfterLayer0;
    u32 layer3Id;
    u32 layer3SubId;
    u32 bg3cnt;
    u32 bg3cntSub;
    u32 vblanksIn10Waits;
    u32 inVblankAfterWait; // DISPSTAT bit 0 right after a wait returns
};
volatile Observations observations;

// The debugger's breakpoint; kept out of line so that it is one.
__attribute__((noinline)) void probesDone(void)
{
    asm volatile("");
}
}

static const u16 source[4] = {0xA001, 0xA002, 0xA003, 0xA004};

int main(void)
{
    volatile u16* vram = (volatile u16*)0x06000000; // uncached: reads see the DMA
    vramSetBankA(VRAM_A_MAIN_BG);
    for (int i = 0; i < 4; i++)
        vram[i] = 0x1111;
    dmaCopy(source, (void*)vram, 0);
    observations.zeroSizeCopyKept = vram[0];
    dmaCopy(source, (void*)vram, 1);
    observations.oneByteCopyKept = vram[0];
    dmaCopy(source, (void*)vram, 6);
    observations.sixByteCopyLast = vram[2];
    observations.sixByteCopyNext = vram[3];

    videoSetMode(MODE_5_2D | DISPLAY_BG3_ACTIVE);
    REG16(0x04000008) = 0x1234; // BG0CNT, to see that nothing overwrites it
    observations.layer0Id = (u32)bgInit(0, BgType_Bmp16, BgSize_B16_256x256, 0, 0);
    observations.dispcntAfterLayer0 = REG_DISPCNT;
    observations.bg0cntAfterLayer0 = REG16(0x04000008);
    observations.layer3Id = (u32)bgInit(3, BgType_Bmp16, BgSize_B16_256x256, 0, 0);
    observations.layer3SubId = (u32)bgInitSub(3, BgType_Bmp16, BgSize_B16_256x256, 0, 0);
    observations.bg3cnt = REG_BG3CNT;
    observations.bg3cntSub = REG_BG3CNT_SUB;

    swiWaitForVBlank(); // from here on, just after a vertical blank began
    const u32 before = vblankCount();
    for (int i = 0; i < 10; i++)
        swiWaitForVBlank();
    observations.inVblankAfterWait = REG_DISPSTAT & 1;
    observations.vblanksIn10Waits = vblankCount() - before;

    probesDone();
    for (;;)
        swiWaitForVBlank();
}
