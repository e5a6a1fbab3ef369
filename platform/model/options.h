// The device's own command-line options; the demo itself takes no input.
// One table (options.cpp) gives each option's name, value, check, help
// line and the backends that take it; parsing, --help and the web page's
// query all come from it. Portable: the host device and the page both
// parse with it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace model {

// Where an option is taken: on the host device's command line, in the web
// page's query (?frames=60&unpaced), or both.
enum Taker : unsigned { ON_HOST = 1, IN_PAGE = 2 };

// What the device is started with: the run control's (run_control.h) and
// the names of the host device's power-off files.
struct DeviceOptions {
    bool paced = false; // vertical blanks at 59.8261 Hz, else as fast as reached
    uint64_t powerOffAtFrame = 0; // power off at this call of swiWaitForVBlank; 0: never
    const char* saveVram = nullptr; // at power-off: banks A-D, raw
    const char* screenshot = nullptr; // at power-off: both screens, PNG
    const char* recordDir = nullptr; // every frame as frame-NNNNNN.png
};

struct CommandLine {
    enum Action { RUN, HELP, VERSION } action = RUN;
    bool headless = false;
    int scale = 2;
    // What the device is started with; powerOffAtFrame 0: run until
    // switched off.
    DeviceOptions device{.paced = true};
};

// Fills `line` from argv, taking only the options `taker` takes; on a bad
// option or value returns false with a message naming it.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error, Taker taker = ON_HOST);

// A key the host device's window takes; --help lists them all.
struct WindowKey {
    const char* shown; // as --help names it
    const char* name; // as the window's library names it (SDL_GetKeyFromName)
    enum Action { PAUSE, ONE_FRAME, FULLSCREEN, SCREENSHOT, POWER_OFF } action;
    const char* help; // lines after the first are indented under it
};
std::span<const WindowKey> windowKeys();

// The --help text, for the running program (model::programName): the
// options the host takes and the window's keys.
std::string usageText();

// What the program shows, in a few words, as its build describes it
// (host/CMakeLists.txt: dsspin_describe); null for a program it does not.
const char* programDescription();

} // namespace model
