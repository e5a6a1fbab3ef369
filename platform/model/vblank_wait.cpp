#include "fatal.h"
#include "io.h"

namespace model {

void checkVBlankWait()
{
    if (!ioPoweredOn())
        fatal("swiWaitForVBlank: the device is not started");
    // With the interrupt off the BIOS wait would never return on hardware.
    if (!ioVBlankInterruptOn())
        fatal("swiWaitForVBlank: the vertical-blank interrupt is off, so it would never return");
}

} // namespace model
