#include "device.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "model/compose.h"
#include "ds.h"
#include "model/fatal.h"
#include "model/io.h"
#include "output.h"
#include "recorder.h"
#include "model/pacing.h"
#include "model/vram.h"
#include "message.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// Only trivially constructed state: the start-up runs before the C++
// constructors of this library are guaranteed to have run.
struct DeviceState {
    bool running;
    Options options;
    uint64_t vblanks;
    uint64_t frames;
    Clock::time_point poweredOnAt;
    int failedStatus; // set when a frame could not be recorded
    bool paused;
    bool advancing; // while paused: one vertical blank is let through
};

constinit DeviceState device{};
constinit uint16_t presented[2 * model::SCREEN_PIXELS]{};
volatile std::sig_atomic_t powerOffRequested = 0;

// Sleeps until the first vertical blank after now; returns its number.
uint64_t waitForPacedVBlank()
{
    const std::chrono::duration<double> sinceOn = Clock::now() - device.poweredOnAt;
    const uint64_t next = model::nextVBlankAfter(sinceOn.count());
    const auto at = device.poweredOnAt +
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(model::vblankStart(next)));
    std::this_thread::sleep_until(at);
    return next;
}

[[noreturn]] void powerOff();

// Held here the program stays in its wait; the clock resumes where it
// stood, so no vertical blank is skipped for the time paused.
void holdWhilePaused()
{
    const Clock::time_point since = Clock::now();
    while (device.paused && !device.advancing && !powerOffRequested) {
        if (device.options.whilePaused)
            device.options.whilePaused();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    device.advancing = false;
    device.poweredOnAt += Clock::now() - since;
}

void presentAndWaitForVBlank()
{
    model::composeScreens(presented);
    ++device.frames;
    if (device.options.onFrame && !device.options.onFrame(presented))
        powerOffRequested = 1;
    if (device.options.recordDir && !recordFrame(device.frames, presented)) {
        device.failedStatus = 1;
        powerOffRequested = 1;
    }

    const uint64_t lastFrame = device.options.powerOffAtFrame;
    if (powerOffRequested || (lastFrame && device.frames >= lastFrame))
        powerOff();
    if (device.paused) {
        holdWhilePaused();
        if (powerOffRequested)
            powerOff();
    }

    device.vblanks = device.options.paced ? waitForPacedVBlank() : device.vblanks + 1;
    model::ioEnterVBlank();
}

// Returns the status the process ends with.
int writePowerOffFiles()
{
    int status = device.failedStatus;
    if (device.options.recordDir && !finishRecording())
        status = 1;
    std::string error;
    if (device.options.saveVram && !writeVramDump(device.options.saveVram, error)) {
        report(error);
        status = 1;
    }
    if (device.options.screenshot && !writeScreenshot(device.options.screenshot, presented, error)) {
        report(error);
        status = 1;
    }
    return status;
}

void powerOff()
{
    const int status = writePowerOffFiles();
    if (device.options.exitAtPowerOff)
        std::exit(status);
    throw PoweredOff{status};
}

} // namespace

void start(const Options& options)
{
    if (device.running)
        model::fatal("the host device is already started");
    std::string error;
    if (!model::vramOpen(error))
        model::fatal("cannot create video memory: %s", error.c_str());
    device = DeviceState{};
    device.running = true;
    device.options = options;
    device.poweredOnAt = Clock::now();
    // A request made while the device was starting stands.
    if (options.recordDir)
        startRecording(options.recordDir);
    model::ioPowerOn();
}

void stop()
{
    finishRecording();
    model::ioPowerOff();
    model::vramClose();
    device = DeviceState{};
    powerOffRequested = 0;
}

uint64_t vblankCount() { return device.vblanks; }
uint64_t frameCount() { return device.frames; }

void composeCurrentScreens(uint16_t* screens) { model::composeScreens(screens); }

void requestPowerOff() { powerOffRequested = 1; }

void powerOffWhilePresenting()
{
    if (device.options.recordDir)
        recordFrame(device.frames, presented);
    _exit(writePowerOffFiles());
}

void powerOffWhileWaiting() { _exit(writePowerOffFiles()); }

void setPaused(bool paused) { device.paused = paused; }
bool paused() { return device.paused; }
void advanceOneFrame() { device.advancing = device.paused; }

} // namespace host

// The BIOS wait on the host device: present the frame, then return at the
// next vertical blank (or power off).
void swiWaitForVBlank(void)
{
    model::checkVBlankWait();
    host::presentAndWaitForVBlank();
}
