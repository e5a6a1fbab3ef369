#include "window.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <climits>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "device.h"
#include "model/compose.h"
#include "model/fatal.h"
#include "model/options.h"
#include "model/run_control.h"
#include "output.h"
#include "message.h"

namespace host {
namespace {

constexpr int WIDTH = model::SCREEN_WIDTH;
constexpr int HEIGHT = 2 * model::SCREEN_HEIGHT;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
Uint64 fpsSince = 0;
int fpsFrames = 0;
const uint16_t* shownScreens = nullptr; // the frame on show, for F12
// Where F12 saves: the folder the program started in, opened then, so
// that a screenshot lands there though the folder is moved or its path
// made to lead elsewhere; and its path then, with a '/' at its end, for
// the messages. Plain characters, as the window opens before constructors
// run.
int startFolderFd = -1;
char startFolder[PATH_MAX + 1];

// The start folder's path now, as the kernel names it, for the message;
// its path at the start where that cannot be told.
std::string startFolderNow()
{
    char self[40], now[PATH_MAX];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", startFolderFd);
    const ssize_t length = readlink(self, now, sizeof now);
    if (length <= 0 || size_t(length) >= sizeof now || now[0] != '/')
        return startFolder;
    return std::string(now, size_t(length)) + (length > 1 ? "/" : "");
}

void saveScreenshot()
{
    if (!shownScreens)
        return;
    char name[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(name, sizeof name, "-%Y%m%d-%H%M%S", std::localtime(&now));
    char file[160];
    std::snprintf(file, sizeof file, "%.64s%s-%03u.png", model::programName(), name,
                  static_cast<unsigned>(SDL_GetTicks() % 1000));
    const std::string path = startFolderNow() + file;
    std::string error;
    if (writeNewScreenshot(startFolderFd, file, path, shownScreens, error))
        report("saved " + path);
    else
        report(error);
}

void setTitle(const char* state)
{
    char title[128];
    std::snprintf(title, sizeof title, "%.64s - %s", model::programName(), state);
    SDL_SetWindowTitle(window, title);
}

void showPaused()
{
    char state[48];
    std::snprintf(state, sizeof state, "paused at frame %llu", static_cast<unsigned long long>(model::frameCount()));
    setTitle(state);
}

void showFramesPerSecond()
{
    ++fpsFrames;
    const Uint64 now = SDL_GetPerformanceCounter();
    const double seconds = static_cast<double>(now - fpsSince) / SDL_GetPerformanceFrequency();
    if (seconds < 1.0) // long enough that whole frames do not make the rate jump
        return;
    char state[32];
    std::snprintf(state, sizeof state, "%.1f fps", fpsFrames / seconds);
    setTitle(state);
    fpsSince = now;
    fpsFrames = 0;
}

// The largest whole scale that fits the window (at least 1, cropped when
// even that does not fit), centred, with black around it.
void present()
{
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    const int scale = std::max(1, std::min(width / WIDTH, height / HEIGHT));
    const SDL_Rect place{(width - WIDTH * scale) / 2, (height - HEIGHT * scale) / 2, WIDTH * scale, HEIGHT * scale};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &place);
    SDL_RenderPresent(renderer);
}

void togglePause()
{
    model::setPaused(!model::paused());
    if (model::paused()) {
        showPaused();
    } else {
        setTitle("resumed");
        fpsSince = SDL_GetPerformanceCounter();
        fpsFrames = 0;
    }
}

void toggleFullscreen()
{
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        report(std::string("cannot toggle fullscreen: ") + SDL_GetError());
}

// Does what the key is for (model::windowKeys, which --help lists);
// false when the user asked to switch off.
bool handleKey(SDL_Keycode pressed)
{
    for (const model::WindowKey& key : model::windowKeys()) {
        if (SDL_GetKeyFromName(key.name) != pressed)
            continue;
        switch (key.action) {
        case model::WindowKey::POWER_OFF:
            return false;
        case model::WindowKey::PAUSE:
            togglePause();
            break;
        case model::WindowKey::ONE_FRAME:
            model::advanceOneFrame();
            break;
        case model::WindowKey::FULLSCREEN:
            toggleFullscreen();
            break;
        case model::WindowKey::SCREENSHOT:
            saveScreenshot();
            break;
        }
    }
    return true;
}

// Returns false when the user asked to switch off.
bool handleEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT)
        return false;
    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
        present();
    if (event.type != SDL_KEYDOWN || event.key.repeat)
        return true;
    return handleKey(event.key.keysym.sym);
}

bool handleEvents()
{
    SDL_Event event;
    bool on = true;
    while (SDL_PollEvent(&event))
        on = handleEvent(event) && on;
    return on;
}

// The largest scale at which the window fits the screen's usable area.
int fittingScale(int scale)
{
    SDL_Rect room;
    if (SDL_GetDisplayUsableBounds(0, &room) != 0)
        return scale;
    const int fits = std::max(1, std::min(room.w / WIDTH, room.h / HEIGHT));
    if (scale <= fits)
        return scale;
    report("--scale " + std::to_string(scale) + " does not fit the screen (" + std::to_string(room.w) + " x " +
           std::to_string(room.h) + " usable): using scale " + std::to_string(fits));
    return fits;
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
            why += std::string(why.empty() ? "" : "; ") + "cannot open display '" + name + "' (" + variable + ")";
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
    report("lost the display (it does not answer); stopped without writing the power-off files");
    _exit(1);
}

// The same while paused, where the frame on show is already recorded.
[[noreturn]] void giveUpWaiting(GiveUp why)
{
    if (why == GiveUp::SIGNALLED)
        powerOffWhileWaiting();
    giveUpShowing(why);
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
    // Without a Wayland display SDL would still try Wayland after a failed
    // X display, and libwayland prints its own complaint before ours.
    if (!SDL_getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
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
    scale = fittingScale(scale);
    window = SDL_CreateWindow(model::programName(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, WIDTH * scale,
                              HEIGHT * scale, SDL_WINDOW_RESIZABLE);
    if (window)
        renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, WIDTH, HEIGHT);
    if (!texture) {
        error = SDL_GetError();
        closeWindow();
        return false;
    }
    // F12 saves here though the program may change folder.
    startFolderFd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (!getcwd(startFolder, PATH_MAX))
        startFolder[0] = '\0'; // then the current folder, wherever that is
    else if (startFolder[1])
        std::strcat(startFolder, "/");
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
        report("lost the display; stopped without writing the power-off files");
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
    shownScreens = screens;
    present();
    if (model::paused())
        showPaused();
    else
        showFramesPerSecond();
    const bool on = handleEvents();
    showing = false;
    return on;
}

void waitInWindow()
{
    WatchedCall call(giveUpWaiting);
    showing = true;
    SDL_Event event;
    // Short, so that a signal's power-off is not kept waiting.
    if (SDL_WaitEventTimeout(&event, 50) && !handleEvent(event))
        model::requestPowerOff();
    if (!handleEvents())
        model::requestPowerOff();
    showing = false;
}

} // namespace host
