// What a backend provides for the banks' memory: the Linux host gives each
// bank shared memory and maps it at the bank's DS address
// (vram_shared_memory.cpp); another backend may keep the banks as plain
// memory at those addresses.
// Called by vram.cpp only.
#pragma once

#include <cstdint>
#include <string>

namespace model {

// The four banks, zero-filled, placed nowhere.
bool vramCreateBanks(std::string& error);
void vramDestroyBanks();

// The backend also defines vramBankContents (vram.h).

// Makes the bank appear at DS address `to` instead of `from` (0: nowhere),
// contents and all. On failure the bank stays where it was.
bool vramPlaceBank(int bank, uint32_t from, uint32_t to, std::string& error);

} // namespace model
