// A load or store of the program's own into VRAM that no bank maps faults,
// since the device leaves such VRAM unmapped, as it would show up on
// hardware. This ends the run with a message naming the address instead of
// a bare segmentation fault.
#pragma once

namespace host {

// Installs the fault handler. Any other segmentation fault, and a SIGSEGV
// sent by a process, keeps the action it had (the default's core dump, or
// a sanitizer's report).
void reportStrayVramAccesses();

} // namespace host
