// The null backend's side of backend.h: every function a backend on the
// device model defines, each doing the least its contract asks. A new
// backend starts from a copy of this file.
#include "device.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>

#include "backend.h"
#include "model/run_control.h"
#include "model/vram.h"

namespace nullbackend {
namespace {

// Only trivially constructed state: the start-up runs among the
// constructors, perhaps before this file's.
struct NullState {
    Options options;
    double clock; // seconds
};

constinit NullState device{};

} // namespace

void start(const Options& options)
{
    device.options = options;
    model::powerOn(options);
}

void stop() { model::powerDown(); }

double clock() { return device.clock; }
void letTimePass(double seconds) { device.clock += seconds; }

} // namespace nullbackend

// ---- 3. The start-up: powers the device on before main -------------------
// Another backend reads its options here (a command line, a page's query)
// and sets up what its primitives need (a window, signal handlers) first.
__attribute__((constructor)) void initSystem(void) { nullbackend::start(nullbackend::Options{}); }

// ---- 2. The run control's primitives --------------------------------------
// Now: a clock that never goes back. Here it stands still but in the wait.
double model::backendNow() { return nullbackend::device.clock; }

// Sleeping until a time: here the clock simply moves there.
void model::backendSleepUntil(double seconds)
{
    if (seconds > nullbackend::device.clock)
        nullbackend::device.clock = seconds;
}

// Presenting: show the screens and take the user's input (which calls
// model::setPaused, advanceOneFrame or requestPowerOff); false when the
// user switched off. Here nothing is shown and the input is the test's.
bool model::backendPresent(const uint16_t* screens, uint64_t frame)
{
    return !nullbackend::device.options.onFrame || nullbackend::device.options.onFrame(screens, frame);
}

// While paused: wait a little for input, then return. Here the test's.
void model::backendWaitWhilePaused()
{
    if (nullbackend::device.options.whilePaused)
        nullbackend::device.options.whilePaused();
}

// Powering off: whatever the backend keeps of a run (files, a last
// picture), then never back to the program. Here: back to the test.
void model::backendPowerOff(const uint16_t*, uint64_t) { throw model::PoweredOff{0}; }

// ---- 4. VRAM placement -----------------------------------------------------
// The banks move by copying within memory of the process's own at all of
// VRAM's DS addresses (model/vram_in_memory.cpp); here anonymous memory,
// taken once, only where nothing else of the process is.
bool model::vramReserve(std::string& error)
{
    static bool reserved = false;
    if (reserved)
        return true;
    void* want = reinterpret_cast<void*>(uintptr_t{VRAM_BASE});
    const size_t size = VRAM_END - VRAM_BASE;
    void* got = mmap(want, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == MAP_FAILED || got != want) {
        error = std::string("cannot take VRAM's addresses: ") + (got == MAP_FAILED ? std::strerror(errno) : "in use");
        if (got != MAP_FAILED)
            munmap(got, size);
        return false;
    }
    reserved = true;
    return true;
}
