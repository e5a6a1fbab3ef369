// The ROM packer, run as the build runs it: the cartridge header it writes,
// where the binaries land, and its refusal of bad input.
#include "tools/ndspack_run.h"

namespace {

using namespace ndspack_test;

// The other tests in this file compare the packer's CRCs with referenceCrc16, so the helper is
// pinned here to a value from outside the project. 0x4B37 is the published check value of
// CRC-16/MODBUS over the nine ASCII digits; without this row, a mistake shared by helper and
// packer would go unseen.
TEST(Crc16, MatchesTheStandardCheckValue)
{
    const std::string check = "123456789";
    EXPECT_EQ(referenceCrc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()),
              0x4B37);
}

TEST_F(NdsPack, WritesTheHeaderAndPlacesBothBinaries)
{
    const Bytes arm9 = pattern(0x1234, 1), arm7 = pattern(0x30, 2);
    ASSERT_EQ(pack(standardArgs(write("a9.bin", arm9), write("a7.bin", arm7))), 0);
    const Bytes rom = readRom();
    // The least length is the used size checked below, and the file may be longer because of its
    // padding. ASSERT rather than EXPECT: the reads that follow index the image without checks of
    // their own, the furthest ending at 0xA030.
    ASSERT_GE(rom.size(), 0xB840u);

    // The explicit length 12 keeps the zero padding in the expected string. Built from the literal
    // alone, it would stop at the first zero and hold six characters, never equal to the twelve
    // read from the image.
    EXPECT_EQ(std::string(rom.begin(), rom.begin() + 12), std::string("DSSPIN\0\0\0\0\0\0", 12));
    EXPECT_EQ(std::string(rom.begin() + 0x0C, rom.begin() + 0x10), "####");
    EXPECT_EQ(std::string(rom.begin() + 0x10, rom.begin() + 0x12), "00");
    EXPECT_EQ(rom[0x012], 0x00) << "unit code: DS";
    // The capacity byte is a shift of 128 KB: the 0xB840 bytes used are below 0x20000, so the
    // shift is 0.
    EXPECT_EQ(rom[0x014], 0x00) << "device capacity: 128 KB holds the image";

    EXPECT_EQ(read32(rom, 0x020), 0x8000u) << "ARM9 ROM offset: the first past the secure area";
    EXPECT_EQ(read32(rom, 0x024), 0x02000000u) << "ARM9 entry";
    EXPECT_EQ(read32(rom, 0x028), 0x02000000u) << "ARM9 load address";
    EXPECT_EQ(read32(rom, 0x02C), 0x1234u) << "ARM9 size";
    // The ARM9 ends at 0x8000 + 0x1234 = 0x9234, which rounds up to 0xA000. In the same way the
    // ARM7's end, 0xA030, puts the banner at 0xB000.
    EXPECT_EQ(read32(rom, 0x030), 0xA000u) << "ARM7 ROM offset: the next 4 KB after the ARM9";
    EXPECT_EQ(read32(rom, 0x034), 0x03800000u) << "ARM7 entry";
    EXPECT_EQ(read32(rom, 0x038), 0x03800000u) << "ARM7 load address";
    EXPECT_EQ(read32(rom, 0x03C), 0x30u) << "ARM7 size";
    EXPECT_EQ(read32(rom, 0x068), 0xB000u) << "banner offset: the next 4 KB after the ARM7";
    EXPECT_EQ(read32(rom, 0x080), 0xB840u)
        << "total used ROM size, the banner's 0x840 bytes included";
    EXPECT_EQ(read32(rom, 0x084), 0x4000u) << "header size";

    for (size_t i = 0x0C0; i < 0x15C; i++)
        ASSERT_EQ(rom[i], 0) << "boot logo area at " << i;
    // The CRC covers the 0x9C bytes from 0x0C0 to 0x15B and is stored straight after them.
    EXPECT_EQ(read16(rom, 0x15C), referenceCrc16(&rom[0x0C0], 0x15C - 0x0C0))
        << "boot logo CRC, of the empty logo";
    // This range takes in the logo CRC at 0x15C, so the header CRC is right only if it was
    // computed after that field was filled in.
    EXPECT_EQ(read16(rom, 0x15E), referenceCrc16(rom.data(), 0x15E)) << "header CRC";

    // A boot that follows the firmware decrypts card offsets 0x4000 to
    // 0x7FFF and, as plain code fails to decrypt, overwrites what it finds
    // there: nothing may lie in it.
    for (size_t i = 0x4000; i < 0x8000; i++)
        ASSERT_EQ(rom[i], 0) << "secure area at " << i;
    EXPECT_TRUE(std::equal(arm9.begin(), arm9.end(), rom.begin() + 0x8000));
    EXPECT_TRUE(std::equal(arm7.begin(), arm7.end(), rom.begin() + 0xA000));
    // The used size 0xB840 is 0x40 bytes into a block, so the file has to be padded, to 0xBA00 at
    // the least, while the size field at 0x080 stays unpadded.
    EXPECT_EQ(rom.size() % 0x200, 0u) << "the card is read in 512-byte blocks";
}

