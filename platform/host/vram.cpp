/*
 * Backs each bank with a memfd mapped up to twice: a lasting view for the device's own reads, and
 * a movable one at the DS address where the program stores. Both share the same pages, so a store
 * through one shows in the other and moving a bank copies nothing. vramOpen must succeed before
 * vramMapBank, which asks placeBank for the address and records it in the shared banks table;
 * vramRead16 searches that table. vramClose returns the table to its initial state.
 */
#include "vram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace host {
namespace {

struct BankMemory {
    int fd = -1;
    uint16_t* contents = nullptr; // the device's own view of the memfd
    uint32_t address = 0;         // where the program sees it, 0 = unmapped
};

// Constant initialization has fd at -1 and the pointers null before any start-up code runs, even
// code called from .init_array.
constinit BankMemory banks[BANK_COUNT];

constexpr uint32_t LCDC_BASE = 0x06800000;
constexpr uint32_t MAIN_BG_BASE = 0x06000000;
constexpr uint32_t MAIN_OBJ_BASE = 0x06400000;
constexpr uint32_t SUB_BG_BASE = 0x06200000;
constexpr uint32_t SUB_OBJ_BASE = 0x06600000;

std::string systemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// mincore fails with ENOMEM for a page that nothing maps.
bool rangeIsUnmapped(void* start)
{
    const long page = sysconf(_SC_PAGESIZE);
    unsigned char resident;
    for (uint32_t offset = 0; offset < BANK_SIZE; offset += static_cast<uint32_t>(page)) {
        if (mincore(static_cast<char*>(start) + offset, 1, &resident) == 0 || errno != ENOMEM)
            return false;
    }
    return true;
}

} // namespace

// With bit 7 clear the bank is simply unmapped, whatever the other bits hold. For bank B, 0x89
// gives MST 1 and offset 1, so 0x06000000 + 0x20000 = 0x06020000.
BankPlacement placeBank(int bank, uint8_t vramcnt)
{
    if (!(vramcnt & 0x80))
        return {0, nullptr};
    // Banks A and B have a two-bit MST; bit 2 is unused for them.
    const unsigned mst = vramcnt & (bank <= 1 ? 3u : 7u);
    const unsigned offset = (vramcnt >> 3) & 3u;
    if (vramcnt & 0x60)
        return {0, "bits 5-6 are not defined for a bank-control value"};
    switch (mst) {
    case 0:
        return {LCDC_BASE + BANK_SIZE * static_cast<uint32_t>(bank), nullptr};
    case 1:
        return {MAIN_BG_BASE + BANK_SIZE * offset, nullptr};
    case 2:
        // Only the offset's low bit counts here, so offset 3 lands at 0x06420000, as offset 1
        // does.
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
    for (int bank = 0; bank < BANK_COUNT; ++bank) {
        char name[] = "dsspin-vram-?";
        name[sizeof name - 2] = bankLetter(bank);
        BankMemory& memory = banks[bank];
        memory.fd = memfd_create(name, MFD_CLOEXEC);
        if (memory.fd < 0) {
            // The message is built before vramClose, whose own system calls may change errno.
            error = systemError("memfd_create");
            vramClose();
            return false;
        }
        if (ftruncate(memory.fd, BANK_SIZE) != 0) {
            error = systemError("ftruncate");
            vramClose();
            return false;
        }
        void* view = mmap(nullptr, BANK_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, memory.fd, 0);
        if (view == MAP_FAILED) {
            error = systemError("mmap");
            vramClose();
            return false;
        }
        memory.contents = static_cast<uint16_t*>(view);
    }
    return true;
}

void vramClose()
{
    // The guards skip what was never acquired, so this also cleans up after a vramOpen that failed
    // halfway, and a second call does nothing.
    for (BankMemory& memory : banks) {
        if (memory.address)
            munmap(reinterpret_cast<void*>(uintptr_t{memory.address}), BANK_SIZE);
        if (memory.contents)
            munmap(memory.contents, BANK_SIZE);
        if (memory.fd >= 0)
            close(memory.fd);
        memory = BankMemory{};
    }
}

bool vramMapBank(int bank, uint8_t vramcnt, std::string& error)
{
    BankMemory& memory = banks[bank];
    const BankPlacement place = placeBank(bank, vramcnt);
    if (place.error) {
        error = place.error;
        return false;
    }
    // More than a shortcut: mapping again over the bank's own range with MAP_FIXED_NOREPLACE would
    // fail with EEXIST. It also covers a disabled bank that stays disabled.
    if (place.address == memory.address)
        return true;

    // Map at the new place first, so a failure leaves the old mapping intact.
    if (place.address) {
        void* want = reinterpret_cast<void*>(uintptr_t{place.address});
        void* got = mmap(want, BANK_SIZE, PROT_READ | PROT_WRITE,
                         MAP_SHARED | MAP_FIXED_NOREPLACE, memory.fd, 0);
        if (got == MAP_FAILED) {
            char where[96];
            std::snprintf(where, sizeof where, "cannot map bank %c at 0x%08X (%s)",
                          bankLetter(bank), place.address,
                          errno == EEXIST ? "already in use, by another bank or the process"
                                          : std::strerror(errno));
            error = where;
            return false;
        }
        // Kernels before 4.17, and valgrind, take MAP_FIXED_NOREPLACE as a
        // mere hint. Then map with MAP_FIXED, but only over a range that is
        // verifiably empty, so nothing of the process is ever replaced.
        if (got != want) {
            munmap(got, BANK_SIZE);
            got = rangeIsUnmapped(want) ? mmap(want, BANK_SIZE, PROT_READ | PROT_WRITE,
                                               MAP_SHARED | MAP_FIXED, memory.fd, 0)
                                        : MAP_FAILED;
        }
        if (got != want) {
            if (got != MAP_FAILED)
                munmap(got, BANK_SIZE);
            char where[96];
            std::snprintf(where, sizeof where,
                          "cannot map bank %c at 0x%08X: the address is not free",
                          bankLetter(bank), place.address);
            error = where;
            return false;
        }
    }
    // The new mapping shares the memfd's pages, so the contents are already there when the old one
    // goes. When place.address is 0 nothing new was mapped, and the bank ends up unmapped.
    if (memory.address)
        munmap(reinterpret_cast<void*>(uintptr_t{memory.address}), BANK_SIZE);
    memory.address = place.address;
    return true;
}

uint32_t vramBankAddress(int bank) { return banks[bank].address; }

const uint16_t* vramBankContents(int bank) { return banks[bank].contents; }

uint16_t vramRead16(uint32_t dsAddress)
{
    for (const BankMemory& memory : banks) {
        // Unsigned subtraction wraps to a huge value for an address below the bank, so one
        // comparison checks both ends. With the bank at 0x06020000, address 0x06020006 gives
        // offset 6, halfword 3; an odd address reads the halfword that contains it.
        if (memory.address && dsAddress - memory.address < BANK_SIZE)
            return memory.contents[(dsAddress - memory.address) / 2];
    }
    return 0;
}

} // namespace host
