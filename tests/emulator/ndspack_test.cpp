// The ROM packer, run as the build runs it: the cartridge header it writes,
// where the binaries land, and its refusal of bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Reference CRC-16/MODBUS, written out bit by bit.
uint16_t referenceCrc16(const uint8_t* data, size_t size)
{
    // The register starts at all ones, so an empty input returns 0xFFFF and leading zero bytes
    // still change the result.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; i++)
        for (int bit = 0; bit < 8; bit++) {
            // Bits enter lowest first, to match the right shift; 0xA001 is the polynomial 0x8005
            // with its bits reversed.
            const bool low = ((crc ^ (data[i] >> bit)) & 1) != 0;
            crc = low ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
    return crc;
}

// Little-endian, with no bounds check: `at + 3` must lie inside `b`. The bytes 00 40 00 00 give
// 0x4000. The top byte is made unsigned before its shift, because a promoted byte of 0x80 or more
// shifted by 24 does not fit an int.
uint32_t read32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t read16(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8;
}

// Bytes step by 7 modulo 256, so seed 1 gives 1, 8, 15 and so on. Since 7 is odd, no value repeats
// within 256 bytes, and a binary placed a few bytes off fails the comparison.
Bytes pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; i++)
        b[i] = uint8_t(i * 7 + seed);
    return b;
}

