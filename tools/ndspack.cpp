// ndspack: packs an ARM9 and an ARM7 binary into a DS cartridge image.
//
//   ndspack --out FILE.nds --title TITLE --gamecode CODE --makercode MK
//           --arm9 FILE LOAD ENTRY --arm7 FILE LOAD ENTRY
//
// The image is the 0x4000-byte cartridge header followed by the two
// binaries, each at a 0x1000-aligned card offset (ARM9 at 0x4000, ARM7 at
// 0x8000 or later). There is no file system, icon or overlay. The boot logo
// area stays zero: the logo is not ours to ship, and emulators and homebrew
// loaders do not check it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kHeaderSize = 0x4000;
constexpr uint32_t kArm9RomOffset = 0x4000;
constexpr uint32_t kArm7MinRomOffset = 0x8000;
constexpr uint32_t kRomAlign = 0x1000;
constexpr uint32_t kCardBlock = 0x200; // the card is read in blocks of this size

// Where the boot loader may copy a binary: main RAM below its reserved top,
// and, for the ARM7 only, its own work RAM.
struct Window {
    uint32_t first, end;
};
constexpr Window kMainRam{0x02000000, 0x023BFE00};
constexpr Window kArm7Wram{0x037F8000, 0x03807E00};

struct Binary {
    std::string path;
    uint32_t load = 0, entry = 0;
    std::vector<uint8_t> bytes;
};

struct Options {
    std::string out, title, gameCode, makerCode;
    Binary arm9, arm7;
};

[[noreturn]] void fail(const std::string& message)
{
    throw std::runtime_error(message);
}

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF.
uint16_t crc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

uint32_t alignUp(uint32_t value, uint32_t align)
{
    return (value + align - 1) / align * align;
}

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

uint32_t parseAddress(const std::string& text, const char* what)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || value > 0xFFFFFFFFull)
        fail(std::string("bad ") + what + " address '" + text + "'");
    return static_cast<uint32_t>(value);
}

// Upper-case ASCII letters, digits and the few signs titles use; shorter
// fields are padded with zero bytes.
void checkField(const std::string& value, size_t maxLength, bool exact, const char* what)
{
    if (value.empty() || value.size() > maxLength || (exact && value.size() != maxLength))
        fail(std::string(what) + " must be " + (exact ? "exactly " : "1 to ") +
             std::to_string(maxLength) + " characters, got '" + value + "'");
    for (char c : value)
        if (c < 0x20 || c > 0x7E || (c >= 'a' && c <= 'z'))
            fail(std::string(what) + " must be upper-case printable ASCII, got '" + value + "'");
}

