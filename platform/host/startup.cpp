// The device's start-up: before main, like the DS's boot code, it reads the
// device options, checks that every output can be written, opens the window
// and powers the device on (initSystem). The program's main() knows nothing
// of it. glibc calls .init_array entries with argc, argv and envp.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device.h"
#include "model/fatal.h"
#include "options.h"
#include "output_check.h"
#include "window.h"

namespace {

constexpr int USAGE_ERROR = 2;

[[noreturn]] void failStart(const std::string& message, const char* hint)
{
    host::removeCreatedOutputs();
    std::fprintf(stderr, "%s: %s\n", model::programName(), message.c_str());
    if (hint)
        std::fprintf(stderr, "%s\n", hint);
    std::exit(USAGE_ERROR);
}

// --help or --version: their text is the whole result, so a failed write of
// it (a full disk, a closed stdout) is a failed run.
[[noreturn]] void printAndExit(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", model::programName(),
                     std::strerror(errno));
        std::exit(1);
    }
    std::exit(0);
}

void powerOffOnSignal(int) { host::requestPowerOff(); }

// What a terminal, a supervisor or a resource limit sends to end a program:
// each powers the device off at the next vertical blank, writing its
// power-off files.
void handleEndingSignals()
{
    struct sigaction action{};
    action.sa_handler = powerOffOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGXCPU, SIGVTALRM,
                       SIGPROF, SIGUSR1, SIGUSR2})
        sigaction(signal, &action, nullptr);
    // A file over the size limit then fails its write with EFBIG, which
    // reports it and leaves no part of it, instead of killing the run.
    std::signal(SIGXFSZ, SIG_IGN);
}

void initSystem(int argc, char** argv, char**)
{
    host::CommandLine line;
    std::string error;
    if (!host::parseCommandLine(argc, argv, line, error))
        failStart(error, ("Try '" + std::string(model::programName()) + " --help'.").c_str());
    if (line.action == host::CommandLine::HELP)
        printAndExit(host::usageText());
    if (line.action == host::CommandLine::VERSION)
        printAndExit(std::string(model::programName()) + " " + DSSPIN_VERSION + "\n");
    if (!host::checkOutputs(line, error))
        failStart(error, nullptr);

    host::Options options = line.device;
    options.exitAtPowerOff = true;
    if (!line.headless) {
        if (!host::openWindow(line.scale, error))
            failStart("no display to open the window on (" + error + ")",
                      "Run with --headless to run without a window.");
        std::atexit(host::closeWindow);
        options.onFrame = host::showInWindow;
    }

    handleEndingSignals();

    host::start(options);
}

[[gnu::used, gnu::section(".init_array")]] void (*runInitSystem)(int, char**, char**) =
    initSystem;

} // namespace
