#include "cartridge.h"

#include "crc16.h"
#include "common/refusal.h"

#include <cstdio>
#include <cstring>

namespace ndspack {
namespace {

constexpr uint32_t kHeaderSize = 0x4000;
// Card offsets 0x4000 to 0x7FFF are the secure area, which a boot that
// follows the firmware decrypts, and overwrites with an undefined
// instruction when it is not encrypted. Nothing of ours goes there.
constexpr uint32_t kSecureAreaEnd = 0x8000;
constexpr uint32_t kArm9RomOffset = kSecureAreaEnd;
constexpr uint32_t kRomAlign = 0x1000;
constexpr uint32_t kCardBlock = 0x200; // the card is read in blocks of this size

// Where the boot loader may copy a binary: main RAM below its reserved top,
// and, for the ARM7 only, its own work RAM.
struct Window {
    uint32_t first, end;
};
constexpr Window kMainRam{MAIN_RAM_BASE, ARM9_LOAD_END};
constexpr Window kArm7Wram{ARM7_LOAD_BASE, ARM7_LOAD_END};
static_assert(kLargestBinary == kMainRam.end - kMainRam.first);

std::string hex(uint64_t value)
{
    char text[20];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

uint32_t alignUp(uint32_t value, uint32_t align) { return (value + align - 1) / align * align; }

void put16(std::vector<uint8_t>& rom, uint32_t at, uint16_t value)
{
    rom[at] = value & 0xFF;
    rom[at + 1] = value >> 8;
}

void put32(std::vector<uint8_t>& rom, uint32_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        rom[at + i] = (value >> (8 * i)) & 0xFF;
}

uint64_t loadEnd(const Binary& b) { return uint64_t(b.load) + b.bytes.size(); }

void checkOne(const Binary& b, const char* cpu, bool mayUseWram)
{
    if (b.bytes.empty())
        tools::fail(std::string(cpu) + " binary '" + b.path + "' is empty");
    const uint64_t end = loadEnd(b);
    const auto fits = [&](Window w) { return b.load >= w.first && end <= w.end; };
    if (!fits(kMainRam) && !(mayUseWram && fits(kArm7Wram)))
        tools::fail(std::string(cpu) + " binary of " + std::to_string(b.bytes.size()) + " bytes at load address " +
                    hex(b.load) + " does not fit the memory the loader can copy it to");
    if (b.entry < b.load || b.entry >= end || (b.entry & 3) != 0)
        tools::fail(std::string(cpu) + " entry address must be a word inside the binary");
}

} // namespace

void checkPlacement(const Cartridge& c)
{
    checkOne(c.arm9, "ARM9", false);
    checkOne(c.arm7, "ARM7", true);
    if (c.arm9.load < loadEnd(c.arm7) && c.arm7.load < loadEnd(c.arm9))
        tools::fail("ARM9 load area " + hex(c.arm9.load) + " to " + hex(loadEnd(c.arm9) - 1) +
                    " overlaps the ARM7 load area " + hex(c.arm7.load) + " to " + hex(loadEnd(c.arm7) - 1));
}

std::vector<uint8_t> buildImage(const Cartridge& c)
{
    const uint32_t arm9Size = c.arm9.bytes.size();
    const uint32_t arm7Size = c.arm7.bytes.size();
    const uint32_t arm7Offset = alignUp(kArm9RomOffset + arm9Size, kRomAlign);
    // Each block the card is read in lies inside one 4 KB page, as some
    // cards cannot read across a page's end.
    const uint32_t bannerOffset = alignUp(arm7Offset + arm7Size, kRomAlign);
    const uint32_t usedSize = bannerOffset + c.banner.size();

    std::vector<uint8_t> rom(alignUp(usedSize, kCardBlock), 0);
    std::memcpy(&rom[0x000], c.title.data(), c.title.size());
    std::memcpy(&rom[0x00C], c.gameCode.data(), 4);
    std::memcpy(&rom[0x010], c.makerCode.data(), 2);
    rom[0x012] = 0x00; // unit code: DS
    uint8_t capacity = 0; // chip size is 128 KB << capacity
    while ((uint64_t(0x20000) << capacity) < rom.size())
        capacity++;
    rom[0x014] = capacity;

    put32(rom, 0x020, kArm9RomOffset);
    put32(rom, 0x024, c.arm9.entry);
    put32(rom, 0x028, c.arm9.load);
    put32(rom, 0x02C, arm9Size);
    put32(rom, 0x030, arm7Offset);
    put32(rom, 0x034, c.arm7.entry);
    put32(rom, 0x038, c.arm7.load);
    put32(rom, 0x03C, arm7Size);
    // Card bus timings for normal and KEY1 commands, as the reference gives
    // them for ordinary cards; the secure-area delay likewise (10 ms).
    put32(rom, 0x060, 0x00586000);
    put32(rom, 0x064, 0x001808F8);
    put32(rom, 0x068, bannerOffset);
    put16(rom, 0x06E, 0x051E);
    put32(rom, 0x080, usedSize);
    put32(rom, 0x084, kHeaderSize);
    put16(rom, 0x15C, crc16(&rom[0x0C0], 0x15C - 0x0C0)); // of the (empty) logo area
    put16(rom, 0x15E, crc16(&rom[0x000], 0x15E));

    std::memcpy(&rom[kArm9RomOffset], c.arm9.bytes.data(), arm9Size);
    std::memcpy(&rom[arm7Offset], c.arm7.bytes.data(), arm7Size);
    std::memcpy(&rom[bannerOffset], c.banner.data(), c.banner.size());
    return rom;
}

} // namespace ndspack
