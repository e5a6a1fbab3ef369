#include "device.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "model/compose.h"
#include "ds.h"
#include "model/fatal.h"
#include "model/io.h"
#include "output.h"
#include "model/pacing.h"
#include "model/vram.h"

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
};

constinit DeviceState device{};
constinit uint16_t presented[2 * model::SCREEN_PIXELS]{};
volatile std::sig_atomic_t powerOffRequested = 0;

// Sleeps until the first vertical blank after now; returns its number.
uint64_t waitForPacedVBlank()
{
    const std::chrono::duration<double> sinceOn = Clock::now() - device.poweredOnAt;
    const uint64_t next = model::nextVBlankAfter(sinceOn.count());
    const auto at = device.poweredOnAt + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(model::vblankStart(next)));
    std::this_thread::sleep_until(at);
    return next;
}

void recordFrame()
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06llu.png",
                  static_cast<unsigned long long>(device.frames));
    const std::string path = std::string(device.options.recordDir) + name;
    std::string error;
    if (!writeScreenshot(path.c_str(), presented, error)) {
        std::fprintf(stderr, "%s: %s\n", model::programName(), error.c_str());
        device.failedStatus = 1;
        powerOffRequested = 1;
    }
}

[[noreturn]] void powerOff();

void presentAndWaitForVBlank()
{
    model::composeScreens(presented);
    ++device.frames;
    if (device.options.onFrame && !device.options.onFrame(presented))
        powerOffRequested = 1;
    if (device.options.recordDir)
        recordFrame();

    const uint64_t lastFrame = device.options.powerOffAtFrame;
    if (powerOffRequested || (lastFrame && device.frames >= lastFrame))
        powerOff();

    device.vblanks = device.options.paced ? waitForPacedVBlank() : device.vblanks + 1;
    model::ioEnterVBlank();
}

void powerOff()
{
    int status = device.failedStatus;
    std::string error;
    if (device.options.saveVram && !writeVramDump(device.options.saveVram, error)) {
        std::fprintf(stderr, "%s: %s\n", model::programName(), error.c_str());
        status = 1;
    }
    if (device.options.screenshot && !writeScreenshot(device.options.screenshot, presented, error)) {
        std::fprintf(stderr, "%s: %s\n", model::programName(), error.c_str());
        status = 1;
    }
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
    powerOffRequested = 0;
    model::ioPowerOn();
}

void stop()
{
    model::ioPowerOff();
    model::vramClose();
    device = DeviceState{};
    powerOffRequested = 0;
}

uint64_t vblankCount() { return device.vblanks; }
uint64_t frameCount() { return device.frames; }

void composeCurrentScreens(uint16_t* screens) { model::composeScreens(screens); }

void requestPowerOff() { powerOffRequested = 1; }

} // namespace host

// The BIOS wait on the host device: present the frame, then return at the
// next vertical blank (or power off).
void swiWaitForVBlank(void)
{
    model::checkVBlankWait();
    host::presentAndWaitForVBlank();
}
