// The host device's primitives for the model's run control (backend.h,
// section 2): the steady clock, the window or nothing, and the power-off
// files. The counting, pausing and pacing are the run control's.
#include "device.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "backend.h"
#include "model/compose.h"
#include "model/fatal.h"
#include "model/run_control.h"
#include "output.h"
#include "recorder.h"
#include "message.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// Only trivially constructed state: the start-up runs before the C++
// constructors of this library are guaranteed to have run.
struct HostState {
    Options options;
    int failedStatus; // set when a frame could not be recorded
};

constinit HostState device{};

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
    if (device.options.screenshot && !writeScreenshot(device.options.screenshot, model::presentedScreens(), error)) {
        report(error);
        status = 1;
    }
    return status;
}

} // namespace

void start(const Options& options)
{
    if (model::poweredOn())
        model::fatal("the host device is already started");
    device = HostState{};
    device.options = options;
    if (options.recordDir)
        startRecording(options.recordDir);
    model::powerOn(options);
}

void stop()
{
    finishRecording();
    model::powerDown();
    device = HostState{};
}

void powerOffWhilePresenting()
{
    if (device.options.recordDir)
        recordFrame(model::frameCount(), model::presentedScreens());
    _exit(writePowerOffFiles());
}

void powerOffWhileWaiting() { _exit(writePowerOffFiles()); }

} // namespace host

double model::backendNow() { return std::chrono::duration<double>(host::Clock::now().time_since_epoch()).count(); }

void model::backendSleepUntil(double seconds)
{
    const std::chrono::duration<double> since(seconds);
    std::this_thread::sleep_until(host::Clock::time_point(std::chrono::duration_cast<host::Clock::duration>(since)));
}

bool model::backendPresent(const uint16_t* screens, uint64_t frame)
{
    bool on = !host::device.options.onFrame || host::device.options.onFrame(screens);
    if (host::device.options.recordDir && !host::recordFrame(frame, screens)) {
        host::device.failedStatus = 1;
        on = false;
    }
    return on;
}

void model::backendWaitWhilePaused()
{
    if (host::device.options.whilePaused)
        host::device.options.whilePaused();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void model::backendPowerOff(const uint16_t*, uint64_t)
{
    const int status = host::writePowerOffFiles();
    if (host::device.options.exitAtPowerOff)
        std::exit(status);
    throw model::PoweredOff{status};
}
