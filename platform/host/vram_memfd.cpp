// The banks' memory on Linux: a memfd per bank, seen by the device through
// a mapping of its own and by the program at the bank's DS address, where
// it is mapped with MAP_FIXED_NOREPLACE, so the program stores pixels with
// plain pointer writes. VRAM that no bank maps is left unmapped, so a stray
// access faults as it would show up on hardware. Needs Linux and glibc
// (memfd_create, MAP_FIXED_NOREPLACE).
#include "model/vram.h"
#include "backend.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace model {
namespace {

struct BankMemory {
    int fd = -1;
    uint16_t* contents = nullptr; // the device's own view of the memfd
};

constinit BankMemory banks[BANK_COUNT];

std::string systemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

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

} // namespace

bool vramCreateBanks(std::string& error)
{
    for (int bank = 0; bank < BANK_COUNT; ++bank) {
        char name[] = "dsspin-vram-?";
        name[sizeof name - 2] = bankLetter(bank);
        BankMemory& memory = banks[bank];
        memory.fd = memfd_create(name, MFD_CLOEXEC);
        if (memory.fd < 0) {
            error = systemError("memfd_create");
            vramDestroyBanks();
            return false;
        }
        if (ftruncate(memory.fd, BANK_SIZE) != 0) {
            error = systemError("ftruncate");
            vramDestroyBanks();
            return false;
        }
        void* view = mmap(nullptr, BANK_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, memory.fd, 0);
        if (view == MAP_FAILED) {
            error = systemError("mmap");
            vramDestroyBanks();
            return false;
        }
        memory.contents = static_cast<uint16_t*>(view);
    }
    return true;
}

void vramDestroyBanks()
{
    for (int bank = 0; bank < BANK_COUNT; ++bank) {
        BankMemory& memory = banks[bank];
        if (const uint32_t address = vramBankAddress(bank))
            munmap(at(address), BANK_SIZE);
        if (memory.contents)
            munmap(memory.contents, BANK_SIZE);
        if (memory.fd >= 0)
            close(memory.fd);
        memory = BankMemory{};
    }
}

const uint16_t* vramBankContents(int bank) { return banks[bank].contents; }

bool vramPlaceBank(int bank, uint32_t from, uint32_t to, std::string& error)
{
    BankMemory& memory = banks[bank];
    // Map at the new place first, so a failure leaves the old mapping intact.
    if (to) {
        void* want = at(to);
        void* got = mmap(want, BANK_SIZE, PROT_READ | PROT_WRITE,
                         MAP_SHARED | MAP_FIXED_NOREPLACE, memory.fd, 0);
        if (got == MAP_FAILED) {
            error = notPlaced(bank, to, errno == EEXIST ? "already in use by the process"
                                                        : std::strerror(errno));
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
            error = notPlaced(bank, to, "the address is not free");
            return false;
        }
    }
    if (from)
        munmap(at(from), BANK_SIZE);
    return true;
}

} // namespace model
