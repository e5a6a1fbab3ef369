// The web backend: the program as a WebAssembly module in a web page.
//
// What it is: the device model of the DS's 2D video hardware (the ds.h
// operations over the model's address decoder, DMA, VRAM bank placement
// and compose: platform/model), built with emscripten, and what backend.h
// asks of a backend on the model: VRAM placement (vram_placement.cpp: the
// banks are the module's memory at the DS addresses), the vertical blank
// and the start-up (this file), and presentation (index.html draws the
// composed screens on a canvas). The pixels are those the host
// device composes, widened to 8 bits the same way.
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
// frame would then be copied to the page. ASYNCIFY adds about 1.1 KB of
// code and, measured once in headless chromium on the shared build
// machine, about 6 µs a vertical blank to suspend and resume the program
// (beside 48 µs for the browser's turn of its event loop, and about 420 µs
// for a frame's pass and compose, which it leaves unchanged within noise).
//
// Pausing: the page's controls pause and resume the device and let one
// vertical blank through while paused (window.dsspin.paused); a paused
// program stays suspended in swiWaitForVBlank, as on the host device.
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

#include "ds.h"
#include "model/compose.h"
#include "model/fatal.h"
#include "model/io.h"
#include "host/options.h"
#include "model/pacing.h"
#include "model/vram.h"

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
EM_ASYNC_JS(double, pageHold, (), { return await Module.dsspinHold(); });
EM_JS(void, pageProgramName, (char* buffer, int size), { stringToUTF8(thisProgram, buffer, size); });
EM_JS(int, pageOptionsLength, (), { return lengthBytesUTF8(Module.dsspinOptions.join("\n")); });
EM_JS(void, pageOptions, (char* buffer, int size), {
    stringToUTF8(Module.dsspinOptions.join("\n"), buffer, size);
});
EM_JS(void, pageSettings, (bool paced, double stopsAt), { Module.dsspinSettings(paced, stopsAt); });
// clang-format on

// Only trivially constructed state: it is set by the start-up, which runs
// before main among the C++ constructors.
struct PageDevice {
    bool paced;
    uint64_t powerOffAtFrame;
    uint64_t frames;
    uint64_t vblanks; // the last one waited for, paced
    double poweredOnAt; // page clock, milliseconds
    double lastShownAt;
};

constinit PageDevice device{};
constinit uint16_t presented[2 * model::SCREEN_PIXELS]{};
constinit uint8_t shown[4 * 2 * model::SCREEN_PIXELS]{};

// The unpaced program lets the page draw (and a test look) this often.
constexpr double SHOW_EVERY_MS = 1000.0 / 60;

void show(bool poweredOff)
{
    model::screensToRgba(presented, shown);
    pageShow(shown, static_cast<double>(device.frames), poweredOff);
    device.lastShownAt = emscripten_get_now();
}

// The page's options are the device's own, as "?frames=60&unpaced" gives
// "--frames=60 --unpaced"; only those the options' table gives to the page
// are taken.
host::CommandLine readPageOptions()
{
    const int length = pageOptionsLength();
    std::string words(static_cast<size_t>(length) + 1, '\0');
    pageOptions(words.data(), length + 1);
    std::replace(words.begin(), words.end(), '\n', '\0');
    std::vector<char*> argv{const_cast<char*>(model::programName())};
    for (int at = 0; at < length; at += static_cast<int>(std::strlen(&words[at])) + 1)
        argv.push_back(&words[at]);
    host::CommandLine line;
    std::string error;
    if (!host::parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error, host::IN_PAGE))
        model::fatal("%s", error.c_str());
    return line;
}

// The web start-up, as initSystem on the DS: the device powered on.
__attribute__((constructor)) void initSystem()
{
    // libc learns the program's name in a constructor of its own, which
    // runs after this one; the messages below need it now.
    static char name[64];
    pageProgramName(name, sizeof name);
    program_invocation_short_name = name;

    const host::CommandLine line = readPageOptions();
    std::string error;
    if (!model::vramOpen(error))
        model::fatal("cannot create video memory: %s", error.c_str());
    device.paced = line.device.paced;
    device.powerOffAtFrame = line.device.powerOffAtFrame;
    // The page shows what the device runs with, as the device took it.
    pageSettings(device.paced, static_cast<double>(device.powerOffAtFrame));
    device.poweredOnAt = emscripten_get_now();
    model::ioPowerOn();
}

void presentAndWaitForVBlank()
{
    model::composeScreens(presented);
    ++device.frames;
    if (device.powerOffAtFrame && device.frames >= device.powerOffAtFrame) {
        show(true);
        pageHalt(); // switched off: the program is never resumed
    }
    const double now = emscripten_get_now();
    bool shown = false;
    if (device.paced) {
        show(false);
        shown = true;
        // A browser's timer may fire a little early: the blank it woke for
        // must not be waited for again.
        const uint64_t next = std::max(model::nextVBlankAfter((now - device.poweredOnAt) / 1000), device.vblanks + 1);
        pageSleepUntil(device.poweredOnAt + 1000 * model::vblankStart(next));
        device.vblanks = next;
    } else if (now - device.lastShownAt >= SHOW_EVERY_MS) {
        show(false);
        shown = true;
        pageYield();
    }
    // Paused (the page's P, taken while the program waited above), the
    // device withholds this vertical blank until the page lets one through
    // (N) or resumes; its clock stands still meanwhile.
    if (pagePaused()) {
        if (!shown)
            show(false);
        device.poweredOnAt += pageHold();
    }
    model::ioEnterVBlank();
}

} // namespace

// The BIOS wait in the page: present the frame, then return at the next
// vertical blank (or power off).
void swiWaitForVBlank(void)
{
    model::checkVBlankWait();
    presentAndWaitForVBlank();
}
