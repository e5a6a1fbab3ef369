#include "run_control.h"

#include <algorithm>
#include <csignal>
#include <string>

#include "backend.h"
#include "compose.h"
#include "fatal.h"
#include "io.h"
#include "pacing.h"
#include "vram.h"

namespace model {
namespace {

// Only trivially constructed state: a backend's start-up may power on
// before the C++ constructors of this library have run.
struct RunState {
    bool on;
    DeviceOptions options;
    uint64_t vblanks; // paced: the last one waited for
    uint64_t frames;
    double poweredOnAt; // backendNow(), moved on by the time held paused
    bool paused;
    uint64_t steps; // blanks to let through while paused
};

constinit RunState run{};
constinit uint16_t presented[2 * SCREEN_PIXELS]{};
volatile std::sig_atomic_t powerOffAsked = 0;

[[noreturn]] void powerOff() { backendPowerOff(presented, run.frames); }

// Stops the program, with a message, where the wait could never end on the
// DS.
void checkVBlankWait()
{
    if (!ioPoweredOn())
        fatal("swiWaitForVBlank: the device is not started");
    // With the interrupt off the BIOS wait would never return on hardware.
    if (!ioVBlankInterruptOn())
        fatal("swiWaitForVBlank: the vertical-blank interrupt is off, so it would never return");
}

// Held here the program stays in its wait; the clock resumes where it
// stood, so no vertical blank is skipped for the time held.
void holdWhilePaused()
{
    const double since = backendNow();
    while (run.paused && run.steps == 0 && !powerOffAsked)
        backendWaitWhilePaused();
    if (run.paused && run.steps > 0)
        --run.steps;
    run.poweredOnAt += backendNow() - since;
}

// Sleeps until the first vertical blank after now, and counts it. A clock
// that woke a little early must not give the blank it woke for again.
void waitForPacedVBlank()
{
    const uint64_t next = std::max(nextVBlankAfter(backendNow() - run.poweredOnAt), run.vblanks + 1);
    backendSleepUntil(run.poweredOnAt + vblankStart(next));
    run.vblanks = next;
}

void presentAndWaitForVBlank()
{
    composeScreens(presented);
    ++run.frames;
    if (!backendPresent(presented, run.frames))
        powerOffAsked = 1;
    const uint64_t lastFrame = run.options.powerOffAtFrame;
    if (powerOffAsked || (lastFrame && run.frames >= lastFrame))
        powerOff();
    if (run.options.paced)
        waitForPacedVBlank();
    else
        ++run.vblanks;
    // Paused (as the user asked while the frame was presented or while the
    // program slept), the device withholds the next vertical blank.
    if (run.paused) {
        holdWhilePaused();
        if (powerOffAsked)
            powerOff();
    }
    ioEnterVBlank();
}

} // namespace

void powerOn(const DeviceOptions& options)
{
    if (run.on)
        fatal("the device is already started");
    std::string error;
    if (!vramOpen(error))
        fatal("cannot create video memory: %s", error.c_str());
    run = RunState{};
    run.on = true;
    run.options = options;
    run.poweredOnAt = backendNow();
    ioPowerOn();
}

void powerDown()
{
    ioPowerOff();
    vramClose();
    run = RunState{};
    powerOffAsked = 0;
}

bool poweredOn() { return run.on; }

uint64_t vblankCount() { return run.vblanks; }
uint64_t frameCount() { return run.frames; }
const uint16_t* presentedScreens() { return presented; }

void requestPowerOff() { powerOffAsked = 1; }
bool powerOffRequested() { return powerOffAsked; }

void setPaused(bool paused)
{
    run.paused = paused;
    run.steps = 0;
}

bool paused() { return run.paused; }

void advanceOneFrame()
{
    if (run.paused)
        ++run.steps;
}

} // namespace model

// The BIOS wait on the device model: present the frame, then return at the
// next vertical blank (or power off).
void swiWaitForVBlank(void)
{
    model::checkVBlankWait();
    model::presentAndWaitForVBlank();
}
