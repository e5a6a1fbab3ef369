// Machine set-up before main and the interrupt handler the BIOS calls.
#include "system.h"

#include "backend.h"
#include "memory_map.h"
#include "registers.h"
#include "reset.h"

namespace {

// Data TCM words the ARM9 BIOS reads: IntrWait's "has happened" bits, and
// the handler its IRQ vector calls.
volatile u32& biosIrqFlags() { return *(volatile u32*)(DTCM_BASE + 0x3FF8); }
volatile u32& biosIrqHandler() { return *(volatile u32*)(DTCM_BASE + 0x3FFC); }

} // namespace

// Read by vblankCount and by a debugger (symbol dsVBlankCount).
extern "C" volatile u32 dsVBlankCount;
volatile u32 dsVBlankCount;

// Called from the BIOS IRQ vector (in IRQ mode, ARM state, r0-r3, r12 and
// lr already saved). Every enabled request that is pending is acknowledged,
// and recorded in the flags the BIOS IntrWait functions poll: that is what
// ends swiWaitForVBlank.
extern "C" void handleInterrupt(void)
{
    const u32 pending = busRead32(REG_IE) & busRead32(REG_IF);
    busWrite32(REG_IF, pending);
    biosIrqFlags() |= pending;
    if (pending & IRQ_VBLANK)
        dsVBlankCount = dsVBlankCount + 1;
}

// The register state of reset.h, with our interrupt handler installed
// before the vertical-blank interrupt goes on.
void initSystem(void)
{
    resetIoRegisters();
    dsVBlankCount = 0;
    biosIrqFlags() = 0;
    biosIrqHandler() = (u32)&handleInterrupt;
    enableVBlankInterrupt();
    // The start-up code clears the CPSR I bit once this returns.
}

u32 vblankCount(void) { return dsVBlankCount; }
