// The web backend: the program as a WebAssembly module in a web page.
//
// What it is: the device model of the DS's 2D video hardware (the ds.h
// operations over the model's address decoder, DMA, VRAM bank placement,
// compose and the run control: platform/model), built with emscripten, and
// what backend.h asks of a backend on the model: VRAM placement
// (vram_placement.cpp: the banks are the module's memory at the DS
// addresses), the run control's primitives and the start-up (this file),
// and presentation (index.html draws the composed screens on a canvas).
// The pixels are those the host device composes, widened to 8 bits the
// same way.
//
// The vertical blank: swiWaitForVBlank never returns to the browser on its
// own, as run() never ends. Emscripten's ASYNCIFY (a binaryen pass) lets it
// suspend the program, give the browser its turn and resume when the blank
// is due. Paced, that is 59.8261 blanks a second by the page's clock,
// whatever the display's refresh rate; unpaced (?unpaced), the program runs
// on at once and lets the page draw about once per screen refresh.
//
// Why not a worker: a worker can block only in Atomics.wait on shared
// memory, which a browser grants only to cross-origin isolated pages (COOP
// and COEP headers, which a plain static server does not send), and every
// frame would then be copied to the page. ASYNCIFY's cost is small beside
// a frame's pass and compose: a little code, and a suspend and resume at
// each vertical blank.
//
// Pausing: the page's controls pause and resume the device and let one
// vertical blank through while paused, through the run control
// (dsspinSetPaused, dsspinAdvanceOneFrame); a paused program stays
// suspended in swiWaitForVBlank, as on the host device.
//
// Limits: options come from the URL (?frames=N, ?unpaced) and none of the
// host device's files are written; VRAM that no bank maps does not fault.
// After power-off (?frames=N) the program stays suspended for good.
//
// Dependencies: Debian's emscripten (clang, wasm-ld, binaryen) to build; a
// browser with WebAssembly to run. No emscripten ports, no filesystem.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>
#include <string>
#include <vector>

#include "backend.h"
#include "model/compose.h"
#include "model/fatal.h"
#include "model/options.h"
#include "model/run_control.h"

namespace {

// Each call goes to the page script in index.html. Their bodies are
// JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, pageShow, (const uint8_t* rgba, double frame, bool poweredOff), {
    Module.dsspinShow(new Uint8ClampedArray(HEAPU8.buffer, rgba, 256 * 384 * 4), frame, poweredOff);
});
EM_ASYNC_JS(void, pageSleepUntil, (double milliseconds), {
    await new Promise(wake => setTimeout(wake, milliseconds - performance.now()));
});
EM_ASYNC_JS(void, pageYield, (), { await Module.dsspinYield(); });
EM_ASYNC_JS(void, pageHalt, (), { await new Promise(() => {}); });
EM_JS(bool, pagePaused, (), { return Module.dsspinPaused(); });
EM_ASYNC_JS(void, pageHold, (), { await Module.dsspinHold(); });
EM_JS(void, pageProgramName, (char* buffer, int size), { stringToUTF8(thisProgram, buffer, size); });
EM_JS(int, pageOptionsLength, (), { return lengthBytesUTF8(Module.dsspinOptions.join("\n")); });
EM_JS(void, pageOptions, (char* buffer, int size), {
    stringToUTF8(Module.dsspinOptions.join("\n"), buffer, size);
});
EM_JS(void, pageSettings, (bool paced, double stopsAt), { Module.dsspinSettings(paced, stopsAt); });
// clang-format on

// Only trivially constructed state: it is set by the start-up, which runs
// before main among the C++ constructors.
struct Page {
    bool paced;
    uint64_t shownFrame; // the last frame the page was given
    double lastShownAt;
};

constinit Page page{};
constinit uint8_t shown[4 * 2 * model::SCREEN_PIXELS]{};

// The unpaced program lets the page draw (and a test look) this often.
constexpr double SHOW_EVERY_MS = 1000.0 / 60;

void show(const uint16_t* screens, uint64_t frame, bool poweredOff)
{
    model::screensToRgba(screens, shown);
    pageShow(shown, static_cast<double>(frame), poweredOff);
    page.shownFrame = frame;
    page.lastShownAt = emscripten_get_now();
}

// The page's options are the device's own, as "?frames=60&unpaced" gives
// "--frames=60 --unpaced"; only those the options' table gives to the page
// are taken.
model::CommandLine readPageOptions()
{
    const int length = pageOptionsLength();
    std::string words(static_cast<size_t>(length) + 1, '\0');
    pageOptions(words.data(), length + 1);
    std::replace(words.begin(), words.end(), '\n', '\0');
    std::vector<char*> argv{const_cast<char*>(model::programName())};
    for (int at = 0; at < length; at += static_cast<int>(std::strlen(&words[at])) + 1)
        argv.push_back(&words[at]);
    model::CommandLine line;
    std::string error;
    if (!model::parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error, model::IN_PAGE))
        model::fatal("%s", error.c_str());
    return line;
}

} // namespace

// The web start-up, as initSystem on the DS: the device powered on.
__attribute__((constructor)) void initSystem(void)
{
    // libc learns the program's name in a constructor of its own, which
    // runs after this one; the messages below need it now.
    static char name[64];
    pageProgramName(name, sizeof name);
    program_invocation_short_name = name;

    const model::CommandLine line = readPageOptions();
    page.paced = line.device.paced;
    // The page shows what the device runs with, as it took it.
    pageSettings(line.device.paced, static_cast<double>(line.device.powerOffAtFrame));
    model::powerOn(line.device);
    // Paused before the module was there to be told.
    model::setPaused(pagePaused());
}

double model::backendNow() { return emscripten_get_now() / 1000; }

void model::backendSleepUntil(double seconds) { pageSleepUntil(1000 * seconds); }

// Paced, every frame is shown and the sleep that follows gives the page its
// turn; unpaced, the page is given a frame and its turn about once per
// screen refresh.
bool model::backendPresent(const uint16_t* screens, uint64_t frame)
{
    if (page.paced) {
        show(screens, frame, false);
    } else if (emscripten_get_now() - page.lastShownAt >= SHOW_EVERY_MS) {
        show(screens, frame, false);
        pageYield();
    }
    return true;
}

// The page's controls, taken while the program waits (the page calls them
// between its turns, never while the program runs).
extern "C" EMSCRIPTEN_KEEPALIVE void dsspinSetPaused(int paused) { model::setPaused(paused != 0); }
extern "C" EMSCRIPTEN_KEEPALIVE void dsspinAdvanceOneFrame() { model::advanceOneFrame(); }

// Paused, the frame on show is the last one presented; the page's next
// control press ends the wait.
void model::backendWaitWhilePaused()
{
    if (page.shownFrame != model::frameCount())
        show(model::presentedScreens(), model::frameCount(), false);
    pageHold();
}

void model::backendPowerOff(const uint16_t* screens, uint64_t frame)
{
    show(screens, frame, true);
    for (;;)
        pageHalt(); // switched off: the program is never resumed
}