TEST_F(NdsPack, AlignsTheArm7AfterALargeArm9AndSizesTheChip)
{
    // 0x8000 + 0x30001 ends at 0x38001: the ARM7 goes to the next 4 KB.
    const Bytes arm9 = pattern(0x30001, 3), arm7 = pattern(0x100, 4);
    // The odd size puts the ARM9's end one byte past a 4 KB boundary, so rounding down, or to the
    // nearest boundary, would lay the ARM7 over its last byte.
    ASSERT_EQ(pack(standardArgs(write("a9.bin", arm9), write("a7.bin", arm7))), 0);
    const Bytes rom = readRom();

    EXPECT_EQ(read32(rom, 0x030), 0x39000u);
    // The ARM7 ends at 0x39000 + 0x100 = 0x39100, so the banner goes to 0x3A000 and its 0x840
    // bytes end at 0x3A840.
    EXPECT_EQ(read32(rom, 0x068), 0x3A000u);
    EXPECT_EQ(read32(rom, 0x080), 0x3A840u);
    // 0x3A840 is more than 0x20000 and no more than 0x40000, so a shift of one is the smallest
    // that holds the image.
    EXPECT_EQ(rom[0x014], 1) << "256 KB chip: 128 KB << 1";
    EXPECT_TRUE(std::equal(arm7.begin(), arm7.end(), rom.begin() + 0x39000));
    EXPECT_EQ(read16(rom, 0x15E), referenceCrc16(rom.data(), 0x15E));
}

TEST_F(NdsPack, AcceptsLoadAreasThatMeetWithoutOverlapping)
{
    // Both in main RAM, the ARM7's starting on the ARM9's last byte + 1.
    const fs::path arm9 = write("a9.bin", pattern(0x400, 5)),
                   arm7 = write("a7.bin", pattern(0x40, 6));
    std::string errors;
    // The arguments are spelled out because standardArgs fixes the ARM7 at 0x03800000. The ARM9
    // fills 0x02000000 to 0x020003FF, so an overlap check that counted its end address as occupied
    // would refuse this valid pair.
    EXPECT_EQ(pack("--out " + shellQuoted((dir / "out.nds").string()) +
                       " --title DSSPIN --gamecode '####' --makercode 00" +
                       binary("arm9", arm9, "0x02000000") + binary("arm7", arm7, "0x02000400") +
                       banner(),
                   &errors),
              0)
        << errors;
}

