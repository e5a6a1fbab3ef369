/*
 * Checks how the model turns display registers and video memory into the picture on the two
 * screens. Typically a test switches on both engines' bitmaps, stores pixels at their VRAM
 * addresses, changes registers over the bus, then composes both screens into one buffer and looks
 * pixels up in it. Composing comes last, because the buffer shows only the state at that call.
 * Scrolled, wrapped, sheared and turned backgrounds are compared with a slow reference that works
 * out each pixel from the same background values and the banks' contents.
 */
#include <algorithm>
#include <vector>

#include "backend.h"
#include "model/compose.h"
#include "model/vram.h"
#include "registers.h"
#include "host_fixture.h"

namespace {

constexpr int PIXELS = model::SCREEN_PIXELS;

class HostCompose : public HostDevice {
protected:
    // The upper screen fills the first PIXELS elements and the lower one follows. composeScreens
    // gets only a pointer, so the buffer must have room for both.
    std::vector<uint16_t> screens = std::vector<uint16_t>(2 * PIXELS);

    // Tests that set no matrix rely on bgInit for an identity one: after this set-up alone, bitmap
    // pixel (255, 191) lands on screen pixel (255, 191).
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
    model::composeScreens(screens.data());
    for (uint16_t colour : screens)
        ASSERT_EQ(colour, 0x7FFF);
}

TEST_F(HostCompose, Background3ShowsBitmapBit15ClearBlack)
{
    showBitmapsOnBothEngines();
    at(0x06000000)[0] = 0x801F; // main (0, 0): red, shown
    at(0x06000000)[191 * 256 + 255] = 0xFC00; // main (255, 191): blue, shown
    // All colour bits are set, so merely dropping bit 15 would give white here instead of black.
    at(0x06000000)[1] = 0x7FFF; // main (1, 0): bit 15 clear
    at(0x06200000)[5 * 256 + 7] = 0x83E0; // sub (7, 5): green
    at(0x06000000)[192 * 256] = 0x8123; // row 192: never shown
    model::composeScreens(screens.data());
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
    // The write replaces the whole register, so the LCD and engine bits are repeated and only the
    // swap bit goes.
    busWrite16(REG_POWCNT1, POWCNT1_LCD | POWCNT1_2D_A | POWCNT1_2D_B);
    model::composeScreens(screens.data());
    EXPECT_EQ(upper(0, 0), 0x7C00);
    EXPECT_EQ(lower(0, 0), 0x001F);
}

TEST_F(HostCompose, BitmapWithoutItsBankShowsBackdrop)
{
    showBitmapsOnBothEngines();
    vramSetBankA(static_cast<VRAM_A_TYPE>(0)); // moved to LCDC: the engine no longer sees it
    model::composeScreens(screens.data());
    EXPECT_EQ(upper(0, 0), 0x0000);
}

// What the main engine's registers let through to the upper screen, its
// bitmap's pixel (0, 0) being red and shown: the bitmap in every extended
// background mode; the backdrop (black) where background 3 is off or no
// bitmap; white where the display is off or blanked.
TEST_F(HostCompose, WhatTheDisplayControlShows)
{
    struct Case {
        const char* what;
        // Bit 16 turns the display on and the low bits pick the background mode: 0x10004 is mode 4
        // shown, 0x00005 is mode 5 with the display off.
        uint32_t dispcnt;
        uint16_t bg3cnt;
        uint16_t shown;
    };
    const Case cases[] = {
        {"mode 5, background 3", MODE_5_2D | DISPLAY_BG3_ACTIVE, 0x4084, 0x001F},
        {"mode 4, background 3", 0x10004 | DISPLAY_BG3_ACTIVE, 0x4084, 0x001F},
        {"mode 3, background 3", 0x10003 | DISPLAY_BG3_ACTIVE, 0x4084, 0x001F},
        {"background 3 off", MODE_5_2D, 0x4084, 0x0000},
        {"background 3 no bitmap", MODE_5_2D | DISPLAY_BG3_ACTIVE, 0, 0x0000},
        {"forced blank", MODE_5_2D | DISPLAY_BG3_ACTIVE | DISPCNT_FORCED_BLANK, 0x4084, 0x7FFF},
        {"display off", 0x00005 | DISPLAY_BG3_ACTIVE, 0x4084, 0x7FFF},
    };
    showBitmapsOnBothEngines();
    at(0x06000000)[0] = 0x801F;
    for (const Case& c : cases) {
        busWrite32(REG_DISPCNT, c.dispcnt);
        busWrite16(REG_BG3CNT, c.bg3cnt);
        model::composeScreens(screens.data());
        EXPECT_EQ(upper(0, 0), c.shown) << c.what;
        // This corner of the bitmap was never written, so it is black where the bitmap shows;
        // backdrop and white fill the whole screen alike.
        EXPECT_EQ(upper(255, 191), c.shown == 0x001F ? 0 : c.shown) << c.what;
    }
}

TEST_F(HostCompose, MapBaseAndAffineRegistersPickTheSource)
{
    showBitmapsOnBothEngines();
    vramSetBankB(VRAM_B_MAIN_BG_0x06020000);
    bgInit(3, BgType_Bmp16, BgSize_B16_256x256, 8, 0); // base 8 x 16 KiB = bank B
    at(0x06020000)[10 * 256 + 20] = 0x8011;
    model::composeScreens(screens.data());
    EXPECT_EQ(upper(20, 10), 0x0011);

    // Scrolled by (20, 10) through the reference point, 8.8 fixed point.
    busWrite32(REG_BG3X, 20 << 8);
    busWrite32(REG_BG3Y, 10 << 8);
    model::composeScreens(screens.data());
    EXPECT_EQ(upper(0, 0), 0x0011);
}

// The registers of background 3 that decide what the main screen shows.
struct Background {
    const char* what;
    uint16_t bg3cnt;
    // 8.8 fixed point, 256 being one pixel: pa and pc move the source per screen column, pb and pd
    // per screen row.
    int16_t pa, pb, pc, pd;
    int32_t x, y; // 20.8 fixed point
};

// The main screen by the plain formula: every pixel turned back through
// the matrix on its own, read by searching the banks for its address.
std::vector<uint16_t> perPixel(const Background& b)
{
    static constexpr int widths[4] = {128, 256, 512, 512};
    static constexpr int heights[4] = {128, 256, 256, 512};
    const int width = widths[b.bg3cnt >> 14], height = heights[b.bg3cnt >> 14];
    // The base counts in steps of 16 KiB: 0x0200 in bg3cnt is base 2, address 0x06008000.
    const uint32_t base = 0x06000000 + ((b.bg3cnt >> 8) & 31) * 0x4000u;
    std::vector<uint16_t> screen(PIXELS);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            // The shift rounds down, also below zero. With y = -10 * 256 - 77, screen row 10 gives
            // -77 >> 8 = -1, outside the bitmap, and row 11 gives 179 >> 8 = 0, its first row.
            // Division would show that row too early.
            int u = (b.x + b.pa * x + b.pb * y) >> 8, v = (b.y + b.pc * x + b.pd * y) >> 8;
            if (b.bg3cnt & BGCNT_WRAP) {
                // Sizes are powers of two, so the mask wraps negatives as well: -5 & 127 is 123.
                u &= width - 1;
                v &= height - 1;
            }
            if (u < 0 || u >= width || v < 0 || v >= height)
                continue;
            const uint32_t address = base + 2u * static_cast<uint32_t>(v * width + u);
            for (int bank = 0; bank < model::BANK_COUNT; ++bank) {
                const uint32_t at = model::vramBankAddress(bank);
                // An address of 0 marks a bank the engines do not see. The subtraction is
                // unsigned, so an address below the bank becomes huge and fails the size test too.
                const uint16_t pixel = at && address - at < model::BANK_SIZE
                                           ? model::vramBankContents(bank)[(address - at) / 2]
                                           : 0;
                if (pixel & 0x8000)
                    screen[y * 256 + x] = pixel & 0x7FFF;
            }
        }
    return screen;
}

