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
// work unchanged; the start-up (startup.cpp) is an .init_array entry,
// which glibc calls with argc and argv before main. valgrind keeps the DS
// addresses for itself, so it cannot run dsspin itself (the device then
// says it cannot map bank A); bench/callgrind-pass measures the renderer
// apart from the device. The window needs SDL2, the screenshots and
// recordings libpng.
//
// The model proper (platform/model) uses none of that: its run control
// (model/run_control.h) counts the frames, pauses and paces; this backend
// gives it the primitives of backend.h (the steady clock, the window or
// nothing, the power-off files) and its VRAM placement.
//
// This header is how the program's start-up, a test or an example starts
// it: from the command line before main, or in-process, calling the demo's
// functions and inspecting VRAM at the DS addresses and the registers
// (io.h); the counts, the pause and power-off requests are the run
// control's.
#pragma once

#include <cstdint>

#include "model/run_control.h"

namespace host {

// Called with each presented frame; returns false when the user switched
// the device off (window closed, Esc).
using FrameListener = bool (*)(const uint16_t* screens);
// Called over and over while the device is paused; waits a little for the
// user's input (the window's events), which may resume, advance one frame
// or power off.
using PausedListener = void (*)();

struct Options : model::DeviceOptions {
    bool exitAtPowerOff = false; // exit the process, else throw model::PoweredOff
    FrameListener onFrame = nullptr;
    PausedListener whilePaused = nullptr;
};

// Powers the device on as the start-up leaves it (model::powerOn), with
// the recording started when the options ask for one.
void start(const Options& options);
// Unmaps VRAM and forgets all state, so the device can be started again.
void stop();

// Powers off from another thread while the device's own thread presents a
// frame (in Options::onFrame) and cannot come back from it: records that
// frame, writes the power-off files and ends the process with their status
// at once, without the exit handlers, which could reach the display again.
[[noreturn]] void powerOffWhilePresenting();
// The same while the device is paused in Options::whilePaused, where the
// frame on show has been recorded already.
[[noreturn]] void powerOffWhileWaiting();

} // namespace host
