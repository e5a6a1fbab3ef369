// The device's start-up: before main, like the DS's boot code, it reads the
// device options, checks that every output can be written, opens the window
// and powers the device on (initSystem, backend.h). The program's main()
// knows nothing of it. glibc calls .init_array entries with argc, argv and
// envp; the entry keeps the command line for initSystem.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "backend.h"
#include "common/text.h"
#include "message.h"
#include "device.h"
#include "model/fatal.h"
#include "model/options.h"
#include "model/run_control.h"
#include "output_check.h"
#include "stray_access.h"
#include "window.h"

namespace {

constexpr int USAGE_ERROR = 2;
constexpr const char* HEADLESS_HINT = "Run with --headless to run without a window.";

[[noreturn]] void failStart(const std::string& message, const char* hint)
{
    host::report(message);
    if (hint)
        std::fprintf(stderr, "%s\n", tools::escaped(hint).c_str());
    std::exit(USAGE_ERROR);
}

// --help or --version: their text is the whole result, so a failed write of
// it (a full disk, a closed stdout) is a failed run.
[[noreturn]] void printAndExit(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        host::report(std::string("cannot write to standard output: ") + std::strerror(errno));
        std::exit(1);
    }
    std::exit(0);
}

volatile std::sig_atomic_t endingSignal = 0;

void powerOffOnSignal(int signal)
{
    endingSignal = signal;
    model::requestPowerOff();
    host::giveUpDisplayCalls();
}

// Every signal whose default action ends a program is a request to end it:
// from a terminal, a supervisor, a resource limit or a user's kill. Each
// powers the device off at the next vertical blank, writing its power-off
// files; the display does not hold it up (display_watch.h). The faults
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT) are no
// requests: the program went wrong, its memory cannot be trusted for the
// files, and they keep their core dump (a stray access to VRAM is reported
// first, stray_access.h). Installed before the start-up's first side effect.
void handleEndingSignals()
{
    struct sigaction action {};
    action.sa_handler = powerOffOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2,
                       SIGSTKFLT, SIGIO, SIGPWR})
        sigaction(signal, &action, nullptr);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaction(signal, &action, nullptr);
    // A file over the size limit then fails its write with EFBIG, which
    // reports it and leaves no part of it, instead of killing the run.
    std::signal(SIGXFSZ, SIG_IGN);
    host::reportStrayVramAccesses();
}

// A signal before the device is on ends the start-up: there is nothing to
// power off yet, so the run ends as a refused one does, leaving nothing,
// with the status a shell gives a program the signal ended. _exit, as the
// display may be the one not answering.
[[noreturn]] void endStartUp(int signal) { _exit(128 + signal); }

void endStartUpIfSignalled()
{
    if (endingSignal)
        endStartUp(endingSignal);
}

// A call to the display given up while the window opens, on the watch's
// thread: the main thread is held in the display's library.
[[noreturn]] void giveUpOpening(host::GiveUp why)
{
    if (why == host::GiveUp::SIGNALLED)
        endStartUp(endingSignal);
    const char* display = std::getenv("DISPLAY");
    host::report(std::string("no display to open the window on (display '") + (display ? display : "") +
                 "' does not answer)");
    std::fprintf(stderr, "%s\n", HEADLESS_HINT);
    _exit(USAGE_ERROR);
}

int commandCount;
char** commandWords;

void readCommandLine(int argc, char** argv, char**)
{
    commandCount = argc;
    commandWords = argv;
    initSystem();
}

[[gnu::used, gnu::section(".init_array")]] void (*runInitSystem)(int, char**, char**) = readCommandLine;

} // namespace

void initSystem(void)
{
    model::CommandLine line;
    std::string error;
    if (!model::parseCommandLine(commandCount, commandWords, line, error))
        failStart(error, ("Try '" + std::string(model::programName()) + " --help'.").c_str());
    if (line.action == model::CommandLine::HELP)
        printAndExit(model::usageText());
    if (line.action == model::CommandLine::VERSION)
        printAndExit(std::string(model::programName()) + " " + DSSPIN_VERSION + "\n");
    handleEndingSignals();
    if (!host::checkOutputs(line, error))
        failStart(error, nullptr);
    endStartUpIfSignalled();

    host::Options options{line.device};
    options.exitAtPowerOff = true;
    if (!line.headless) {
        if (!host::openWindow(line.scale, error, giveUpOpening))
            failStart("no display to open the window on (" + error + ")", HEADLESS_HINT);
        on_exit(host::closeWindowAtExit, nullptr);
        options.onFrame = host::showInWindow;
        options.whilePaused = host::waitInWindow;
    }
    endStartUpIfSignalled();
    if (!host::createOutputs(line, error))
        failStart(error, nullptr);

    host::start(options);
}
