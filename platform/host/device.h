// The host device: our own model of the DS's 2D video hardware, the
// backend that runs the program on a PC.
//
// What it models: the I/O registers the platform reaches, behind one
// address decoder (model/bus.cpp), with DMA channel 3, VRAM banks A to D, and
// both 2D engines composing background 3 as a direct-colour bitmap, with
// its affine matrix, wrap and map base; the vertical blank, paced at the
// DS's 59.8261 Hz or unpaced; power-off after N frames, on a signal or
// from the window.
//
// Its limits: anything else the hardware has (other layers, sprites,
// palettes, windows, blending, 3D, timers, other DMA channels, banks E to
// I, interrupts other than the vertical blank, scanline timing) is not
// modelled, and a register value that would need it is refused with the
// register's name and value instead of being shown wrongly. Time passes
// only in swiWaitForVBlank.
//
// Its requirements: Linux and glibc. VRAM is shared memory per bank, mapped
// again at the bank's DS address (0x06000000 and on) but never over
// anything of the process, so the program's fixed frame-buffer addresses
// work unchanged; the start-up
// (startup.cpp) is an .init_array entry, which glibc calls with argc and
// argv before main. valgrind keeps the DS addresses for itself, so it
// cannot run dsspin itself (the device then says it cannot map bank A);
// bench/callgrind-pass measures the renderer apart from the device. The
// window needs SDL2, the screenshots and recordings libpng.
//
// The model proper (platform/model) uses none of that: another backend can
// take it with its own VRAM placement (backend.h), vertical
// blank and presentation.
//
// This header is how the program's start-up, a test or an example starts
// it: from the command line before main, or in-process, calling the demo's
// functions and inspecting VRAM at the DS addresses and the registers
// (io.h).
#pragma once

#include <cstdint>

namespace host {

// Called with each presented frame (see composeCurrentScreens); returns
// false when the user switched the device off (window closed, Esc).
using FrameListener = bool (*)(const uint16_t* screens);
// Called over and over while the device is paused; waits a little for the
// user's input (the window's events), which may resume, advance one frame
// or power off.
using PausedListener = void (*)();

struct Options {
    bool paced = false; // vertical blanks at 59.8261 Hz, else as fast as reached
    uint64_t powerOffAtFrame = 0; // power off at this call of swiWaitForVBlank; 0: never
    const char* saveVram = nullptr; // at power-off: banks A-D, raw
    const char* screenshot = nullptr; // at power-off: both screens, PNG
    const char* recordDir = nullptr; // every frame as frame-NNNNNN.png
    bool exitAtPowerOff = false; // exit the process, else throw PoweredOff
    FrameListener onFrame = nullptr;
    PausedListener whilePaused = nullptr;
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

// Powers off from another thread while the device's own thread presents a
// frame (in Options::onFrame) and cannot come back from it: records that
// frame, writes the power-off files and ends the process with their status
// at once, without the exit handlers, which could reach the display again.
[[noreturn]] void powerOffWhilePresenting();
// The same while the device is paused in Options::whilePaused, where the
// frame on show has been recorded already.
[[noreturn]] void powerOffWhileWaiting();

// Paused, the device gives no vertical blank: the program stays in its
// wait after the frame it presented last, and the device's clock stands
// still. advanceOneFrame lets one blank through, so the program draws and
// presents exactly one more frame and waits again.
void setPaused(bool paused);
bool paused();
void advanceOneFrame();

} // namespace host
