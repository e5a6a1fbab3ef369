// Builds the two screens' pixels from the modelled registers (io.h) and
// VRAM (through the page map of vram.h), the way the 2D engines would scan
// them out at that moment. Portable.
#pragma once

#include <cstdint>

namespace host {

constexpr int SCREEN_WIDTH = 256;
constexpr int SCREEN_HEIGHT = 192;
constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

constexpr uint16_t WHITE = 0x7FFF;
constexpr uint16_t BACKDROP = 0x0000; // palette entry 0 is not modelled: black

// Both screens stacked, the upper one first: 256 x 384 15-bit colours
// (bit 15 clear).
void composeScreens(uint16_t* screens);

} // namespace host
