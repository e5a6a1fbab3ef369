// The device's start-up: before main, like the DS's boot code, it reads the
// device options, checks that every output can be written, opens the window
// and powers the device on (initSystem). The program's main() knows nothing
// of it. glibc calls .init_array entries with argc, argv and envp.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device.h"
#include "fatal.h"
#include "options.h"
#include "output.h"
#include "window.h"

namespace {

constexpr int USAGE_ERROR = 2;

[[noreturn]] void failStart(const std::string& message, const char* hint)
{
    std::fprintf(stderr, "%s: %s\n", host::programName(), message.c_str());
    if (hint)
        std::fprintf(stderr, "%s\n", hint);
    std::exit(USAGE_ERROR);
}

void powerOffOnSignal(int) { host::requestPowerOff(); }

void checkOutputs(const host::CommandLine& line)
{
    std::string error;
    if (line.saveVram && !host::checkWritableFile(line.saveVram, error))
        failStart(error, nullptr);
    if (line.screenshot && !host::checkWritableFile(line.screenshot, error))
        failStart(error, nullptr);
    if (line.recordDir && !host::checkWritableFolder(line.recordDir, error))
        failStart(error, nullptr);
}

void initSystem(int argc, char** argv, char**)
{
    host::CommandLine line;
    std::string error;
    if (!host::parseCommandLine(argc, argv, line, error))
        failStart(error, ("Try '" + std::string(host::programName()) + " --help'.").c_str());
    if (line.action == host::CommandLine::HELP) {
        std::fputs(host::usageText(), stdout);
        std::exit(0);
    }
    if (line.action == host::CommandLine::VERSION) {
        std::printf("%s %s\n", host::programName(), DSSPIN_VERSION);
        std::exit(0);
    }
    checkOutputs(line);

    host::Options options;
    options.paced = line.paced;
    options.powerOffAtFrame = line.frames;
    options.saveVram = line.saveVram;
    options.screenshot = line.screenshot;
    options.recordDir = line.recordDir;
    options.exitAtPowerOff = true;
    if (!line.headless) {
        if (!host::openWindow(line.scale, error))
            failStart("no display to open the window on (" + error + ")",
                      "Run with --headless to run without a window.");
        std::atexit(host::closeWindow);
        options.onFrame = host::showInWindow;
    }

    struct sigaction action{};
    action.sa_handler = powerOffOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    host::start(options);
}

[[gnu::used, gnu::section(".init_array")]] void (*runInitSystem)(int, char**, char**) =
    initSystem;

} // namespace
