// The banks' memory on Linux: shared anonymous memory per bank, seen by the
// device through the mapping that holds it and by the program at the bank's
// DS address, where mremap puts a second mapping of the same pages, so the
// program stores pixels with plain pointer writes. Anonymous memory, not a
// memfd: a file's size counts against the file-size limit (RLIMIT_FSIZE),
// which is meant for the device's output files. VRAM that no bank maps is
// left unmapped, so a stray access faults as it would show up on hardware.
// Needs Linux and glibc (mremap of a shared mapping with size 0,
// MAP_FIXED_NOREPLACE).
#include "model/vram.h"
#include "backend.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace model {
namespace {

// The device's own view of each bank; the pages live as long as it does.
constinit uint16_t* banks[BANK_COUNT]{};

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void* at(uint32_t address) { return reinterpret_cast<void*>(uintptr_t{address}); }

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

std::string notPlaced(int bank, uint32_t address, const char* why)
{
    char text[128];
    std::snprintf(text, sizeof text, "cannot map bank %c at 0x%08X (%s)", bankLetter(bank), address, why);
    return text;
}

// Takes the bank-sized range at `want` for the bank with an inaccessible
// mapping of its own, only if nothing of the process is there.
bool reserve(void* want)
{
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    void* got = mmap(want, BANK_SIZE, PROT_NONE, flags | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == MAP_FAILED)
        return false;
    // Kernels before 4.17, and valgrind, take MAP_FIXED_NOREPLACE as a
    // mere hint. Then map with MAP_FIXED, but only over a range that is
    // verifiably empty, so nothing of the process is ever replaced.
    if (got != want) {
        munmap(got, BANK_SIZE);
        if (!rangeIsUnmapped(want)) {
            errno = EEXIST;
            return false;
        }
        got = mmap(want, BANK_SIZE, PROT_NONE, flags | MAP_FIXED, -1, 0);
    }
    if (got == want)
        return true;
    if (got != MAP_FAILED)
        munmap(got, BANK_SIZE);
    errno = EEXIST;
    return false;
}

} // namespace

bool vramCreateBanks(std::string& error)
{
    for (uint16_t*& bank : banks) {
        void* memory = mmap(nullptr, BANK_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            error = systemError("mmap");
            vramDestroyBanks();
            return false;
        }
        bank = static_cast<uint16_t*>(memory);
    }
    return true;
}

void vramDestroyBanks()
{
    for (int bank = 0; bank < BANK_COUNT; ++bank) {
        if (const uint32_t address = vramBankAddress(bank))
            munmap(at(address), BANK_SIZE);
        if (banks[bank])
            munmap(banks[bank], BANK_SIZE);
        banks[bank] = nullptr;
    }
}

const uint16_t* vramBankContents(int bank) { return banks[bank]; }

bool vramPlaceBank(int bank, uint32_t from, uint32_t to, std::string& error)
{
    // Map at the new place first, so a failure leaves the old mapping intact.
    if (to) {
        void* want = at(to);
        if (!reserve(want)) {
            error = notPlaced(bank, to, errno == EEXIST ? "already in use by the process" : std::strerror(errno));
            return false;
        }
        // With size 0, mremap maps the same shared pages again, here over
        // the bank's own reservation.
        if (mremap(banks[bank], 0, BANK_SIZE, MREMAP_MAYMOVE | MREMAP_FIXED, want) != want) {
            error = notPlaced(bank, to, std::strerror(errno));
            munmap(want, BANK_SIZE);
            return false;
        }
    }
    if (from)
        munmap(at(from), BANK_SIZE);
    return true;
}

} // namespace model
