#include "pass_end.h"

#include "backend.h"
#include "registers.h"
#include "system.h"

// With interrupts held off, a blank that has begun but is not counted yet
// shows as a request pending in IF: then the line read after that test
// belongs to it, else the line read before it belongs to the counted ones.
PassEnd readPassEnd()
{
    const u32 enabled = busRead32(REG_IME);
    busWrite32(REG_IME, 0);
    const u32 lineBefore = busRead16(REG_VCOUNT);
    const bool pending = busRead32(REG_IF) & IRQ_VBLANK;
    const u32 lineAfter = busRead16(REG_VCOUNT);
    PassEnd end{pending ? lineAfter : lineBefore, vblankCount() + (pending ? 1u : 0u)};
    busWrite32(REG_IME, enabled);
    return end;
}
