/*
 * Turns bank-control values into DS addresses and keeps two tables in step: each bank's address,
 * and the page map the display reads through. vramMapBank decodes the value, refuses an address
 * another bank holds, has the backend move the memory and only then updates both tables, so a
 * failure leaves them as they were. vramOpen and vramClose reset both.
 */
#include "vram.h"

#include <cstdio>

#include "backend.h"

namespace model {
namespace {

constexpr uint32_t PAGES_PER_BANK = BANK_SIZE / VRAM_PAGE_SIZE;

// Indexed by bank; 0 means mapped nowhere.
constinit uint32_t bankAddress[BANK_COUNT]{};
constinit const uint16_t* pages[VRAM_PAGES]{};

void setPages(uint32_t address, const uint16_t* memory)
{
    // An unmapped bank has no pages, and 0 would wrap in the subtraction below.
    if (!address)
        return;
    const uint32_t first = (address - VRAM_BASE) / VRAM_PAGE_SIZE;
    // `memory` counts halfwords, so each 16 KiB page starts 0x2000 elements after the last.
    for (uint32_t p = 0; p < PAGES_PER_BANK; ++p)
        pages[first + p] = memory ? memory + p * (VRAM_PAGE_SIZE / 2) : nullptr;
}

std::string hex(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", address);
    return text;
}

void forgetPlacements()
{
    for (uint32_t& address : bankAddress)
        address = 0;
    for (const uint16_t*& page : pages)
        page = nullptr;
}

} // namespace

BankPlacement placeBank(int bank, uint8_t vramcnt)
{
    // Disabled is no error: address 0 makes vramMapBank unmap the bank.
    if (!(vramcnt & 0x80))
        return {0, nullptr};
    // Banks A and B have a two-bit MST; bit 2 is unused for them.
    const unsigned mst = vramcnt & (bank <= 1 ? 3u : 7u);
    // For bank A, 0x89 gives MST 1 and offset 1, hence 0x06020000.
    const unsigned offset = (vramcnt >> 3) & 3u;
    if (vramcnt & 0x60)
        return {0, "bits 5-6 are not defined for a bank-control value"};
    switch (mst) {
    case 0:
        return {LCDC_BASE + BANK_SIZE * static_cast<uint32_t>(bank), nullptr};
    case 1:
        return {MAIN_BG_BASE + BANK_SIZE * offset, nullptr};
    case 2:
        if (bank <= 1)
            return {MAIN_OBJ_BASE + BANK_SIZE * (offset & 1u), nullptr};
        return {0, "ARM7 memory (MST 2) is not reachable from the ARM9"};
    case 3:
        return {0, "texture memory (MST 3) is not modelled"};
    case 4:
        if (bank == 2)
            return {SUB_BG_BASE, nullptr};
        if (bank == 3)
            return {SUB_OBJ_BASE, nullptr};
        break;
    }
    return {0, "this MST value is not defined for the bank"};
}

bool vramOpen(std::string& error)
{
    forgetPlacements();
    return vramCreateBanks(error);
}

void vramClose()
{
    vramDestroyBanks();
    forgetPlacements();
}

bool vramMapBank(int bank, uint8_t vramcnt, std::string& error)
{
    const BankPlacement place = placeBank(bank, vramcnt);
    if (place.error) {
        error = place.error;
        return false;
    }
    const uint32_t from = bankAddress[bank];
    if (place.address == from)
        return true;
    // Every placement is a whole bank on a bank-sized boundary, so two
    // banks overlap exactly when they share an address.
    for (int other = 0; other < BANK_COUNT; ++other) {
        // Address 0 is exempt, as several banks may be unmapped at once.
        if (other != bank && place.address && bankAddress[other] == place.address) {
            error = std::string("cannot map bank ") + bankLetter(bank) + " at " + hex(place.address) + ": bank " +
                    bankLetter(other) + " is there";
            return false;
        }
    }
    if (!vramPlaceBank(bank, from, place.address, error))
        return false;
    setPages(from, nullptr);
    // Asked for only after the move: a backend may keep the contents at the mapped address, so an
    // earlier pointer would be stale.
    setPages(place.address, vramBankContents(bank));
    bankAddress[bank] = place.address;
    return true;
}

uint32_t vramBankAddress(int bank) { return bankAddress[bank]; }

const uint16_t* const* vramPages() { return pages; }

} // namespace model
