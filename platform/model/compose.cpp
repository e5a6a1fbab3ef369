#include "compose.h"

#include <algorithm>

#include "io.h"
#include "registers.h"
#include "vram.h"

namespace model {
namespace {

// The registers of one engine that decide its picture; `engine` is 0 for
// engine A, ENGINE_B_OFFSET for B.
struct Engine {
    uint32_t dispcnt;
    uint16_t bg3cnt;
    int32_t pa, pb, pc, pd; // 8.8 fixed point
    int32_t x, y; // 20.8 fixed point
};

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

bool isDirectColourBitmap(uint16_t bgcnt) { return (bgcnt & BGCNT_DIRECT_COLOUR_BITMAP) == BGCNT_DIRECT_COLOUR_BITMAP; }

struct Bitmap {
    int width, height;
    bool wraps;
    uint32_t base; // DS address of its pixel (0, 0)
};

Bitmap bitmapOf(uint16_t bg3cnt, uint32_t bgBase)
{
    static constexpr int widths[4] = {128, 256, 512, 512};
    static constexpr int heights[4] = {128, 256, 256, 512};
    const int sizeCode = bg3cnt >> 14;
    return {widths[sizeCode], heights[sizeCode], (bg3cnt & BGCNT_WRAP) != 0, bgBase + ((bg3cnt >> 8) & 0x1Fu) * 0x4000u};
}

uint16_t shown(uint16_t pixel) { return pixel & 0x8000 ? pixel & 0x7FFF : BACKDROP; }

void showRun(uint16_t* __restrict out, const uint16_t* __restrict pixels, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = shown(pixels[i]);
}

// Any matrix: each screen pixel turned back into the bitmap on its own.
void drawTurned(const Engine& engine, const Bitmap& bitmap, uint16_t* screen)
{
    const uint16_t* const* pages = vramPages();
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // Texture coordinates are 8.8 fixed point; shift floors them.
            int u = (engine.x + engine.pa * x + engine.pb * y) >> 8;
            int v = (engine.y + engine.pc * x + engine.pd * y) >> 8;
            if (bitmap.wraps) {
                u &= bitmap.width - 1;
                v &= bitmap.height - 1;
            }
            const bool inside = u >= 0 && u < bitmap.width && v >= 0 && v < bitmap.height;
            screen[y * SCREEN_WIDTH + x] =
                inside ? shown(vramRead16(pages, bitmap.base + 2u * static_cast<uint32_t>(v * bitmap.width + u))) : BACKDROP;
        }
    }
}

// One bitmap pixel per screen pixel across (PA 1, PC 0), as the demo has
// it: a screen row is a run of one bitmap row, and a bitmap row, at most
// 1 KiB from a 16 KiB boundary, lies in one page. So each row finds its
// page once. With PA 1, floor((n + 256 x) / 256) is floor(n / 256) + x,
// the same u as the general formula.
void drawRowsAcross(const Engine& engine, const Bitmap& bitmap, uint16_t* screen)
{
    const uint16_t* const* pages = vramPages();
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        uint16_t* out = screen + y * SCREEN_WIDTH;
        const int u0 = (engine.x + engine.pb * y) >> 8;
        int v = (engine.y + engine.pd * y) >> 8;
        if (bitmap.wraps)
            v &= bitmap.height - 1;
        if (v < 0 || v >= bitmap.height) {
            std::fill_n(out, SCREEN_WIDTH, BACKDROP);
            continue;
        }
        const uint32_t offset = bitmap.base - VRAM_BASE + 2u * static_cast<uint32_t>(v * bitmap.width);
        const uint16_t* page = offset < VRAM_PAGES * VRAM_PAGE_SIZE ? pages[offset / VRAM_PAGE_SIZE] : nullptr;
        if (!page) {
            std::fill_n(out, SCREEN_WIDTH, BACKDROP);
            continue;
        }
        const uint16_t* row = page + (offset % VRAM_PAGE_SIZE) / 2;
        if (bitmap.wraps) {
            // Runs up to the bitmap's right edge, then on from its left.
            for (int x = 0; x < SCREEN_WIDTH;) {
                const int u = (u0 + x) & (bitmap.width - 1);
                const int run = std::min(SCREEN_WIDTH - x, bitmap.width - u);
                showRun(out + x, row + u, run);
                x += run;
            }
            continue;
        }
        // The columns whose u lies on the bitmap; the rest show backdrop.
        const int first = std::clamp(-u0, 0, SCREEN_WIDTH);
        const int end = std::clamp(bitmap.width - u0, first, SCREEN_WIDTH);
        std::fill_n(out, first, BACKDROP);
        showRun(out + first, row + u0 + first, end - first);
        std::fill_n(out + end, SCREEN_WIDTH - end, BACKDROP);
    }
}

void composeEngine(uint32_t engineOffset, uint32_t bgBase, uint16_t* screen)
{
    const Engine engine = readEngine(engineOffset);
    const uint32_t displayMode = (engine.dispcnt >> 16) & 3;
    if (displayMode == 0 || (engine.dispcnt & DISPCNT_FORCED_BLANK)) {
        std::fill_n(screen, SCREEN_PIXELS, WHITE);
        return;
    }
    if (showsBackground3(engine.dispcnt) && isDirectColourBitmap(engine.bg3cnt)) {
        const Bitmap bitmap = bitmapOf(engine.bg3cnt, bgBase);
        if (engine.pa == 0x100 && engine.pc == 0)
            drawRowsAcross(engine, bitmap, screen);
        else
            drawTurned(engine, bitmap, screen);
        return;
    }
    std::fill_n(screen, SCREEN_PIXELS, BACKDROP);
}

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
    const bool mainOnTop = ioValue(REG_POWCNT1) & POWCNT1_SWAP;
    uint16_t* upper = screens;
    uint16_t* lower = screens + SCREEN_PIXELS;
    composeEngine(0, MAIN_BG_BASE, mainOnTop ? upper : lower);
    composeEngine(ENGINE_B_OFFSET, SUB_BG_BASE, mainOnTop ? lower : upper);
}

void screensToRgb(const uint16_t* screens, uint8_t* rgb) { widenScreens<3>(screens, rgb); }
void screensToRgba(const uint16_t* screens, uint8_t* rgba) { widenScreens<4>(screens, rgba); }

} // namespace model
