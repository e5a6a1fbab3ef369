// The host device's decoder and vertical blank: what the shared platform
// cases (host_platform_test.cpp) cannot show because the DS does it silently,
// how accesses of other widths reach their registers, and what the model
// refuses.
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "backend.h"
#include "model/io.h"
#include "model/vram.h"
#include "host_fixture.h"
#include "registers.h"

namespace {

// Checks both directions of a width mismatch: two halfword writes that build one 32-bit register,
// and one word write that lands in four byte-wide registers. Reads of other widths then have to
// see the same stored bytes.
TEST_F(HostDevice, NarrowWritesMergeWideOnesSpanRegisters)
{
    // The two halves combine to 0x00010805. If the second write replaced the whole register
    // instead of its own half, the low 0x0805 would be lost; the byte read at +1 then picks out
    // bits 8 to 15, which are 0x08.
    busWrite16(REG_DISPCNT, 0x0805);
    busWrite16(REG_DISPCNT + 2, 0x0001);
    EXPECT_EQ(model::ioValue(REG_DISPCNT), 0x10805u);
    EXPECT_EQ(busRead8(REG_DISPCNT + 1), 0x08);

    // The lowest byte goes to the lowest address: A gets 0x81, B 0x89, C 0x84 and D 0x99. Bits 3
    // and 4 hold the offset in steps of 0x20000, so B (1) lands at 0x06020000 and D (3) at
    // 0x06060000, while C's different low bits send it to 0x06200000. A 16-bit read at C returns C
    // in the low byte and D in the high one.
    busWrite32(REG_VRAMCNT_A, 0x99848981); // A, B, C and D at once
    EXPECT_EQ(model::vramBankAddress(0), 0x06000000u);
    EXPECT_EQ(model::vramBankAddress(1), 0x06020000u);
    EXPECT_EQ(model::vramBankAddress(2), 0x06200000u);
    EXPECT_EQ(model::vramBankAddress(3), 0x06060000u);
    EXPECT_EQ(busRead16(REG_VRAMCNT_C), 0x9984);
}

// The registers the platform writes, at the addresses the hardware's
// documentation (GBATEK) gives them and not through registers.h: the model
// decodes by that one table, so an address wrong there (IE and IF
// swapped, say) would go unseen on the host while the DS never leaves its
// first vertical-blank wait.
TEST_F(HostDevice, RegistersSitWhereTheHardwareHasThem)
{
    struct Documented {
        u32 address;
        const char* name;
    };
    const Documented documented[] = {
        {0x04000000, "DISPCNT"},
        {0x04000004, "DISPSTAT"},
        {0x04000006, "VCOUNT"},
        {0x0400000E, "BG3CNT"},
        {0x04000030, "BG3PA"},
        {0x04000032, "BG3PB"},
        {0x04000034, "BG3PC"},
        {0x04000036, "BG3PD"},
        {0x04000038, "BG3X"},
        {0x0400003C, "BG3Y"},
        {0x0400006C, "MASTER_BRIGHT"},
        {0x040000B8, "DMA0CNT"},
        {0x040000D4, "DMA3SAD"},
        {0x040000D8, "DMA3DAD"},
        {0x040000DC, "DMA3CNT"},
        {0x040000EC, "DMA3FILL"},
        {0x04000102, "TM0CNT_H"},
        {0x0400010E, "TM3CNT_H"},
        {0x04000208, "IME"},
        {0x04000210, "IE"},
        {0x04000214, "IF"},
        {0x04000240, "VRAMCNT_A"},
        {0x04000241, "VRAMCNT_B"},
        {0x04000242, "VRAMCNT_C"},
        {0x04000243, "VRAMCNT_D"},
        {0x04000247, "WRAMCNT"},
        {0x04000248, "VRAMCNT_H"},
        {0x04000304, "POWCNT1"},
        {0x04001000, "DISPCNT_SUB"},
        {0x0400100E, "BG3CNT_SUB"},
        {0x04001030, "BG3PA_SUB"},
        {0x04001038, "BG3X_SUB"},
        {0x0400106C, "MASTER_BRIGHT_SUB"},
    };
    for (const Documented& d : documented) {
        // An address without a register gives a null name, replaced by text here so that a failure
        // says plainly what was found.
        const char* name = model::ioName(d.address);
        EXPECT_STREQ(name ? name : "(no register)", d.name) << std::hex << d.address;
    }
    // What the start-up leaves there, read at those addresses.
    EXPECT_EQ(busRead32(0x04000208), 1u); // IME: interrupts on
    EXPECT_EQ(busRead32(0x04000210), 1u); // IE: the vertical blank alone
    // The mask keeps the three interrupt request bits, 3 to 5, and drops the state bits below them
    // and the line setting above. Only bit 3 may be set.
    EXPECT_EQ(busRead16(0x04000004) & 0x38, 0x08); // DISPSTAT: its interrupt requested
}

TEST_F(HostDevice, DispstatsStateBitsAreTheDisplaysNotTheWriters)
{
    // Before the first wait the display is outside its vertical blank:
    // writing the read-only state bits 0-2 must not make it seem inside.
    busWrite16(REG_DISPSTAT, DISPSTAT_VBLANK_IRQ | 7);
    // 0x0F was written and 0x08 comes back. The request bit has to survive the write, because the
    // wait below refuses to run without it.
    EXPECT_EQ(busRead16(REG_DISPSTAT), DISPSTAT_VBLANK_IRQ);
    swiWaitForVBlank();
    EXPECT_EQ(busRead16(REG_DISPSTAT), DISPSTAT_VBLANK_IRQ | DISPSTAT_IN_VBLANK);
}

// The 32-bit control register is written here in halves, count first. The enable bit is in the
// upper half, so only the second write may act, and it must use the count stored by the first.
TEST_F(HostDevice, WritingTheUpperHalfOfDma3CntStartsTheCopy)
{
    const u16 from[2] = {0xCAFE, 0xF00D};
    u16 to[2] = {};
    busWriteAddress(REG_DMA3SAD, from);
    busWriteAddress(REG_DMA3DAD, to);
    busWrite16(REG_DMA3CNT, 2);
    EXPECT_EQ(to[0], 0) << "the count alone starts nothing";
    // 0x8000 in the upper half is bit 31 of the register, which now holds 0x80000002: enabled, two
    // units. The copy is done before the write returns, and the register then reads 0 because both
    // the enable bit and the count are cleared.
    busWrite16(REG_DMA3CNT + 2, 0x8000);
    EXPECT_EQ(to[0], 0xCAFE);
    EXPECT_EQ(to[1], 0xF00D);
    EXPECT_EQ(busRead32(REG_DMA3CNT), 0u);
}

TEST_F(HostDevice, DmaCopyMovesEveryUnitOfALongCopyAndNothingMore)
{
    // Two units over the limit force a split, with a second transfer of just two units. The extra
    // element in the destination is a guard that must keep 0x1234.
    constexpr size_t units = DMA_MAX_UNITS + 2; // two transfers
    std::vector<u16> from(units), to(units + 1, 0x1234);
    // Neighbouring values differ by 7, so a copy that slips by one unit at the seam between the
    // transfers shows up in the comparisons.
    for (size_t i = 0; i < units; ++i)
        from[i] = static_cast<u16>(i * 7 + 1);
    // The byte count has to be rounded down. Rounding up would read past the end of the source and
    // overwrite the guard.
    dmaCopy(from.data(), to.data(), 2 * units + 1); // the odd byte is no unit
    EXPECT_EQ(to[0], from[0]);
    // This is the last unit of the first transfer, and the next check is the first unit of the
    // second: the two places where a wrong split would show.
    EXPECT_EQ(to[DMA_MAX_UNITS - 1], from[DMA_MAX_UNITS - 1]);
    EXPECT_EQ(to[DMA_MAX_UNITS], from[DMA_MAX_UNITS]);
    EXPECT_EQ(to[units - 1], from[units - 1]);
    EXPECT_EQ(to[units], 0x1234);
}

TEST_F(HostDevice, AFullScreenCopyHasLandedWhenDmaCopyReturns)
{
    // The bank must be mapped before the pointer below is used, since nothing answers at
    // 0x06000000 until then. It spans 0x20000 bytes, or 65536 units, so the guard at index 49152
    // is still inside it.
    vramSetBankA(VRAM_A_MAIN_BG);
    // 256 x 192 pixels of 16 bits each, which is the 98304 bytes copied below.
    std::vector<u16> picture(49152);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<u16>(0x8000 | i);
    volatile u16* vram = at(0x06000000);
    vram[49152] = 0x1234; // just past the copy: must survive
    dmaCopy(picture.data(), const_cast<u16*>(vram), 98304);
    // The source register still holds the start of the picture, which shows that the copy went
    // through DMA channel 3 and not through a processor loop.
    EXPECT_EQ(model::ioPointer(REG_DMA3SAD), reinterpret_cast<uintptr_t>(picture.data()));
    EXPECT_EQ(vram[0], 0x8000);
    EXPECT_EQ(vram[49151], picture[49151]);
    EXPECT_EQ(vram[49152], 0x1234);
}

// dmaCopy moves 16-bit units; a transfer of 32-bit units copies as many
// words, and no more.
TEST_F(HostDevice, Dma3CopiesThirtyTwoBitUnits)
{
    // A transfer in 32-bit units refuses addresses that are not multiples of four, and an array of
    // u16 alone promises only multiples of two.
    alignas(4) u16 from[6] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
    alignas(4) u16 to[6] = {};
    busWriteAddress(REG_DMA3SAD, from);
    busWriteAddress(REG_DMA3DAD, to);
    // A count of 2 means two words, so four halfwords arrive. Counting in halfwords would stop
    // after 0x2222, and the two zeros at the end catch a copy that runs on.
    busWrite32(REG_DMA3CNT, DMA_ENABLE | DMA_32BIT | 2);
    EXPECT_EQ(std::vector<u16>(to, to + 6),
              (std::vector<u16>{0x1111, 0x2222, 0x3333, 0x4444, 0, 0}));
    EXPECT_EQ(busRead32(REG_DMA3CNT), DMA_32BIT); // finished, the count gone
}

TEST_F(HostDevice, EachWaitIsOneVerticalBlankWhenUnpaced)
{
    EXPECT_EQ(busRead16(REG_VCOUNT), 0);
    swiWaitForVBlank();
    swiWaitForVBlank();
    EXPECT_EQ(model::vblankCount(), 2u);
    EXPECT_EQ(model::frameCount(), 2u);
    EXPECT_EQ(busRead16(REG_VCOUNT), 192);
}

// Uses no fixture, because the fixture starts the device with default options and a second start
// is refused.
TEST(HostPowerOff, ComesAfterTheNthFrameIsPresented)
{
    host::Options options;
    options.powerOffAtFrame = 3;
    host::start(options);
    swiWaitForVBlank();
    swiWaitForVBlank();
    // Caught by hand instead of with EXPECT_THROW, so that the status carried by the exception can
    // be checked too.
    try {
        swiWaitForVBlank();
        ADD_FAILURE() << "the third frame should power off";
    } catch (const model::PoweredOff& off) {
        EXPECT_EQ(off.status, 0);
    }
    // The third frame is counted although its wait threw, so presenting comes before powering off.
    EXPECT_EQ(model::frameCount(), 3u);
    // Powering off by exception does not replace the stop: a device left started would make the
    // next test's start fail.
    host::stop();
}

TEST(HostPowerOff, ComesAtTheNextVerticalBlankAfterARequest)
{
    host::start(host::Options{});
    // The request only leaves a mark and returns; the exception comes out of the next wait.
    model::requestPowerOff();
    EXPECT_THROW(swiWaitForVBlank(), model::PoweredOff);
    host::stop();
}

// One forbidden access and the message it must stop with. The message may match any part of the
// error output, so rows give only the telling fragment.
struct Refusal {
    const char* what;
    std::function<void()> access;
    const char* message; // a regular expression the message must match
};

// At file scope so that the lambdas below can use it without a capture. Its contents do not
// matter, only its address.
u16 pixels[4];

// Each access runs in its own child process from a freshly started device, so a row cannot disturb
// the next one. In rows with several steps, the earlier ones are legal and only prepare the state
// that makes the last one fail.
const Refusal REFUSALS[] = {
    {"VRAM display", [] { videoSetMode(0x20000); },
     "DISPCNT = 0x00020000: VRAM and main-memory display"},
    {"another layer", [] { videoSetMode(0x10100); }, "DISPCNT = 0x00010100: only background 3"},
    {"a display mode engine B lacks", [] { videoSetModeSub(0x20000); },
     "DISPCNT_SUB = 0x00020000: engine B has no display mode above 1"},
    {"BG3 in mode 6", [] { videoSetMode(0x10806); },
     "DISPCNT = 0x00010806: background 3 is modelled only as an extended background"},
    {"BG3 in a text mode", [] { videoSetModeSub(0x10800); },
     "DISPCNT_SUB = 0x00010800: .*extended background"},
    {"an affine tiled BG3", [] { busWrite16(REG_BG3CNT, 0x0004); },
     "BG3CNT = 0x0004: .*direct-colour bitmap"},
    {"mosaic", [] { busWrite16(REG_BG3CNT_SUB, 0x40C4); }, "BG3CNT_SUB = 0x40C4: mosaic"},
    {"blending", [] { busWrite16(REG_BLDCNT, 0x0040); }, "BLDCNT = 0x0040: colour effects"},
    {"brightness", [] { busWrite16(REG_MASTER_BRIGHT, 0x4010); }, "MASTER_BRIGHT = 0x4010"},
    {"capture", [] { busWrite32(REG_DISPCAPCNT, 0x80000000); },
     "DISPCAPCNT = 0x80000000: display capture"},
    {"another interrupt", [] { busWrite32(REG_IE, 0x8); },
     "IE = 0x00000008: only the vertical-blank"},
    {"a timer", [] { busWrite16(REG_TM0CNT_H, 0x80); }, "TM0CNT_H = 0x0080: timers"},
    {"another DMA channel", [] { busWrite32(REG_DMA0CNT, 0x80000001); },
     "DMA0CNT = 0x80000001: only DMA channel 3"},
    {"bank E", [] { busWrite8(REG_VRAMCNT_E, 0x81); }, "VRAMCNT_E = 0x81: only banks A to D"},
    {"texture memory", [] { vramSetBankA(static_cast<VRAM_A_TYPE>(3)); },
     "VRAMCNT_A = 0x83: texture memory"},
    {"overlapping banks",
     [] {
         // Bank A takes 0x06000000 legally; the value for bank C then asks for the same address.
         vramSetBankA(VRAM_A_MAIN_BG);
         vramSetBankC(static_cast<VRAM_C_TYPE>(1));
     },
     "VRAMCNT_C = 0x81: cannot map bank C at 0x06000000: bank A is there"},
    {"an engine off", [] { busWrite16(REG_POWCNT1, 0x0003); },
     "POWCNT1 = 0x0003: the model keeps"},
    {"another display interrupt", [] { busWrite16(REG_DISPSTAT, 0x0010); },
     "DISPSTAT = 0x0010: only the vertical-blank interrupt request"},
    {"moving the scanline", [] { busWrite16(REG_VCOUNT, 5); }, "VCOUNT = 0x0005: writing VCOUNT"},
    {"a gap between registers", [] { busWrite16(0x0400004E, 1); }, "0x0400004E is no register"},
    {"a read past the registers", [] { busRead16(0x04000400); },
     "bus read16 at 0x04000400.*no register"},
    {"an unaligned access", [] { busWrite32(REG_BG3PB, 0); },
     "bus write32 at 0x04000032: not aligned"},
    {"an odd source", [] { dmaCopy(reinterpret_cast<char*>(pixels) + 1, pixels, 2); },
     "DMA3CNT = 0x80000001: DMA3SAD 0x[0-9A-F]*[13579BDF] is not a multiple of the 2-byte unit"},
    {"an odd destination", [] { dmaCopy(pixels, reinterpret_cast<char*>(pixels) + 1, 2); },
     "DMA3DAD"},
    {"a count of 0", [] { busWrite32(REG_DMA3CNT, 0x80000000); }, "a count of 0 means 0x200000"},
    {"a timed transfer", [] { busWrite32(REG_DMA3CNT, 0x88000001); },
     "only transfers started at once"},
    {"a falling destination", [] { busWrite32(REG_DMA3CNT, 0x80200001); },
     "DMA3CNT = 0x80200001: only a rising destination address"},
    {"a fixed destination", [] { busWrite32(REG_DMA3CNT, 0x80400001); },
     "only a rising destination address"},
    {"a falling source", [] { busWrite32(REG_DMA3CNT, 0x80800001); },
     "DMA3CNT = 0x80800001: only a rising source address"},
    {"a fixed source", [] { busWrite32(REG_DMA3CNT, 0x81000001); },
     "only a rising source address"},
    {"a repeating transfer", [] { busWrite32(REG_DMA3CNT, 0x82000001); },
     "DMA3CNT = 0x82000001: repeating transfers"},
    {"the end-of-transfer interrupt", [] { busWrite32(REG_DMA3CNT, 0xC0000001); },
     "DMA3CNT = 0xC0000001: the end-of-transfer interrupt"},
    {"a 32-bit unit from a 16-bit boundary",
     [] {
         // Both addresses go in first, because the write to the control register is what checks
         // them and starts the copy.
         busWriteAddress(REG_DMA3SAD, reinterpret_cast<char*>(pixels) + 2);
         busWriteAddress(REG_DMA3DAD, pixels);
         busWrite32(REG_DMA3CNT, DMA_ENABLE | DMA_32BIT | 1);
     },
     "DMA3CNT = 0x84000001: DMA3SAD 0x[0-9A-F]*[26AE] is not a multiple of the 4-byte unit"},
    {"a copy to VRAM no bank maps",
     [] { dmaCopy(pixels, reinterpret_cast<void*>(0x06880000), 2); },
     "DMA3CNT = 0x80000001: DMA3DAD 0x06880000: no VRAM bank is mapped there"},
    {"a copy from VRAM no bank maps",
     [] { dmaCopy(reinterpret_cast<void*>(0x06400000), pixels, 8); },
     "DMA3CNT = 0x80000004: DMA3SAD 0x06400000: no VRAM bank is mapped there"},
    {"a bank over memory the program holds",
     [] {
         void* want = reinterpret_cast<void*>(0x06000000);
         // The flag asks for exactly this address without replacing a mapping already there.
         // Comparing with the wanted address also covers a kernel that does not know the flag and
         // returns another place. Leaving with status 3 keeps a failed setup from passing as the
         // expected status 1.
         if (mmap(want, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1,
                  0) != want)
             _exit(3);
         vramSetBankA(VRAM_A_MAIN_BG);
     },
     "VRAMCNT_A = 0x81: cannot map bank A at 0x06000000 \\(already in use by the process\\)"},
    {"a copy across the end of bank A",
     [] {
         vramSetBankA(VRAM_A_MAIN_BG);
         // Eight bytes from 0x0601FFFC end at 0x06020004, so the first four fit in the bank and
         // the rest do not. The start address alone would pass, so the whole range has to be
         // checked.
         dmaCopy(pixels, reinterpret_cast<void*>(0x0601FFFC), 8);
     },
     "DMA3DAD 0x0601FFFC: the copy reaches 0x06020000, where no VRAM bank is mapped"},
    {"a wait with the interrupt off",
     [] {
         // Writing 0 is accepted; the wait is what gets refused. This row and the two after it
         // each close one of the three gates the start-up opens (IE, IME and the display's
         // request), as any one of them closed means nothing would end the wait.
         busWrite32(REG_IE, 0);
         swiWaitForVBlank();
     },
     "would never return"},
    {"a wait with interrupts off",
     [] {
         busWrite32(REG_IME, 0);
         swiWaitForVBlank();
     },
     "would never return"},
    {"a wait with the display's request off",
     [] {
         busWrite16(REG_DISPSTAT, 0);
         swiWaitForVBlank();
     },
     "would never return"},
    {"a pointer into another register", [] { busWriteAddress(REG_DMA3CNT, pixels); },
     "busWriteAddress at 0x040000DC: not a DMA address register"},
    {"a second start", [] { host::start(host::Options{}); }, "the host device is already started"},
};

using HostDeviceDeathTest = HostDevice;

TEST_F(HostDeviceDeathTest, UnmodelledValuesStopNamingTheRegister)
{
    for (const Refusal& r : REFUSALS)
        EXPECT_EXIT(r.access(), ::testing::ExitedWithCode(1), r.message) << r.what;
}

TEST(HostStoppedDeathTest, TheBusNeedsAStartedDevice)
{
    // No fixture here, so no device is running. The message names a 32-bit write at 0x04000000,
    // which is how videoSetMode reaches DISPCNT.
    EXPECT_EXIT(videoSetMode(0), ::testing::ExitedWithCode(1),
                "bus write32 at 0x04000000: the host device is not started");
    EXPECT_EXIT(swiWaitForVBlank(), ::testing::ExitedWithCode(1), "not started");
}

} // namespace
