#include "window.h"

#include <SDL.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "device.h"
#include "model/compose.h"
#include "model/fatal.h"
#include "output.h"

namespace host {
namespace {

constexpr int WIDTH = model::SCREEN_WIDTH;
constexpr int HEIGHT = 2 * model::SCREEN_HEIGHT;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
Uint64 fpsSince = 0;
int fpsFrames = 0;

void saveScreenshotHere(const uint16_t* screens)
{
    char name[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(name, sizeof name, "-%Y%m%d-%H%M%S", std::localtime(&now));
    char path[160];
    std::snprintf(path, sizeof path, "%.64s%s-%03u.png", model::programName(), name, static_cast<unsigned>(SDL_GetTicks() % 1000));
    std::string error;
    if (writeScreenshot(path, screens, error))
        std::fprintf(stderr, "%s: saved %s\n", model::programName(), path);
    else
        std::fprintf(stderr, "%s: %s\n", model::programName(), error.c_str());
}

void showFramesPerSecond()
{
    ++fpsFrames;
    const Uint64 now = SDL_GetPerformanceCounter();
    const double seconds = static_cast<double>(now - fpsSince) / SDL_GetPerformanceFrequency();
    if (seconds < 1.0) // long enough that whole frames do not make the rate jump
        return;
    char title[96];
    std::snprintf(title, sizeof title, "%.64s - %.1f fps", model::programName(), fpsFrames / seconds);
    SDL_SetWindowTitle(window, title);
    fpsSince = now;
    fpsFrames = 0;
}

// Returns false when the user asked to switch off.
bool handleEvents(const uint16_t* screens)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            return false;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
            return false;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F12 && !event.key.repeat)
            saveScreenshotHere(screens);
    }
    return true;
}

// SDL falls back to drivers that draw nowhere when there is no display;
// those count as a display only when the user asked for them.
bool showsOnAScreen(const char* driver)
{
    if (SDL_getenv("SDL_VIDEODRIVER"))
        return true;
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// Why SDL found no display although one was named: it could not be opened.
std::string unopenedDisplays()
{
    std::string why;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* name = SDL_getenv(variable))
            why += std::string(why.empty() ? "" : "; ") + "cannot open display '" + name + "' (" +
                   variable + ")";
    }
    return why;
}

// Set while SDL talks to the display in showInWindow.
bool showing = false;

// The display's library waits without end for a stopped X server; a
// signal's power-off needs no display, so the device powers off without it.
[[noreturn]] void giveUpShowing(GiveUp why)
{
    if (why == GiveUp::SIGNALLED)
        powerOffWhilePresenting();
    std::fprintf(stderr, "%s: lost the display (it does not answer); stopped without writing the power-off files\n",
                 model::programName());
    _exit(1);
}

std::atomic<int> exitStatus{0};

[[noreturn]] void giveUpClosing(GiveUp) { _exit(exitStatus); }

// The watch probes X servers only: before SDL has chosen its driver, while
// it may choose X11 (SDL_VIDEODRIVER unset or x11, DISPLAY set); then as
// long as X11 is the one chosen.
bool mayUseX11()
{
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    return SDL_getenv("DISPLAY") && (!driver || std::strcmp(driver, "x11") == 0);
}

} // namespace

bool openWindow(int scale, std::string& error, GiveUpAction giveUp)
{
    if (!startDisplayWatch(error))
        return false;
    probeXServer(mayUseX11());
    WatchedCall call(giveUp);
    // The device handles SIGINT and SIGTERM itself, at the next vertical blank.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_getenv("SDL_VIDEODRIVER") ? SDL_GetError() : unopenedDisplays();
        return false;
    }
    probeXServer(std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0);
    if (!showsOnAScreen(SDL_GetCurrentVideoDriver())) {
        error = unopenedDisplays();
        SDL_Quit();
        return false;
    }
    window = SDL_CreateWindow(model::programName(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              WIDTH * scale, HEIGHT * scale, SDL_WINDOW_RESIZABLE);
    if (window)
        renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                    WIDTH, HEIGHT);
    if (!texture) {
        error = SDL_GetError();
        closeWindow();
        return false;
    }
    // Letterboxes on resize so the screens keep their shape.
    SDL_RenderSetLogicalSize(renderer, WIDTH, HEIGHT);
    fpsSince = SDL_GetPerformanceCounter();
    return true;
}

void closeWindow()
{
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
}

void closeWindowAtExit(int status, void*)
{
    // The process is ending in the middle of a frame: the display's library
    // gave up on a lost connection (Xlib exits when the X server goes away).
    // Tidying up would talk to the dead display and hang; and this is no
    // power-off, so no power-off file is written and the status says so.
    if (showing) {
        std::fprintf(stderr, "%s: lost the display; stopped without writing the power-off files\n",
                     model::programName());
        std::_Exit(1);
    }
    exitStatus = status;
    WatchedCall call(giveUpClosing);
    closeWindow();
}

bool showInWindow(const uint16_t* screens)
{
    WatchedCall call(giveUpShowing);
    showing = true;
    static std::vector<uint8_t> rgb(3 * WIDTH * HEIGHT);
    model::screensToRgb(screens, rgb.data());
    SDL_UpdateTexture(texture, nullptr, rgb.data(), 3 * WIDTH);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    showFramesPerSecond();
    const bool on = handleEvents(screens);
    showing = false;
    return on;
}

} // namespace host
