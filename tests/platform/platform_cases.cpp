/*
 * Checks a Nintendo DS platform layer by calling it and reading hardware registers and video
 * memory back, recording an observed and an expected value for each check. Two entry points fill a
 * caller's array and return how many places they used; they judge nothing themselves. The start-up
 * cases only read, and they expect registers still at zero, so they have to run before the
 * operation cases, which map banks and set up backgrounds. Within the operation cases the groups
 * share one recorder and build on the register state left by earlier groups.
 */
#include "platform_cases.h"

#include "backend.h"
#include "registers.h"

namespace {

// A case past the room it was given is not dropped: the last place then
// holds a failing case that says so.
struct Recorder {
    PlatformCase* cases;
    int room;
    // Places used so far and also the index of the next free one; it never passes room. With room
    // 2 and three checks, count stays 2 and the second place is overwritten by the failing case.
    // With room 0 nothing is stored.
    int count;
    void operator()(const char* what, u32 observed, u32 expected)
    {
        if (count < room)
            cases[count++] = PlatformCase{what, observed, expected};
        else if (room > 0)
            cases[room - 1] = PlatformCase{"more cases than the room given for them", 1, 0};
    }
};

volatile u16* const VRAM = (volatile u16*)0x06000000; // bank A: uncached, sees the DMA

// Four halfwords are one more than the 7-byte copy moves, so the last one shows whether a copy ran
// too far.
void fillVram(u16 value)
{
    for (int i = 0; i < 4; i++)
        VRAM[i] = value;
}

const u16 SOURCE[4] = {0xA001, 0xA002, 0xA003, 0xA004};

// Needs bank A already mapped at 0x06000000, and largeBuffer must hold at least 2 * (DMA_MAX_UNITS
// + 1) bytes.
void copyCases(Recorder& check, void* largeBuffer)
{
    fillVram(0x1111);
    dmaCopy(SOURCE, (void*)VRAM, 0);
    check("dmaCopy of 0 bytes copies nothing (a DMA count of 0 would mean 4 MB)", VRAM[0], 0x1111);
    dmaCopy(SOURCE, (void*)VRAM, 1);
    check("dmaCopy of 1 byte copies no unit", VRAM[0], 0x1111);
    // 7 / 2 rounds down to 3 halfwords: 0xA001 to 0xA003 arrive and VRAM[3] keeps its 0x1111.
    dmaCopy(SOURCE, (void*)VRAM, 7);
    check("dmaCopy of 7 bytes copies its third unit", VRAM[2], 0xA003);
    check("dmaCopy of 7 bytes stops after three units", VRAM[3], 0x1111);
    check("DMA3CNT after a copy reads 0: not busy, nothing left to count", busRead32(REG_DMA3CNT),
          0);

    // One unit more than a transfer takes goes in two: DMA_MAX_UNITS units,
    // then the last one. The address registers show the second transfer.
    const u32 start = (u32)(uintptr_t)largeBuffer;
    // Source and destination are the same, so the buffer's contents do not change and one buffer
    // is enough; only the register values matter here.
    dmaCopy(largeBuffer, largeBuffer, 2 * (DMA_MAX_UNITS + 1));
    check("a copy longer than one transfer: the second starts after the first's units (DMA3SAD)",
          busRead32(REG_DMA3SAD) - start, 2 * DMA_MAX_UNITS);
    check("... and DMA3DAD likewise", busRead32(REG_DMA3DAD) - start, 2 * DMA_MAX_UNITS);
    check("... and has finished", busRead32(REG_DMA3CNT) & DMA_ENABLE, 0);
}

// The refusals on BG3 come first, while both BG3CNT registers still hold their start-up zero; once
// a set-up has succeeded, a refused call is checked against the value that set-up left. Ids are
// cast to u32 for the recorder, so -1 is compared as 0xFFFFFFFF.
void backgroundCases(Recorder& check)
{
    videoSetMode(MODE_5_2D | DISPLAY_BG3_ACTIVE);
    check("videoSetMode writes DISPCNT", busRead32(REG_DISPCNT), 0x10805);
    busWrite16(REG_BG0CNT, 0x1234); // to see that nothing overwrites it
    check("bgInit on layer 0, which has no bitmap, gives no id",
          (u32)bgInit(0, BgType_Bmp16, BgSize_B16_256x256, 0, 0), (u32)-1);
    check("... and leaves DISPCNT alone", busRead32(REG_DISPCNT), 0x10805);
    check("... and BG0CNT", busRead16(REG_BG0CNT), 0x1234);
    check("bgInitSub on layer 1 gives no id",
          (u32)bgInitSub(1, BgType_Bmp16, BgSize_B16_256x256, 0, 0), (u32)-1);

    check("bgInit on layer 4, past the extended backgrounds, gives no id",
          (u32)bgInit(4, BgType_Bmp16, BgSize_B16_256x256, 0, 0), (u32)-1);
    check("bgInitSub on layer -1 gives no id",
          (u32)bgInitSub(-1, BgType_Bmp16, BgSize_B16_256x256, 0, 0), (u32)-1);
    check("... and neither sets BG3CNT up", busRead16(REG_BG3CNT) | busRead16(REG_BG3CNT_SUB), 0);

    // What an earlier set-up left: the set-up overwrites all of it.
    busWrite32(REG_BG3X, 0x1234);
    busWrite32(REG_BG3Y, 0x5678);
    busWrite16(REG_BG3PB, 0x55);
    busWrite16(REG_BG3PB_SUB, 0x55);
    busWrite16(REG_BG3PC_SUB, 0x66);
    busWrite32(REG_BG3X_SUB, 0x1234);
    busWrite32(REG_BG3Y_SUB, 0x5678);
    check("bgInit returns 3 for main background 3",
          (u32)bgInit(3, BgType_Bmp16, BgSize_B16_256x256, 0, 0), 3);
    check("main BG3CNT: 256 x 256 direct-colour bitmap from base 0", busRead16(REG_BG3CNT),
          0x4084);
    // One 32-bit read covers two 16-bit registers, the lower address in the low half: PA 0x100 and
    // PB 0 give 0x100. Had the 0x55 stayed in PB, this would read 0x550100.
    check("main BG3PA and BG3PB: one pixel per pixel across", busRead32(REG_BG3PA), 0x100);
    // Here the low half is PC and the high half PD, so PD 0x100 gives 0x1000000.
    check("main BG3PC and BG3PD: one pixel per pixel down", busRead32(REG_BG3PC), 0x1000000);
    check("main BG3X and BG3Y: no scroll", busRead32(REG_BG3X) | busRead32(REG_BG3Y), 0);
    check("bgInitSub returns 7 for sub background 3",
          (u32)bgInitSub(3, BgType_Bmp16, BgSize_B16_256x256, 2, 0), 7);
    // Map base 2 adds 2 << 8 = 0x200 to the 0x4084 that base 0 gives.
    check("sub BG3CNT: the map base in bits 8-12", busRead16(REG_BG3CNT_SUB), 0x4284);
    check("sub BG3PA and BG3PB: one pixel per pixel across", busRead32(REG_BG3PA_SUB), 0x100);
    check("sub BG3PC and BG3PD: one pixel per pixel down", busRead32(REG_BG3PC_SUB), 0x1000000);
    check("sub BG3X and BG3Y: no scroll", busRead32(REG_BG3X_SUB) | busRead32(REG_BG3Y_SUB), 0);

    // 31 is the largest base that fits in five bits: 31 << 8 = 0x1F00, and 0x4084 + 0x1F00 =
    // 0x5F84.
    check("bgInit takes background 2 too", (u32)bgInit(2, BgType_Bmp16, BgSize_B16_256x256, 31, 0),
          2);
    check("main BG2CNT: base 31", busRead16(REG_BG2CNT), 0x5F84);
    check("main BG2PD", busRead16(REG_BG2PD), 0x100);

    // 32 << 8 is 0x2000, bit 13, which lies outside the map-base field; BG3CNT would become
    // 0x6084.
    check("bgInit with map base 32 gives no id",
          (u32)bgInit(3, BgType_Bmp16, BgSize_B16_256x256, 32, 0), (u32)-1);
    check("bgInit with map base -1 gives no id",
          (u32)bgInit(3, BgType_Bmp16, BgSize_B16_256x256, -1, 0), (u32)-1);
    check("... and neither touches BG3CNT", busRead16(REG_BG3CNT), 0x4084);
    check("bgInit of something other than a 16-bit bitmap gives no id",
          (u32)bgInit(3, BgType_Bmp16, (BgSize)0x4000, 0, 0), (u32)-1);
    check("bgInit of a type other than a 16-bit bitmap gives no id",
          (u32)bgInit(3, (BgType)4, BgSize_B16_256x256, 0, 0), (u32)-1);
    // Bit 8 is the lowest map-base bit, so such a size would quietly select base 1 instead of 0.
    check("bgInit of a size with a map-base bit set gives no id",
          (u32)bgInit(3, BgType_Bmp16, (BgSize)(BgSize_B16_256x256 | 0x100), 0, 0), (u32)-1);
    check("... and neither touches BG3CNT either", busRead16(REG_BG3CNT), 0x4084);
}

void bankCases(Recorder& check)
{
    vramSetBankB(VRAM_B_MAIN_BG_0x06020000);
    vramSetBankC(VRAM_C_SUB_BG);
    vramSetBankD(VRAM_D_MAIN_BG_0x06060000);
    // The four one-byte registers are read as one little-endian word, bank A lowest: 0x81, 0x89,
    // 0x84, 0x99. A's 0x81 was set by operationCases before this group ran.
    check("VRAMCNT_A to _D: each bank enabled with its value", busRead32(REG_VRAMCNT_A),
          0x99848981);
    // Index 0x10000 counts halfwords, so it is 0x20000 bytes (128 KiB, the size of bank A) past
    // the base. Bank B must be mapped by now for the write to be kept.
    VRAM[0x10000] = 0xBEEF; // 0x06020000: bank B's first halfword
    check("bank B follows bank A", *(volatile u16*)0x06020000, 0xBEEF);
}

void waitCases(Recorder& check)
{
    // Without this wait, a blank could begin between reading the count and the first wait of the
    // loop, and the total would come to eleven.
    swiWaitForVBlank(); // from here on, just after a vertical blank began
    const u32 before = casesVBlankCount();
    for (int i = 0; i < 10; i++)
        swiWaitForVBlank();
    // Read straight after the tenth wait, while that blank still lasts; slow work put in between
    // could let it end.
    check("swiWaitForVBlank returns inside the vertical blank",
          busRead16(REG_DISPSTAT) & DISPSTAT_IN_VBLANK, 1);
    check("ten swiWaitForVBlank calls take exactly ten vertical blanks",
          casesVBlankCount() - before, 10);
}

} // namespace

