// The host device: a model of the DS's 2D video hardware behind ds.h. The
// program's start-up (startup.cpp) starts it from the command line before
// main; a test or an example starts it in-process instead, calls the demo's
// functions, and inspects VRAM at the DS addresses and the registers here.
#pragma once

#include <cstdint>

namespace host {

// Called with each presented frame (see composeCurrentScreens); returns
// false when the user switched the device off (window closed, Esc).
using FrameListener = bool (*)(const uint16_t* screens);

struct Options {
    bool paced = false;           // vertical blanks at 59.8261 Hz, else as fast as reached
    uint64_t powerOffAtFrame = 0; // power off at this call of swiWaitForVBlank; 0: never
    const char* saveVram = nullptr;   // at power-off: banks A-D, raw
    const char* screenshot = nullptr; // at power-off: both screens, PNG
    const char* recordDir = nullptr;  // every frame as frame-NNNNNN.png
    bool exitAtPowerOff = false;      // exit the process, else throw PoweredOff
    FrameListener onFrame = nullptr;
};

// Thrown from swiWaitForVBlank at power-off when exitAtPowerOff is false.
// `status` is non-zero when a power-off file could not be written.
struct PoweredOff {
    int status;
};

// Powers the device on as the start-up leaves it (reset.h): creates VRAM,
// then writes the start-up's register state through the bus.
void start(const Options& options);
// Unmaps VRAM and forgets all state, so the device can be started again.
void stop();
// Vertical blanks so far (paced: as the clock gives them) and frames presented.
uint64_t vblankCount();
uint64_t frameCount();

// Both screens from VRAM as they are now, upper on top: 256 x 384 15-bit
// colours, bit 15 clear.
void composeCurrentScreens(uint16_t* screens);

// Asks for power-off at the next vertical blank; safe in a signal handler.
void requestPowerOff();

} // namespace host
