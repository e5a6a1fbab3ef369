// Builds the two screens' pixels from the modelled registers and VRAM, the
// way the 2D engines would scan them out at that moment.
#pragma once

#include <cstdint>

#include "registers.h"

namespace host {

constexpr int SCREEN_WIDTH = 256;
constexpr int SCREEN_HEIGHT = 192;
constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

constexpr uint16_t WHITE = 0x7FFF;
constexpr uint16_t BACKDROP = 0x0000; // palette entry 0 is not modelled: black

// One engine's screen as 15-bit colours (bit 15 clear). `bgBase` is the DS
// address of the engine's background memory.
void composeEngine(const EngineRegisters& engine, uint32_t bgBase, uint16_t* screen);

// Both screens stacked, the upper one first: 256 x 384 15-bit colours.
void composeScreens(const Registers& registers, uint16_t* screens);

} // namespace host
