// The device's own command-line options; the demo itself takes no input.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct CommandLine {
    enum Action { RUN, HELP, VERSION } action = RUN;
    bool headless = false;
    bool paced = true;
    int scale = 2;
    uint64_t frames = 0; // 0: run until switched off
    const char* saveVram = nullptr;
    const char* screenshot = nullptr;
    const char* recordDir = nullptr;
};

// Fills `line` from argv; on a bad option or value returns false with a
// message naming it.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);

// The --help text.
const char* usageText();

} // namespace host
