#include "reset.h"

#include "backend.h"
#include "registers.h"

namespace {

void writeZero(u32 address, u32 size)
{
    if (size == 1)
        busWrite8(address, 0);
    else if (size == 2)
        busWrite16(address, 0);
    else
        busWrite32(address, 0);
}

constexpr bool isDma(u32 a) { return a >= REG_DMA0SAD && a <= REG_DMA3FILL; }
constexpr bool isDmaControl(u32 a) { return a == REG_DMA0CNT || a == REG_DMA1CNT || a == REG_DMA2CNT || a == REG_DMA3CNT; }
constexpr bool isTimer(u32 a) { return a >= REG_TM0CNT_L && a <= REG_TM3CNT_H; }
constexpr bool isTimerControl(u32 a) { return isTimer(a) && (a - REG_TM0CNT_H) % 4 == 0; }

// Backgrounds, windows, mosaic and blending of either engine: all zero
// means nothing shown and no effects. VCOUNT is not among them: writing it
// moves the scanline.
constexpr bool isDisplay(u32 a)
{
    const u32 engineA = a >= REG_DISPCNT_SUB ? a - ENGINE_B_OFFSET : a;
    return engineA == REG_DISPCNT || (engineA >= REG_BG0CNT && engineA <= REG_BLDY) || engineA == REG_MASTER_BRIGHT ||
           a == REG_DISP3DCNT || a == REG_DISPCAPCNT;
}

// Every bank, but not WRAMCNT, which sits among them.
constexpr bool isBankControl(u32 a) { return a >= REG_VRAMCNT_A && a <= REG_VRAMCNT_I && a != REG_WRAMCNT; }

} // namespace

void resetIoRegisters(void)
{
    busWrite32(REG_IME, 0);
    busWrite32(REG_IE, 0);
    busWrite32(REG_IF, 0xFFFFFFFFu); // acknowledge whatever is pending

    busWrite16(REG_POWCNT1, POWCNT1_LCD | POWCNT1_2D_A | POWCNT1_2D_B | POWCNT1_SWAP);

    // Stop the channels and timers before their other registers change.
#define STOP(name, address, size)                                                                                            \
    if (isDmaControl(address) || isTimerControl(address))                                                                    \
        writeZero(address, size);
    DS_IO_REGISTERS(STOP)
#undef STOP
#define CLEAR(name, address, size)                                                                                           \
    if (isDma(address) || isTimer(address) || isDisplay(address) || isBankControl(address))                                  \
        writeZero(address, size);
    DS_IO_REGISTERS(CLEAR)
#undef CLEAR
}

void enableVBlankInterrupt(void)
{
    busWrite16(REG_DISPSTAT, DISPSTAT_VBLANK_IRQ);
    busWrite32(REG_IE, IRQ_VBLANK);
    busWrite32(REG_IME, 1);
}
