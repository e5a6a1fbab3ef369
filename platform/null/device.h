// The null backend: the device model (platform/model) with nothing around
// it. VRAM is the process's own memory at the DS addresses; nothing is
// shown, no file is written, no signal is handled, and its clock moves only
// when the run control sleeps until a vertical blank, so a paced run takes
// no time and gives every blank. It is the compiled template for another
// backend on the model (backend.cpp: each function says what it must do)
// and the third backend the platform's cases run on (tests/platform).
//
// Its start-up powers the device on before main, unpaced and never
// powering off; a test that wants other options stops it and starts it
// again with them.
#pragma once

#include <cstdint>

#include "model/options.h"

namespace nullbackend {

struct Options : model::DeviceOptions {
    // Called with each presented frame; false switches the device off.
    bool (*onFrame)(const uint16_t* screens, uint64_t frame) = nullptr;
    // Called each time the paused device waits for input: where a test
    // resumes, advances a frame or lets time pass.
    void (*whilePaused)() = nullptr;
};

// Powers the device on (model::powerOn); at power-off it throws
// model::PoweredOff{0}.
void start(const Options& options);
void stop();

// The backend's clock in seconds, and time passing on it as a program's
// slow frame or a user's pause would take.
double clock();
void letTimePass(double seconds);

} // namespace nullbackend
