// The device's run control, once for every backend on the model: it is the
// model's swiWaitForVBlank. Each call presents the frame the program drew
// (frame 1, 2, ...), powers off at the frame the options ask for or when
// asked to, holds while paused (one frame through for each
// advanceOneFrame, the clock shifted by the time held so that no vertical
// blank is skipped for it) and, paced, returns at the next vertical blank
// of the backend's clock. What it needs of the backend are the primitives
// of backend.h, section 2. Portable.
//
// The state lives in one place (run_control.cpp) from powerOn to
// powerDown: the options, the counts, the clock's origin, the pause.
#pragma once

#include <cstdint>

#include "options.h"

namespace model {

// Powers the device on as the start-up leaves it: VRAM created (the
// program stops with a message if it cannot be), the run control at frame
// 0 with its clock at backendNow(), then the start-up's register state
// (ioPowerOn). A power-off requested before stands.
void powerOn(const DeviceOptions& options);
// Unmaps VRAM and forgets all state, a power-off request too, so the device
// can be powered on again.
void powerDown();
bool poweredOn();

// Vertical blanks so far (paced: as the clock gives them) and frames presented.
uint64_t vblankCount();
uint64_t frameCount();
// The screens of the last frame presented (256 x 384, composeScreens).
const uint16_t* presentedScreens();

// Asks for power-off at the next vertical blank; safe in a signal handler.
void requestPowerOff();
bool powerOffRequested();

// Paused, the device gives no vertical blank: the program stays in its
// wait after the frame it presented last, and the clock stands still.
// Each advanceOneFrame while paused lets one blank through, so the program
// draws and presents one more frame per call and waits again; calls made
// in a burst queue. Resuming forgets the frames not yet let through.
void setPaused(bool paused);
bool paused();
void advanceOneFrame();

// What a backend that returns to its caller at power-off throws from
// backendPowerOff (the host device in-process, the null backend). `status`
// is non-zero when something of the power-off failed.
struct PoweredOff {
    int status;
};

} // namespace model