TEST_F(HostCompose, PerPixelFormulaForEachMatrixSizeAndPlace)
{
    showBitmapsOnBothEngines();
    vramSetBankB(VRAM_B_MAIN_BG_0x06020000); // 0x06000000-0x0603FFFF; D is not mapped
    // The index runs on from bank A into bank B. Every seventh pixel keeps whatever bit 15 its
    // hash gives; the others are forced visible.
    for (uint32_t i = 0; i < 2 * model::BANK_SIZE / 2; ++i) // some pixels hidden
        at(0x06000000)[i] = static_cast<u16>((i * 2654435761u) >> 7) | (i % 7 ? 0x8000 : 0);

    constexpr uint16_t BITMAP = 0x0084, WRAP = BGCNT_WRAP;
    const Background cases[] = {
        {"256 x 256, as the demo", 0x4000 | BITMAP, 256, 0, 0, 256, 0, 0},
        {"scrolled by fractions", 0x4000 | BITMAP, 256, 0, 0, 256, 20 * 256 + 128, -10 * 256 - 77},
        {"half off the left", 0x4000 | BITMAP, 256, 0, 0, 256, -100 * 256, 0},
        {"half off the right and bottom", 0x4000 | BITMAP, 256, 0, 0, 256, 180 * 256, 150 * 256},
        {"wrapped both ways", 0x4000 | BITMAP | WRAP, 256, 0, 0, 256, 200 * 256 + 3, -250 * 256},
        {"128 x 128 from base 2, wrapped", 0x0200 | BITMAP | WRAP, 256, 0, 0, 256, -5 * 256,
         7 * 256},
        {"512 x 256, scrolled", 0x8000 | BITMAP, 256, 0, 0, 256, 300 * 256, 0},
        {"512 x 256, wrapped across its right edge", 0x8000 | BITMAP | WRAP, 256, 0, 0, 256,
         400 * 256, 0},
        {"sheared rows", 0x4000 | BITMAP, 256, 77, 0, 256, 0, 0},
        {"upside down", 0x4000 | BITMAP, 256, 0, 0, -256, 0, 191 * 256},
        {"from base 31, where no bank is", 0x1F00 | 0x4000 | BITMAP, 256, 0, 0, 256, 0, 0},
        {"zoomed in twice", 0x4000 | BITMAP, 128, 0, 0, 128, 0, 0},
        {"turned by 45 degrees", 0x4000 | BITMAP | WRAP, 181, -181, 181, 181, 30 * 256, 0},
    };
    const auto composesAsThePlainFormula = [&](const Background& b) {
        busWrite16(REG_BG3CNT, b.bg3cnt);
        // Two 16-bit factors share one write, the first in the low half. The cast to 16 bits keeps
        // a negative factor's sign from spilling into its neighbour: 181 and -181 make 0xFF4B00B5.
        busWrite32(REG_BG3PA, static_cast<uint16_t>(b.pa) |
                                  static_cast<uint32_t>(static_cast<uint16_t>(b.pb)) << 16);
        busWrite32(REG_BG3PC, static_cast<uint16_t>(b.pc) |
                                  static_cast<uint32_t>(static_cast<uint16_t>(b.pd)) << 16);
        // The reference point has 28 bits, so a negative one is cut to them: -100 * 256 becomes
        // 0x0FFF9C00.
        busWrite32(REG_BG3X, static_cast<uint32_t>(b.x) & 0x0FFFFFFF);
        busWrite32(REG_BG3Y, static_cast<uint32_t>(b.y) & 0x0FFFFFFF);
        model::composeScreens(screens.data());
        const std::vector<uint16_t> want = perPixel(b);
        // Only the upper screen is compared, as the reference models the main engine alone.
        EXPECT_TRUE(std::equal(want.begin(), want.end(), screens.begin())) << b.what;
    };
    for (const Background& b : cases)
        composesAsThePlainFormula(b);

    // Memory right below a bitmap's last row is not its: bank D past the
    // bottom of a 512 x 256 bitmap from base 8 (bank B), the rows below it
    // in view.
    vramSetBankD(VRAM_D_MAIN_BG_0x06060000);
    for (uint32_t i = 0; i < model::BANK_SIZE / 2; ++i)
        at(0x06060000)[i] = static_cast<u16>(0x8000 | i);
    // The bitmap takes 512 * 256 * 2 = 0x40000 bytes from 0x06020000, so it ends exactly where
    // bank D begins. Screen row 56 is bitmap row 256, whose address would be D's first byte; it
    // must stay black although every pixel in D has bit 15 set.
    composesAsThePlainFormula({"512 x 256 from base 8, bank D below it", 0x8000 | 0x0800 | BITMAP,
                               256, 0, 0, 256, 0, 200 * 256});
}

} // namespace
