// VRAM as plain memory at the DS addresses, for a backend whose memory
// there is its own (backend.h, section 4: vramReserve): the program's fixed
// frame-buffer addresses work unchanged. A bank placed at an address is the
// memory there; a bank placed nowhere keeps its contents aside. Unlike the
// host device's, memory that no bank maps cannot fault: it reads and writes
// as ordinary memory. Portable.
#include <cstring>

#include "backend.h"
#include "vram.h"

namespace model {
namespace {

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
    if (!vramReserve(error))
        return false;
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
