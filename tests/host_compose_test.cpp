#include <vector>

#include "bus.h"
#include "host/compose.h"
#include "registers.h"
#include "host_fixture.h"

namespace {

constexpr int PIXELS = host::SCREEN_PIXELS;

class HostCompose : public HostDevice {
protected:
    std::vector<uint16_t> screens = std::vector<uint16_t>(2 * PIXELS);

    void showBitmapsOnBothEngines()
    {
        videoSetMode(MODE_5_2D | DISPLAY_BG3_ACTIVE);
        videoSetModeSub(MODE_5_2D | DISPLAY_BG3_ACTIVE);
        vramSetBankA(VRAM_A_MAIN_BG);
        vramSetBankC(VRAM_C_SUB_BG);
        bgInit(3, BgType_Bmp16, BgSize_B16_256x256, 0, 0);
        bgInitSub(3, BgType_Bmp16, BgSize_B16_256x256, 0, 0);
    }
    uint16_t upper(int x, int y) const { return screens[y * 256 + x]; }
    uint16_t lower(int x, int y) const { return screens[PIXELS + y * 256 + x]; }
};

TEST_F(HostCompose, DisplayOffShowsWhite)
{
    host::composeCurrentScreens(screens.data());
    for (uint16_t colour : screens)
        ASSERT_EQ(colour, 0x7FFF);
}

TEST_F(HostCompose, Background3ShowsTheBitmapAndBit15ClearShowsBlack)
{
    showBitmapsOnBothEngines();
    at(0x06000000)[0] = 0x801F;               // main (0, 0): red, shown
    at(0x06000000)[191 * 256 + 255] = 0xFC00; // main (255, 191): blue, shown
    at(0x06000000)[1] = 0x7FFF;               // main (1, 0): bit 15 clear
    at(0x06200000)[5 * 256 + 7] = 0x83E0;     // sub (7, 5): green
    at(0x06000000)[192 * 256] = 0x8123;       // row 192: never shown
    host::composeCurrentScreens(screens.data());
    EXPECT_EQ(upper(0, 0), 0x001F);
    EXPECT_EQ(upper(255, 191), 0x7C00);
    EXPECT_EQ(upper(1, 0), 0x0000);
    EXPECT_EQ(upper(2, 0), 0x0000) << "never-written VRAM is 0, transparent";
    EXPECT_EQ(lower(7, 5), 0x03E0);
    EXPECT_EQ(lower(0, 0), 0x0000) << "sub row 0 is not main row 192";
}

TEST_F(HostCompose, ClearedSwapBitPutsTheMainEngineBelow)
{
    showBitmapsOnBothEngines();
    at(0x06000000)[0] = 0x801F;
    at(0x06200000)[0] = 0xFC00;
    busWrite16(REG_POWCNT1, POWCNT1_LCD | POWCNT1_2D_A | POWCNT1_2D_B);
    host::composeCurrentScreens(screens.data());
    EXPECT_EQ(upper(0, 0), 0x7C00);
    EXPECT_EQ(lower(0, 0), 0x001F);
}

TEST_F(HostCompose, BitmapWithoutItsBankShowsBackdrop)
{
    showBitmapsOnBothEngines();
    vramSetBankA(static_cast<VRAM_A_TYPE>(0)); // moved to LCDC: the engine no longer sees it
    host::composeCurrentScreens(screens.data());
    EXPECT_EQ(upper(0, 0), 0x0000);
}

TEST_F(HostCompose, MapBaseAndAffineRegistersPickTheSource)
{
    showBitmapsOnBothEngines();
    vramSetBankB(VRAM_B_MAIN_BG_0x06020000);
    bgInit(3, BgType_Bmp16, BgSize_B16_256x256, 8, 0); // base 8 x 16 KiB = bank B
    at(0x06020000)[10 * 256 + 20] = 0x8011;
    host::composeCurrentScreens(screens.data());
    EXPECT_EQ(upper(20, 10), 0x0011);

    // Scrolled by (20, 10) through the reference point, 8.8 fixed point.
    busWrite32(REG_BG3X, 20 << 8);
    busWrite32(REG_BG3Y, 10 << 8);
    host::composeCurrentScreens(screens.data());
    EXPECT_EQ(upper(0, 0), 0x0011);
}

} // namespace
