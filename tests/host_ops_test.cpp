#include <vector>

#include "host/dma.h"
#include "host_fixture.h"

namespace {

TEST_F(HostDevice, StartsAsTheStartupLeavesIt)
{
    const host::Registers& r = host::registers();
    EXPECT_EQ(r.powcnt1, 0x8203);
    EXPECT_EQ(r.main.dispcnt, 0u);
    EXPECT_EQ(r.sub.dispcnt, 0u);
    EXPECT_EQ(r.main.bg3cnt, 0u);
    EXPECT_EQ(r.dma3.control, 0u);
    EXPECT_TRUE(r.dispstat & host::DISPSTAT_VBLANK_IRQ);
    EXPECT_TRUE(r.ie & host::IE_VBLANK);
    EXPECT_EQ(r.ime, 1);
    EXPECT_EQ(host::vblankCount(), 0u);
}

TEST_F(HostDevice, VideoSetModeWritesEachEnginesDisplayControl)
{
    videoSetMode(MODE_5_2D | DISPLAY_BG3_ACTIVE);
    EXPECT_EQ(host::registers().main.dispcnt, 0x10805u);
    EXPECT_EQ(host::registers().sub.dispcnt, 0u);
    videoSetModeSub(MODE_5_2D | DISPLAY_BG3_ACTIVE);
    EXPECT_EQ(host::registers().sub.dispcnt, 0x10805u);
}

TEST_F(HostDevice, BgInitSetsAnUnscaledDirectColourBitmap)
{
    host::registers().main.bg3pb = 55; // stale values must go
    host::registers().main.bg3x = 1234;
    EXPECT_EQ(bgInit(3, BgType_Bmp16, BgSize_B16_256x256, 0, 0), 3);
    EXPECT_EQ(bgInitSub(3, BgType_Bmp16, BgSize_B16_256x256, 2, 0), 7);
    const host::EngineRegisters& main = host::registers().main;
    EXPECT_EQ(main.bg3cnt, 0x4084);
    EXPECT_EQ(main.bg3pa, 0x100);
    EXPECT_EQ(main.bg3pb, 0);
    EXPECT_EQ(main.bg3pc, 0);
    EXPECT_EQ(main.bg3pd, 0x100);
    EXPECT_EQ(main.bg3x, 0);
    EXPECT_EQ(main.bg3y, 0);
    EXPECT_EQ(host::registers().sub.bg3cnt, 0x4084 | (2 << 8));
}

TEST(HostDma, ControlWordCountsHalfwords)
{
    EXPECT_EQ(host::dmaControlWord(98304), 0x8000C000u);
    EXPECT_EQ(host::dmaControlWord(2), 0x80000001u);
    EXPECT_EQ(host::dmaControlWord(0x3FFFFE), 0x801FFFFFu);
}

TEST_F(HostDevice, DmaCopyMovesExactlySizeBytesAndFinishes)
{
    vramSetBankA(VRAM_A_MAIN_BG);
    std::vector<u16> picture(49152);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<u16>(0x8000 | i);
    volatile u16* vram = at(0x06000000);
    vram[49152] = 0x1234; // just past the copy: must survive
    dmaCopy(picture.data(), const_cast<u16*>(vram), 98304);

    const host::DmaChannel& dma = host::registers().dma3;
    EXPECT_EQ(dma.source, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(picture.data())));
    EXPECT_EQ(dma.dest, 0x06000000u);
    EXPECT_EQ(dma.control, 0x0000C000u) << "the busy bit is clear on return";
    EXPECT_EQ(vram[0], 0x8000);
    EXPECT_EQ(vram[49151], picture[49151]);
    EXPECT_EQ(vram[49152], 0x1234);
}

TEST_F(HostDevice, DmaCopyOfNothingMovesNothing)
{
    u16 from = 1, to = 2;
    dmaCopy(&from, &to, 0);
    EXPECT_EQ(to, 2);
    EXPECT_EQ(host::registers().dma3.control, 0u);
}

TEST_F(HostDevice, EachWaitIsOneVerticalBlankWhenUnpaced)
{
    swiWaitForVBlank();
    swiWaitForVBlank();
    EXPECT_EQ(host::vblankCount(), 2u);
    EXPECT_EQ(host::frameCount(), 2u);
}

TEST(HostPowerOff, ComesAfterTheNthFrameIsPresented)
{
    host::Options options;
    options.powerOffAtFrame = 3;
    host::start(options);
    swiWaitForVBlank();
    swiWaitForVBlank();
    try {
        swiWaitForVBlank();
        ADD_FAILURE() << "the third frame should power off";
    } catch (const host::PoweredOff& off) {
        EXPECT_EQ(off.status, 0);
    }
    EXPECT_EQ(host::frameCount(), 3u);
    host::stop();
}

TEST(HostPowerOff, ComesAtTheNextVerticalBlankAfterARequest)
{
    host::start(host::Options{});
    host::requestPowerOff();
    EXPECT_THROW(swiWaitForVBlank(), host::PoweredOff);
    host::stop();
}

using HostDeviceDeathTest = HostDevice;

TEST_F(HostDeviceDeathTest, UnmodelledUsesStopWithAMessage)
{
    using ::testing::ExitedWithCode;
    EXPECT_EXIT(videoSetMode(0x20000), ExitedWithCode(1), "videoSetMode\\(0x20000\\): VRAM");
    EXPECT_EXIT(videoSetMode(0x10100), ExitedWithCode(1), "only background 3");
    EXPECT_EXIT(videoSetModeSub(0x10800), ExitedWithCode(1), "extended background");
    EXPECT_EXIT(bgInit(2, BgType_Bmp16, BgSize_B16_256x256, 0, 0), ExitedWithCode(1), "layer 2");
    EXPECT_EXIT(bgInit(3, BgType_Bmp16, BgSize_B16_256x256, 32, 0), ExitedWithCode(1), "map base");
    u16 pixels[4] = {};
    EXPECT_EXIT(dmaCopy(pixels, pixels + 2, 3), ExitedWithCode(1), "must be even");
    EXPECT_EXIT(dmaCopy(pixels, reinterpret_cast<char*>(pixels) + 1, 2), ExitedWithCode(1),
                "must be even");
    host::registers().ie = 0;
    EXPECT_EXIT(swiWaitForVBlank(), ExitedWithCode(1), "would never return");
}

TEST(HostStoppedDeathTest, OperationsNeedAStartedDevice)
{
    EXPECT_EXIT(videoSetMode(0), ::testing::ExitedWithCode(1), "videoSetMode: the host device is not started");
    EXPECT_EXIT(swiWaitForVBlank(), ::testing::ExitedWithCode(1), "not started");
}

} // namespace
