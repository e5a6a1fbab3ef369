#include "compose.h"

#include <algorithm>

#include "vram.h"

namespace host {
namespace {

constexpr uint32_t MAIN_BG_MEMORY = 0x06000000;
constexpr uint32_t SUB_BG_MEMORY = 0x06200000;

bool showsBackground3(uint32_t dispcnt)
{
    const uint32_t bgMode = dispcnt & 7;
    // Background 3 is an extended affine background only in modes 3 to 5.
    return (dispcnt & (1u << 11)) && bgMode >= 3 && bgMode <= 5;
}

bool isDirectColourBitmap(uint16_t bgcnt) { return (bgcnt & 0x84) == 0x84; }

void drawDirectColourBitmap(const EngineRegisters& engine, uint32_t bgBase, uint16_t* screen)
{
    static constexpr int widths[4] = {128, 256, 512, 512};
    static constexpr int heights[4] = {128, 256, 256, 512};
    const int sizeCode = engine.bg3cnt >> 14;
    const int width = widths[sizeCode];
    const int height = heights[sizeCode];
    const bool wraps = engine.bg3cnt & (1u << 13);
    const uint32_t base = bgBase + ((engine.bg3cnt >> 8) & 0x1Fu) * 0x4000u;

    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // Texture coordinates are 8.8 fixed point; shift floors them.
            int u = (engine.bg3x + engine.bg3pa * x + engine.bg3pb * y) >> 8;
            int v = (engine.bg3y + engine.bg3pc * x + engine.bg3pd * y) >> 8;
            uint16_t colour = BACKDROP;
            if (wraps) {
                u &= width - 1;
                v &= height - 1;
            }
            if (u >= 0 && u < width && v >= 0 && v < height) {
                const uint16_t pixel = vramRead16(base + 2u * static_cast<uint32_t>(v * width + u));
                if (pixel & 0x8000)
                    colour = pixel & 0x7FFF;
            }
            screen[y * SCREEN_WIDTH + x] = colour;
        }
    }
}

} // namespace

void composeEngine(const EngineRegisters& engine, uint32_t bgBase, uint16_t* screen)
{
    const uint32_t displayMode = (engine.dispcnt >> 16) & 3;
    const bool forcedBlank = engine.dispcnt & (1u << 7);
    if (displayMode == 0 || forcedBlank) {
        std::fill_n(screen, SCREEN_PIXELS, WHITE);
        return;
    }
    if (showsBackground3(engine.dispcnt) && isDirectColourBitmap(engine.bg3cnt)) {
        drawDirectColourBitmap(engine, bgBase, screen);
        return;
    }
    std::fill_n(screen, SCREEN_PIXELS, BACKDROP);
}

void composeScreens(const Registers& registers, uint16_t* screens)
{
    const bool mainOnTop = registers.powcnt1 & POWCNT1_SWAP;
    uint16_t* upper = screens;
    uint16_t* lower = screens + SCREEN_PIXELS;
    composeEngine(registers.main, MAIN_BG_MEMORY, mainOnTop ? upper : lower);
    composeEngine(registers.sub, SUB_BG_MEMORY, mainOnTop ? lower : upper);
}

} // namespace host