TEST_F(NdsPack, RefusesBadInputWithAMessageAndNoImage)
{
    const fs::path arm9 = write("a9.bin", pattern(0x400, 5));
    const fs::path arm7 = write("a7.bin", pattern(0x40, 6));
    const fs::path empty = write("empty.bin", {});
    // Serves two rows: as an ARM7 it is too big for the work RAM at 0x03800000, and as an ARM9 at
    // 0x02000000 it reaches 0x02007FFF, over an ARM7 placed at 0x02007FC0.
    const fs::path huge = write("huge.bin", Bytes(0x8000));
    const std::string out = "--out " + (dir / "out.nds").string() + banner();
    // The quotes matter: an unquoted word that starts with # begins a shell comment, and the rest
    // of the command would be dropped.
    const std::string codes = " --title DSSPIN --gamecode '####' --makercode 00";
    const std::string good9 = " --arm9 " + arm9.string() + " 0x02000000 0x02000000";
    const std::string good7 = " --arm7 " + arm7.string() + " 0x03800000 0x03800000";
    // Takes the addresses as text, so that a row can pass something that is no number. The quoting
    // keeps an empty address or one with a leading blank as a single argument, which the shell
    // would otherwise drop or trim before ndspack saw it.
    const auto arm9At = [&](const std::string& load, const std::string& entry) {
        return out + codes + good7 + " --arm9 " + arm9.string() + " " + shellQuoted(load) + " " +
               shellQuoted(entry);
    };

    // Each `message` need only occur somewhere in stderr, and `status` is given just for the
    // command-line errors that exit with 2. Several rows sit on a limit: the ARM9 holds 0x400
    // bytes, so entry 0x02000400 is the first address past it, and loading at 0x023BFC00 would end
    // at 0x023C0000.
    const struct {
        const char* what;
        std::string args;
        std::string message;
        int status = 1;
    } cases[] = {
        {"no ARM7", out + codes + good9, "usage", 2},
        {"no banner", "--out " + (dir / "out.nds").string() + codes + good9 + good7, "usage", 2},
        {"no output", banner() + codes + good9 + good7, "usage", 2},
        {"missing file",
         out + codes + good7 + " --arm9 " + (dir / "nope").string() + " 0x02000000 0x02000000",
         "cannot read ARM9 binary"},
        {"a folder as the ARM9",
         out + codes + good7 + " --arm9 " + dir.string() + " 0x02000000 0x02000000",
         "Is a directory"},
        {"empty ARM9",
         out + codes + good7 + " --arm9 " + empty.string() + " 0x02000000 0x02000000", "empty"},
        {"title too long",
         out + " --title ABCDEFGHIJKLM --gamecode '####' --makercode 00" + good9 + good7, "title"},
        {"lower-case title",
         out + " --title dsspin --gamecode '####' --makercode 00" + good9 + good7, "title"},
        {"short game code", out + " --title DSSPIN --gamecode ABC --makercode 00" + good9 + good7,
         "game code"},
        {"short maker code",
         out + " --title DSSPIN --gamecode '####' --makercode 0" + good9 + good7,
         "maker code must be exactly 2 characters"},
        {"bad number", arm9At("0x02zz", "0x02000000"), "bad load address"},
        // strtoull takes these, wrapping a negative number round: this one
        // comes out as 0x02000000.
        {"negative address that wraps", arm9At("-18446744073675997184", "0x02000000"),
         "bad load address"},
        {"negative entry", arm9At("0x02000000", "-1"), "bad entry address"},
        {"leading blank", arm9At(" 0x02000000", "0x02000000"), "bad load address"},
        {"leading plus", arm9At("+0x02000000", "0x02000000"), "bad load address"},
        {"past 32 bits", arm9At("0x102000000", "0x02000000"), "bad load address"},
        {"empty address", arm9At("", "0x02000000"), "bad load address"},
        {"ARM9 outside main RAM", arm9At("0x03800000", "0x03800000"), "does not fit"},
        {"ARM9 past the loadable end", arm9At("0x023BFC00", "0x023BFC00"), "does not fit"},
        {"entry outside the binary", arm9At("0x02000000", "0x02000400"), "entry"},
        {"entry off a word", arm9At("0x02000000", "0x02000002"),
         "ARM9 entry address must be a word inside the binary"},
        {"ARM7 too big for its work RAM",
         out + codes + good9 + " --arm7 " + huge.string() + " 0x03800000 0x03800000",
         "does not fit"},
        {"ARM7 inside the ARM9's load area",
         out + codes + good9 + " --arm7 " + arm7.string() + " 0x02000200 0x02000200",
         "ARM9 load area 0x02000000 to 0x020003FF overlaps the ARM7 load area 0x02000200 to "
         "0x0200023F"},
        {"ARM9 ending inside the ARM7",
         out + codes + " --arm9 " + huge.string() + " 0x02000000 0x02000000" + " --arm7 " +
             arm7.string() + " 0x02007FC0 0x02007FC0",
         "overlaps the ARM7 load area"},
        {"unknown option", out + codes + good9 + good7 + " --logo x", "unknown argument", 2},
        {"unwritable output",
         "--out " + (dir / "no" / "out.nds").string() + banner() + codes + good9 + good7,
         "cannot write '" + (dir / "no" / "out.nds").string() + "': No such file or directory"},
    };
    // expectRefusal deletes out.nds before each run, so an image left by one row cannot be blamed
    // on the next. Its checks are EXPECTs, so a failing row, named by `what`, does not stop those
    // after it.
    for (const auto& c : cases)
        expectRefusal(c.what, c.args, c.message, c.status);
}

} // namespace