// Each test writes its input binaries with write(), builds a command line round their paths, runs
// it through pack() and, on success, loads the image with readRom(). All of it happens inside
// `dir`.
class NdsPack : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        // The running test's name keeps the tests of this fixture from sharing an out.nds.
        dir = fs::path(::testing::TempDir()) /
              ("ndspack_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An image left by an earlier run would otherwise pass for this run's output.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    fs::path write(const std::string& name, const Bytes& bytes)
    {
        const fs::path p = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the packer is started.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return p;
    }

    // Runs ndspack with `args`; returns its exit status, stderr in `errors`.
    int pack(const std::string& args, std::string* errors = nullptr)
    {
        const fs::path err = dir / "stderr.txt";
        // A shell splits this line, so any quoting an argument needs must already be in `args`.
        const std::string command = std::string(NDSPACK) + " " + args + " 2>" + err.string();
        const int status = std::system(command.c_str());
        std::ifstream in(err);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        if (errors)
            *errors = text;
        // std::system returns a wait status, not an exit code. An abnormal end becomes -1, which
        // matches neither the 0 nor the 1 that the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The game code is quoted because a bare # at the start of a word begins a shell comment,
    // which would drop every argument after it.
    std::string standardArgs(const fs::path& arm9, const fs::path& arm7)
    {
        return "--out " + (dir / "out.nds").string() +
               " --title DSSPIN --gamecode '####' --makercode 00 --arm9 " + arm9.string() +
               " 0x02000000 0x02000000 --arm7 " + arm7.string() + " 0x03800000 0x03800000";
    }

    Bytes readRom()
    {
        std::ifstream in(dir / "out.nds", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
};

// The header checks below compare against referenceCrc16, so it is first tied to a known value of
// its own.
TEST(Crc16, MatchesTheStandardCheckValue)
{
    const std::string check = "123456789";
    EXPECT_EQ(referenceCrc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x4B37);
}

TEST_F(NdsPack, WritesTheHeaderAndPlacesBothBinaries)
{
    // The ARM9 ends at 0x4000 + 0x1234 = 0x5234, well short of 0x8000, so the minimum offset
    // decides where the ARM7 goes. The used size is then 0x8000 + 0x30 = 0x8030.
    const Bytes arm9 = pattern(0x1234, 1), arm7 = pattern(0x30, 2);
    ASSERT_EQ(pack(standardArgs(write("a9.bin", arm9), write("a7.bin", arm7))), 0);
    const Bytes rom = readRom();
    // A missing file reads as an empty vector, so this must stop the test before the fixed offsets
    // below are indexed.
    ASSERT_GE(rom.size(), 0x8030u);

    // The explicit length keeps the NUL padding; without it the literal would end after six
    // characters.
    EXPECT_EQ(std::string(rom.begin(), rom.begin() + 12), std::string("DSSPIN\0\0\0\0\0\0", 12));
    EXPECT_EQ(std::string(rom.begin() + 0x0C, rom.begin() + 0x10), "####");
    EXPECT_EQ(std::string(rom.begin() + 0x10, rom.begin() + 0x12), "00");
    EXPECT_EQ(rom[0x012], 0x00) << "unit code: DS";
    EXPECT_EQ(rom[0x014], 0x00) << "device capacity: 128 KB holds the image";

    EXPECT_EQ(read32(rom, 0x020), 0x4000u) << "ARM9 ROM offset";
    EXPECT_EQ(read32(rom, 0x024), 0x02000000u) << "ARM9 entry";
    EXPECT_EQ(read32(rom, 0x028), 0x02000000u) << "ARM9 load address";
    EXPECT_EQ(read32(rom, 0x02C), 0x1234u) << "ARM9 size";
    EXPECT_EQ(read32(rom, 0x030), 0x8000u) << "ARM7 ROM offset: 0x8000 at the least";
    EXPECT_EQ(read32(rom, 0x034), 0x03800000u) << "ARM7 entry";
    EXPECT_EQ(read32(rom, 0x038), 0x03800000u) << "ARM7 load address";
    EXPECT_EQ(read32(rom, 0x03C), 0x30u) << "ARM7 size";
    EXPECT_EQ(read32(rom, 0x080), 0x8030u) << "total used ROM size";
    EXPECT_EQ(read32(rom, 0x084), 0x4000u) << "header size";

    for (size_t i = 0x0C0; i < 0x15C; i++)
        ASSERT_EQ(rom[i], 0) << "boot logo area at " << i;
    // The sum covers the bytes up to, but not including, its own field at 0x15E.
    EXPECT_EQ(read16(rom, 0x15E), referenceCrc16(rom.data(), 0x15E)) << "header CRC";

    EXPECT_TRUE(std::equal(arm9.begin(), arm9.end(), rom.begin() + 0x4000));
    EXPECT_TRUE(std::equal(arm7.begin(), arm7.end(), rom.begin() + 0x8000));
    // 0x8030 is no multiple of 0x200, so the file has to run on past the used size stated at
    // 0x080.
    EXPECT_EQ(rom.size() % 0x200, 0u) << "the card is read in 512-byte blocks";
}

TEST_F(NdsPack, AlignsTheArm7AfterALargeArm9AndSizesTheChip)
{
    // 0x4000 + 0x30001 ends at 0x34001: the ARM7 goes to the next 4 KB.
    const Bytes arm9 = pattern(0x30001, 3), arm7 = pattern(0x100, 4);
    ASSERT_EQ(pack(standardArgs(write("a9.bin", arm9), write("a7.bin", arm7))), 0);
    const Bytes rom = readRom();

    EXPECT_EQ(read32(rom, 0x030), 0x35000u);
    EXPECT_EQ(read32(rom, 0x080), 0x35100u);
    // The used 0x35100 bytes are 217344, more than 131072 and within 262144, hence one doubling.
    EXPECT_EQ(rom[0x014], 1) << "256 KB chip: 128 KB << 1";
    EXPECT_TRUE(std::equal(arm7.begin(), arm7.end(), rom.begin() + 0x35000));
    EXPECT_EQ(read16(rom, 0x15E), referenceCrc16(rom.data(), 0x15E));
}

TEST_F(NdsPack, RefusesBadInputWithAMessageAndNoImage)
{
    const fs::path arm9 = write("a9.bin", pattern(0x400, 5));
    const fs::path arm7 = write("a7.bin", pattern(0x40, 6));
    const fs::path empty = write("empty.bin", {});
    const fs::path huge = write("huge.bin", Bytes(0x8000));
    const std::string out = "--out " + (dir / "out.nds").string();
    const std::string codes = " --title DSSPIN --gamecode '####' --makercode 00";
    const std::string good9 = " --arm9 " + arm9.string() + " 0x02000000 0x02000000";
    const std::string good7 = " --arm7 " + arm7.string() + " 0x03800000 0x03800000";

    // Each row spoils one thing and keeps the rest good, so the expected message can be put down
    // to that fault. Some sit right at a limit: a 13-character title for the 12-byte field, or
    // entry 0x02000400, the first address after a 0x400-byte binary loaded at 0x02000000.
    const struct {
        const char* what;
        std::string args;
        const char* message;
    } cases[] = {
        {"no ARM7", out + codes + good9, "usage"},
        {"missing file", out + codes + good7 + " --arm9 " + (dir / "nope").string() + " 0x02000000 0x02000000", "cannot read"},
        {"empty ARM9", out + codes + good7 + " --arm9 " + empty.string() + " 0x02000000 0x02000000", "empty"},
        {"title too long", out + " --title ABCDEFGHIJKLM --gamecode '####' --makercode 00" + good9 + good7, "title"},
        {"lower-case title", out + " --title dsspin --gamecode '####' --makercode 00" + good9 + good7, "title"},
        {"short game code", out + " --title DSSPIN --gamecode ABC --makercode 00" + good9 + good7, "game code"},
        {"bad number", out + codes + good7 + " --arm9 " + arm9.string() + " 0x02zz 0x02000000", "bad load address"},
        {"ARM9 outside main RAM", out + codes + good7 + " --arm9 " + arm9.string() + " 0x03800000 0x03800000", "does not fit"},
        {"ARM9 past the loadable end", out + codes + good7 + " --arm9 " + arm9.string() + " 0x023BFC00 0x023BFC00", "does not fit"},
        {"entry outside the binary", out + codes + good7 + " --arm9 " + arm9.string() + " 0x02000000 0x02000400", "entry"},
        {"ARM7 too big for its work RAM", out + codes + good9 + " --arm7 " + huge.string() + " 0x03800000 0x03800000", "does not fit"},
        {"unknown option", out + codes + good9 + good7 + " --logo x", "unknown argument"},
        {"unwritable output", "--out " + (dir / "no" / "out.nds").string() + codes + good9 + good7, "cannot write"},
    };
    for (const auto& c : cases) {
        // SetUp runs once for the whole table, so the image is removed before each row; one found
        // afterwards was made by that row.
        fs::remove(dir / "out.nds");
        std::string errors;
        EXPECT_EQ(pack(c.args, &errors), 1) << c.what;
        EXPECT_NE(errors.find("ndspack: "), std::string::npos) << c.what << ": " << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
        EXPECT_FALSE(fs::exists(dir / "out.nds")) << c.what;
    }
}

} // namespace
