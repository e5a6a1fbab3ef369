// Video memory banks A-D: 128 KiB of real memory each, mapped into the
// process at the DS address their bank-control value names, so the program
// stores pixels with plain pointer writes. VRAM that no bank maps is left
// unmapped, so a stray access faults as it would show up on hardware.
#pragma once

#include <cstdint>
#include <string>

namespace host {

constexpr int BANK_COUNT = 4; // A, B, C, D
constexpr uint32_t BANK_SIZE = 0x20000;

inline char bankLetter(int bank) { return static_cast<char>('A' + bank); }

// Where a bank-control value puts a bank. `address` is 0 for a bank that is
// not enabled; `error` says why a value is not modelled.
struct BankPlacement {
    uint32_t address;
    const char* error;
};
BankPlacement placeBank(int bank, uint8_t vramcnt);

// Creates the four banks, zero-filled and unmapped.
bool vramOpen(std::string& error);
// Unmaps and frees all banks.
void vramClose();

// Moves `bank` to where `vramcnt` places it; its contents go with it.
bool vramMapBank(int bank, uint8_t vramcnt, std::string& error);

// The DS address the bank is mapped at, 0 if it is not mapped.
uint32_t vramBankAddress(int bank);
// The bank's memory as the device sees it, readable whether mapped or not.
const uint16_t* vramBankContents(int bank);
// The halfword at a DS address as the display hardware reads it; VRAM that
// no bank maps reads as 0.
uint16_t vramRead16(uint32_t dsAddress);

} // namespace host