void checkPlacement(const Binary& b, const char* cpu, bool mayUseWram)
{
    if (b.bytes.empty())
        fail(std::string(cpu) + " binary '" + b.path + "' is empty");
    const uint64_t end = uint64_t(b.load) + b.bytes.size();
    const auto fits = [&](Window w) { return b.load >= w.first && end <= w.end; };
    if (!fits(kMainRam) && !(mayUseWram && fits(kArm7Wram)))
        fail(std::string(cpu) + " binary of " + std::to_string(b.bytes.size()) +
             " bytes at load address " + hex(b.load) +
             " does not fit the memory the loader can copy it to");
    if (b.entry < b.load || b.entry >= end || (b.entry & 3) != 0)
        fail(std::string(cpu) + " entry address must be a word inside the binary");
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read '" + path + "'");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> buildRom(const Options& o)
{
    const uint32_t arm9Size = o.arm9.bytes.size();
    const uint32_t arm7Size = o.arm7.bytes.size();
    const uint32_t arm7Offset =
        std::max(kArm7MinRomOffset, alignUp(kArm9RomOffset + arm9Size, kRomAlign));
    const uint32_t usedSize = arm7Offset + arm7Size;

    std::vector<uint8_t> rom(alignUp(usedSize, kCardBlock), 0);
    std::memcpy(&rom[0x000], o.title.data(), o.title.size());
    std::memcpy(&rom[0x00C], o.gameCode.data(), 4);
    std::memcpy(&rom[0x010], o.makerCode.data(), 2);
    rom[0x012] = 0x00; // unit code: DS
    uint8_t capacity = 0; // chip size is 128 KB << capacity
    while ((uint64_t(0x20000) << capacity) < rom.size())
        capacity++;
    rom[0x014] = capacity;

    put32(rom, 0x020, kArm9RomOffset);
    put32(rom, 0x024, o.arm9.entry);
    put32(rom, 0x028, o.arm9.load);
    put32(rom, 0x02C, arm9Size);
    put32(rom, 0x030, arm7Offset);
    put32(rom, 0x034, o.arm7.entry);
    put32(rom, 0x038, o.arm7.load);
    put32(rom, 0x03C, arm7Size);
    // Card bus timings for normal and KEY1 commands, as the reference gives
    // them for ordinary cards; the secure-area delay likewise (10 ms).
    put32(rom, 0x060, 0x00586000);
    put32(rom, 0x064, 0x001808F8);
    put16(rom, 0x06E, 0x051E);
    put32(rom, 0x080, usedSize);
    put32(rom, 0x084, kHeaderSize);
    put16(rom, 0x15C, crc16(&rom[0x0C0], 0x15C - 0x0C0)); // of the (empty) logo area
    put16(rom, 0x15E, crc16(&rom[0x000], 0x15E));

    std::memcpy(&rom[kArm9RomOffset], o.arm9.bytes.data(), arm9Size);
    std::memcpy(&rom[arm7Offset], o.arm7.bytes.data(), arm7Size);
    return rom;
}

// Written beside the target and renamed over it, so that a failed run never
// leaves a truncated image that looks up to date to the build.
void writeWhole(const std::string& path, const std::vector<uint8_t>& rom)
{
    const std::string partial = path + ".part";
    bool written;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(rom.data()), rom.size());
        written = static_cast<bool>(out.flush());
    }
    if (!written || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        fail("cannot write '" + path + "'");
    }
}

Options parseArguments(int argc, char** argv)
{
    Options o;
    bool haveArm9 = false, haveArm7 = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        const auto value = [&](int count) {
            if (i + count >= argc)
                fail("option " + arg + " needs " + std::to_string(count) + " value(s)");
            return argv + i + 1;
        };
        if (arg == "--out") {
            o.out = value(1)[0];
            i += 1;
        } else if (arg == "--title") {
            o.title = value(1)[0];
            i += 1;
        } else if (arg == "--gamecode") {
            o.gameCode = value(1)[0];
            i += 1;
        } else if (arg == "--makercode") {
            o.makerCode = value(1)[0];
            i += 1;
        } else if (arg == "--arm9" || arg == "--arm7") {
            char** v = value(3);
            Binary& b = arg == "--arm9" ? o.arm9 : o.arm7;
            b.path = v[0];
            b.load = parseAddress(v[1], "load");
            b.entry = parseAddress(v[2], "entry");
            (arg == "--arm9" ? haveArm9 : haveArm7) = true;
            i += 3;
        } else {
            fail("unknown argument '" + arg + "'");
        }
    }
    if (o.out.empty() || !haveArm9 || !haveArm7)
        fail("usage: ndspack --out FILE.nds --title TITLE --gamecode CODE --makercode MK "
             "--arm9 FILE LOAD ENTRY --arm7 FILE LOAD ENTRY");
    checkField(o.title, 12, false, "title");
    checkField(o.gameCode, 4, true, "game code");
    checkField(o.makerCode, 2, true, "maker code");
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        Options o = parseArguments(argc, argv);
        o.arm9.bytes = readFile(o.arm9.path);
        o.arm7.bytes = readFile(o.arm7.path);
        checkPlacement(o.arm9, "ARM9", false);
        checkPlacement(o.arm7, "ARM7", true);
        const std::vector<uint8_t> rom = buildRom(o);

        writeWhole(o.out, rom);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ndspack: %s\n", e.what());
        return 1;
    }
}
