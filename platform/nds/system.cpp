// Machine set-up before main and the interrupt handler the BIOS calls.
#include "system.h"
#include "registers.h"

// Read by vblankCount and by a debugger (symbol dsVBlankCount).
extern "C" volatile u32 dsVBlankCount;
volatile u32 dsVBlankCount;

// Called from the BIOS IRQ vector (in IRQ mode, ARM state, r0-r3, r12 and
// lr already saved). Every enabled request that is pending is acknowledged,
// and recorded in the flags the BIOS IntrWait functions poll: that is what
// ends swiWaitForVBlank.
static void handleInterrupt(void)
{
    const u32 pending = REG_IE & REG_IF;
    REG_IF = pending;
    BIOS_IRQ_FLAGS |= pending;
    if (pending & IRQ_VBLANK)
        dsVBlankCount = dsVBlankCount + 1;
}

static void stopDma(void)
{
    for (int n = 0; n < DMA_CHANNELS; n++) {
        REG_DMA_CR(n) = 0;
        REG_DMA_SAD(n) = 0;
        REG_DMA_DAD(n) = 0;
        REG_DMA_FILL(n) = 0;
    }
}

static void stopTimers(void)
{
    for (int n = 0; n < TIMERS; n++) {
        REG_TM_CNT_H(n) = 0;
        REG_TM_CNT_L(n) = 0;
    }
}

// Display control, background, window and blend registers of both engines,
// and master brightness. VCOUNT (0x006) is skipped: writing it moves the
// scanline.
static void clearDisplayRegisters(void)
{
    for (u32 engine = 0; engine <= DISPLAY_ENGINE_B_OFFSET; engine += DISPLAY_ENGINE_B_OFFSET) {
        REG32(0x04000000 + engine) = 0;
        for (u32 a = DISPLAY_BG_REGS_FIRST; a < DISPLAY_BG_REGS_END; a += 2)
            REG16(a + engine) = 0;
        REG16(0x0400006C + engine) = 0;
    }
    REG_DISP3DCNT = 0;
    REG_DISPCAPCNT = 0;
}

static void unmapVideoMemory(void)
{
    REG_VRAMCNT_A = 0;
    REG_VRAMCNT_B = 0;
    REG_VRAMCNT_C = 0;
    REG_VRAMCNT_D = 0;
    REG_VRAMCNT_E = 0;
    REG_VRAMCNT_F = 0;
    REG_VRAMCNT_G = 0;
    REG_VRAMCNT_H = 0;
    REG_VRAMCNT_I = 0;
}

void initSystem(void)
{
    REG_IME = 0;
    REG_IE = 0;
    REG_IF = 0xFFFFFFFFu;

    REG_POWCNT1 = POWER_LCD | POWER_2D_A | POWER_2D_B | POWER_SWAP_LCDS;
    stopDma();
    stopTimers();
    clearDisplayRegisters();
    unmapVideoMemory();

    dsVBlankCount = 0;
    BIOS_IRQ_FLAGS = 0;
    BIOS_IRQ_HANDLER = (u32)&handleInterrupt;
    REG_DISPSTAT = DISPSTAT_VBLANK_IRQ;
    REG_IE = IRQ_VBLANK;
    REG_IME = 1;
    // The start-up code clears the CPSR I bit once this returns.
}

u32 vblankCount(void)
{
    return dsVBlankCount;
}
