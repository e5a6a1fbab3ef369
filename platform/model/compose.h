// Builds the two screens' pixels from the modelled registers (io.h) and
// VRAM (through the page map of vram.h), the way the 2D engines would scan
// them out at that moment. Portable.
#pragma once

#include <cstdint>

namespace model {

constexpr int SCREEN_WIDTH = 256;
constexpr int SCREEN_HEIGHT = 192;
constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

constexpr uint16_t WHITE = 0x7FFF;
constexpr uint16_t BACKDROP = 0x0000; // palette entry 0 is not modelled: black

// Both screens stacked, the upper one first: 256 x 384 15-bit colours
// (bit 15 clear).
void composeScreens(uint16_t* screens);

// A 5-bit colour channel widened to 8 bits, so 0 stays 0 and 31 becomes 255.
constexpr uint8_t widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

// 256 x 384 15-bit colours to 8 bits a channel: RGB, three bytes a pixel
// (files, the window), or RGBA with opaque alpha, four (a web canvas).
void screensToRgb(const uint16_t* screens, uint8_t* rgb);
void screensToRgba(const uint16_t* screens, uint8_t* rgba);

} // namespace model
