// VRAM in the page: banks A-D are plain WebAssembly memory at the DS
// addresses, so the program's fixed frame-buffer addresses work unchanged.
// The link puts the runtime's data, stack and heap above all of VRAM
// (GLOBAL_BASE, see CMakeLists.txt), and nothing else in the page uses the
// memory below. A bank placed nowhere keeps its contents aside. Unlike the
// host's, memory that no bank maps cannot fault: it reads and writes as
// ordinary memory.
#include <cstring>
#include <emscripten/stack.h>

#include "model/vram.h"
#include "backend.h"

extern "C" char __global_base; // start of the runtime's data, set by the linker

namespace model {
namespace {

constexpr uint32_t VRAM_END = VRAM_BASE + VRAM_PAGES * VRAM_PAGE_SIZE;

struct Bank {
    uint32_t address; // where the bank is, 0 = nowhere
    uint16_t aside[BANK_SIZE / 2];
};

constinit Bank banks[BANK_COUNT]{};

uint16_t* at(uint32_t address) { return reinterpret_cast<uint16_t*>(uintptr_t{address}); }

uint16_t* memoryOf(Bank& bank) { return bank.address ? at(bank.address) : bank.aside; }

} // namespace

bool vramCreateBanks(std::string& error)
{
    // The heap lies above the data and the stack, wherever the linker puts those.
    if (reinterpret_cast<uintptr_t>(&__global_base) < VRAM_END || emscripten_stack_get_end() < VRAM_END) {
        error = "the runtime's data or stack lies in VRAM (link with GLOBAL_BASE=0x06900000)";
        return false;
    }
    vramDestroyBanks();
    return true;
}

void vramDestroyBanks()
{
    for (Bank& bank : banks) {
        std::memset(memoryOf(bank), 0, BANK_SIZE);
        bank.address = 0;
    }
}

const uint16_t* vramBankContents(int bank) { return memoryOf(banks[bank]); }

bool vramPlaceBank(int bank, uint32_t /*from: the bank knows*/, uint32_t to, std::string&)
{
    // The contents go with the bank; where it was reads as unmapped again.
    uint16_t* old = memoryOf(banks[bank]);
    banks[bank].address = to;
    std::memcpy(memoryOf(banks[bank]), old, BANK_SIZE);
    std::memset(old, 0, BANK_SIZE);
    return true;
}

} // namespace model
