// VRAM in the page: all of it is the module's own memory at the DS
// addresses (model/vram_in_memory.cpp moves the banks). The link puts the
// runtime's data, stack and heap above all of VRAM (GLOBAL_BASE, see
// CMakeLists.txt), and nothing else in the page uses the memory below.
#include <emscripten/stack.h>

#include "backend.h"
#include "model/vram.h"

extern "C" char __global_base; // start of the runtime's data, set by the linker

bool model::vramReserve(std::string& error)
{
    // The heap lies above the data and the stack, wherever the linker puts those.
    if (reinterpret_cast<uintptr_t>(&__global_base) < VRAM_END || emscripten_stack_get_end() < VRAM_END) {
        error = "the runtime's data or stack lies in VRAM (link with GLOBAL_BASE=0x06900000)";
        return false;
    }
    return true;
}