// Changes no register, so it can report the state start-up left. Registers ORed together in one
// check pass only if all of them are zero.
int startupCases(PlatformCase* cases, int room)
{
    Recorder check{cases, room, 0};
    check("POWCNT1: LCDs, both 2D engines, engine A on the upper screen", busRead16(REG_POWCNT1),
          0x8203);
    check("DISPCNT zero", busRead32(REG_DISPCNT), 0);
    check("DISPCNT_SUB zero", busRead32(REG_DISPCNT_SUB), 0);
    check("BG3CNT zero", busRead16(REG_BG3CNT), 0);
    check("BG3CNT_SUB zero", busRead16(REG_BG3CNT_SUB), 0);
    check("BG3PA to BG3PD zero", busRead32(REG_BG3PA) | busRead32(REG_BG3PC), 0);
    check("MASTER_BRIGHT zero", busRead16(REG_MASTER_BRIGHT), 0);
    check("VRAMCNT_A to _D: no bank mapped", busRead32(REG_VRAMCNT_A), 0);
    // The word's top byte is not a bank's register but WRAMCNT, so the mask drops it.
    check("VRAMCNT_E to _G: no bank mapped", busRead32(REG_VRAMCNT_E) & 0xFFFFFF, 0);
    check("VRAMCNT_H and _I: no bank mapped", busRead16(REG_VRAMCNT_H), 0);
    check("DMA0CNT stopped", busRead32(REG_DMA0CNT), 0);
    check("DMA1CNT stopped", busRead32(REG_DMA1CNT), 0);
    check("DMA2CNT stopped", busRead32(REG_DMA2CNT), 0);
    check("DMA3CNT stopped", busRead32(REG_DMA3CNT), 0);
    check("timers stopped",
          busRead16(REG_TM0CNT_H) | busRead16(REG_TM1CNT_H) | busRead16(REG_TM2CNT_H) |
              busRead16(REG_TM3CNT_H),
          0);
    // Masked because other bits of DISPSTAT change as the screen is drawn.
    check("DISPSTAT requests the vertical-blank interrupt",
          busRead16(REG_DISPSTAT) & DISPSTAT_VBLANK_IRQ, DISPSTAT_VBLANK_IRQ);
    check("IE: the vertical-blank interrupt alone", busRead32(REG_IE), IRQ_VBLANK);
    check("IME: interrupts on", busRead32(REG_IME), 1);
    return check.count;
}

// Bank A is mapped first because copyCases writes to it and bankCases expects its value. The
// return value is the number of places filled, at most room, even when more checks ran.
int operationCases(PlatformCase* cases, int room, void* largeBuffer)
{
    Recorder check{cases, room, 0};
    vramSetBankA(VRAM_A_MAIN_BG);
    check("vramSetBankA writes VRAMCNT_A, enabled", busRead8(REG_VRAMCNT_A), 0x81);
    copyCases(check, largeBuffer);
    backgroundCases(check);
    bankCases(check);
    waitCases(check);
    return check.count;
}
