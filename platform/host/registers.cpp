/*
 * Starts from all-zero registers and sets just the few that start-up leaves nonzero.
 */
#include "registers.h"

namespace host {

Registers registersAfterStartup()
{
    Registers r{};
    r.powcnt1 = POWCNT1_LCD | POWCNT1_2D_A | POWCNT1_2D_B | POWCNT1_SWAP; // 0x8203
    r.dispstat = DISPSTAT_VBLANK_IRQ;
    r.ime = 1;
    r.ie = IE_VBLANK;
    return r;
}

} // namespace host
