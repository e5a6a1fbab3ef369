/*
 * Renders what both 2D engines would show from register values and VRAM, and converts finished
 * pictures to 8-bit channels. composeScreens hands each engine one half of the caller's buffer;
 * composeEngine then takes one snapshot of that engine's registers and either draws background 3
 * as a direct-colour bitmap or fills the half with one colour. Nothing is kept between calls, so a
 * picture depends only on the registers and VRAM at that moment.
 */
#include "compose.h"

#include <algorithm>

#include "io.h"
#include "registers.h"
#include "vram.h"

namespace host {
namespace {

constexpr uint32_t MAIN_BG_MEMORY = 0x06000000;
constexpr uint32_t SUB_BG_MEMORY = 0x06200000;

// The registers of one engine that decide its picture; `engine` is 0 for
// engine A, ENGINE_B_OFFSET for B.
struct Engine {
    uint32_t dispcnt;
    uint16_t bg3cnt;
    int32_t pa, pb, pc, pd; // 8.8 fixed point
    int32_t x, y;           // 20.8 fixed point
};

// Moves bit 27 into the sign bit, then shifts back arithmetically, dropping the top four bits:
// 0x0FFFFF00 becomes -256, one pixel to the left.
int32_t signExtend28(uint32_t value) { return static_cast<int32_t>(value << 4) >> 4; }

Engine readEngine(uint32_t engine)
{
    return Engine{
        ioValue(REG_DISPCNT + engine),
        static_cast<uint16_t>(ioValue(REG_BG3CNT + engine)),
        static_cast<int16_t>(ioValue(REG_BG3PA + engine)),
        static_cast<int16_t>(ioValue(REG_BG3PB + engine)),
        static_cast<int16_t>(ioValue(REG_BG3PC + engine)),
        static_cast<int16_t>(ioValue(REG_BG3PD + engine)),
        signExtend28(ioValue(REG_BG3X + engine)),
        signExtend28(ioValue(REG_BG3Y + engine)),
    };
}

bool showsBackground3(uint32_t dispcnt)
{
    const uint32_t bgMode = dispcnt & 7;
    // Background 3 is an extended affine background only in modes 3 to 5.
    return (dispcnt & DISPCNT_BG3) && bgMode >= 3 && bgMode <= 5;
}

bool isDirectColourBitmap(uint16_t bgcnt)
{
    // Compares against the whole mask, since one of its bits alone selects another format.
    return (bgcnt & BGCNT_DIRECT_COLOUR_BITMAP) == BGCNT_DIRECT_COLOUR_BITMAP;
}

void drawDirectColourBitmap(const Engine& engine, uint32_t bgBase, uint16_t* screen)
{
    static constexpr int widths[4] = {128, 256, 512, 512};
    static constexpr int heights[4] = {128, 256, 256, 512};
    const int sizeCode = engine.bg3cnt >> 14;
    const int width = widths[sizeCode];
    const int height = heights[sizeCode];
    const bool wraps = engine.bg3cnt & BGCNT_WRAP;
    // Bits 8-12 count 16 KB steps: 2 on engine A gives 0x06008000.
    const uint32_t base = bgBase + ((engine.bg3cnt >> 8) & 0x1Fu) * 0x4000u;
    const uint16_t* const* pages = vramPages();

    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // Texture coordinates are 8.8 fixed point; shift floors them.
            int u = (engine.x + engine.pa * x + engine.pb * y) >> 8;
            int v = (engine.y + engine.pc * x + engine.pd * y) >> 8;
            uint16_t colour = BACKDROP;
            if (wraps) {
                // Sizes are powers of two, so the mask wraps negative positions too: -1 becomes
                // 255 at width 256.
                u &= width - 1;
                v &= height - 1;
            }
            if (u >= 0 && u < width && v >= 0 && v < height) {
                const uint16_t pixel = vramRead16(pages, base + 2u * static_cast<uint32_t>(v * width + u));
                // Bit 15 marks an opaque pixel: 0x801F shows as 0x001F, while 0x001F leaves the
                // backdrop.
                if (pixel & 0x8000)
                    colour = pixel & 0x7FFF;
            }
            screen[y * SCREEN_WIDTH + x] = colour;
        }
    }
}

void composeEngine(uint32_t engineOffset, uint32_t bgBase, uint16_t* screen)
{
    const Engine engine = readEngine(engineOffset);
    const uint32_t displayMode = (engine.dispcnt >> 16) & 3;
    // Tested before the background, which a switched-off or blanked display must not show.
    if (displayMode == 0 || (engine.dispcnt & DISPCNT_FORCED_BLANK)) {
        std::fill_n(screen, SCREEN_PIXELS, WHITE);
        return;
    }
    if (showsBackground3(engine.dispcnt) && isDirectColourBitmap(engine.bg3cnt)) {
        drawDirectColourBitmap(engine, bgBase, screen);
        return;
    }
    std::fill_n(screen, SCREEN_PIXELS, BACKDROP);
}

// `out` needs CHANNELS bytes for each pixel of both screens: 294912 for RGB, 393216 for RGBA.
template <int CHANNELS>
void widenScreens(const uint16_t* screens, uint8_t* out)
{
    for (int i = 0; i < 2 * SCREEN_PIXELS; ++i) {
        const uint16_t colour = screens[i];
        uint8_t* pixel = out + CHANNELS * i;
        pixel[0] = widen5(colour & 31);
        pixel[1] = widen5((colour >> 5) & 31);
        pixel[2] = widen5((colour >> 10) & 31);
        if constexpr (CHANNELS == 4)
            pixel[3] = 255;
    }
}

} // namespace

void composeScreens(uint16_t* screens)
{
    // The swap bit only chooses which half each engine fills; the halves never overlap.
    const bool mainOnTop = ioValue(REG_POWCNT1) & POWCNT1_SWAP;
    uint16_t* upper = screens;
    uint16_t* lower = screens + SCREEN_PIXELS;
    composeEngine(0, MAIN_BG_MEMORY, mainOnTop ? upper : lower);
    composeEngine(ENGINE_B_OFFSET, SUB_BG_MEMORY, mainOnTop ? lower : upper);
}

void screensToRgb(const uint16_t* screens, uint8_t* rgb) { widenScreens<3>(screens, rgb); }
void screensToRgba(const uint16_t* screens, uint8_t* rgba) { widenScreens<4>(screens, rgba); }

} // namespace host
