// Video memory banks A-D, 128 KiB each, as the model's decoder places them
// when VRAMCNT is written: which DS address each bank appears at, and a
// page map from DS address to bank memory for the display to read. The
// banks' memory itself and making it appear at a DS address belong to the
// backend (backend.h, section 4). Portable.
#pragma once

#include <cstdint>
#include <string>

#include "backend.h"

namespace model {

constexpr int BANK_COUNT = 4; // A, B, C, D
constexpr uint32_t BANK_SIZE = 0x20000;

// Where the ARM9 sees each use of VRAM: background and sprite memory of
// both engines, and the banks' own LCDC addresses.
constexpr uint32_t MAIN_BG_BASE = 0x06000000;
constexpr uint32_t SUB_BG_BASE = 0x06200000;
constexpr uint32_t MAIN_OBJ_BASE = 0x06400000;
constexpr uint32_t SUB_OBJ_BASE = 0x06600000;
constexpr uint32_t LCDC_BASE = 0x06800000;

inline char bankLetter(int bank) { return static_cast<char>('A' + bank); }

// Where a bank-control value puts a bank. `address` is 0 for a bank that is
// not enabled; `error` says why a value is not modelled.
struct BankPlacement {
    uint32_t address;
    const char* error;
};
BankPlacement placeBank(int bank, uint8_t vramcnt);

// Creates the four banks, zero-filled and placed nowhere.
bool vramOpen(std::string& error);
// Removes and frees all banks.
void vramClose();

// Moves `bank` to where `vramcnt` places it; its contents go with it.
bool vramMapBank(int bank, uint8_t vramcnt, std::string& error);

// The DS address the bank is mapped at, 0 if it is not mapped.
uint32_t vramBankAddress(int bank);
// vramBankContents(bank), the bank's memory as the device sees it, is the
// backend's, with its placement (backend.h, section 4).

// The page map: VRAM in 16 KiB pages from its lowest address past the end
// of LCDC memory (banks A to I there end at 0x068A4000), each the bank
// memory mapped there or null. The display reads through it.
constexpr uint32_t VRAM_BASE = MAIN_BG_BASE;
constexpr uint32_t VRAM_END = 0x06900000;
constexpr uint32_t VRAM_PAGE_SIZE = 0x4000;
constexpr uint32_t VRAM_PAGES = (VRAM_END - VRAM_BASE) / VRAM_PAGE_SIZE;
const uint16_t* const* vramPages();

// The halfword at a DS address as the display hardware reads it through
// `pages`; VRAM that no bank maps reads as 0.
inline uint16_t vramRead16(const uint16_t* const* pages, uint32_t dsAddress)
{
    const uint32_t offset = dsAddress - VRAM_BASE;
    const uint16_t* page = offset < VRAM_PAGES * VRAM_PAGE_SIZE ? pages[offset / VRAM_PAGE_SIZE] : nullptr;
    return page ? page[(offset % VRAM_PAGE_SIZE) / 2] : 0;
}
inline uint16_t vramRead16(uint32_t dsAddress) { return vramRead16(vramPages(), dsAddress); }

} // namespace model
