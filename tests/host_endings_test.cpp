// How a run ends when something outside the program acts on it, on the real
// program: every signal whose default action ends a process, a signal
// during the start-up, an X server that stops answering, a file-size limit
// below the size of video memory, and a stray store of the program's own
// into video memory that no bank maps. Each ends within a generous bound,
// with a message where it is an error, and leaves either the run's files
// or nothing.
#include "support/child_process.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

constexpr uintmax_t VRAM_DUMP_SIZE = 4 * 131072;
// No window unless a case gives the program a display of its own.
const std::vector<const char*> NO_DISPLAY = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

struct Ending {
    int status = -1; // the exit status, -1 when a signal ended the process
    int signal = 0; // the signal that ended it
    bool inTime = false;
};

// Waits up to `limit` for the process, then kills it.
Ending waitFor(pid_t pid, Clock::duration limit)
{
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return Ending{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Ending ending;
    ending.inTime = true;
    if (WIFEXITED(status))
        ending.status = WEXITSTATUS(status);
    else
        ending.signal = WTERMSIG(status);
    return ending;
}

bool waitUntil(const std::function<bool()>& done)
{
    const auto giveUp = Clock::now() + seconds(20);
    while (!done()) {
        if (Clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool isFile(const fs::path& path, uintmax_t size)
{
    return fs::is_regular_file(path) && fs::file_size(path) == size;
}

bool found(const std::string& program)
{
    return child_process::shell("command -v " + program + " >/dev/null 2>&1") == 0;
}

class HostEndings : public ::testing::Test {
protected:
    ScratchFolder scratch{"host_endings"};
    const fs::path& folder = scratch.path();
    void SetUp() override { fs::create_directories(work()); }

    fs::path work() const { return folder / "work"; }
    fs::path errors() const { return folder / "errors"; }
    std::string message() const { return child_process::readText(errors()); }
    void emptyWork()
    {
        fs::remove_all(work());
        fs::create_directories(work());
    }
    std::vector<std::string> left() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(work()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Starts `program` in work(), its stderr into errors().
    pid_t start(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<const char*>& unset = NO_DISPLAY)
    {
        child_process::Launch launch;
        launch.arguments = arguments;
        launch.errors = errors();
        launch.folder = work();
        launch.unset = unset;
        return child_process::start(program.c_str(), launch);
    }
};

// Every signal whose default action ends a process, but for the faults,
// powers the device off: status 0 and the power-off files written.
TEST_F(HostEndings, EverySignalThatEndsAProcessPowersOff)
{
    std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGPIPE, SIGALRM, SIGTERM,   SIGUSR1,
                                SIGUSR2, SIGSTKFLT, SIGIO,   SIGPWR,  SIGXCPU, SIGVTALRM, SIGPROF};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    for (int signal : signals) {
        SCOPED_TRACE("signal " + std::to_string(signal) + " (" + strsignal(signal) + ")");
        emptyWork();
        const pid_t pid = start(DSSPIN_PROGRAM, {"--headless", "--unpaced", "--record", "frames",
                                                 "--save-vram", "v.bin"});
        ASSERT_TRUE(waitUntil([&] { return fs::exists(work() / "frames" / "frame-000001.png"); }))
            << message();
        kill(pid, signal);
        const Ending ending = waitFor(pid, seconds(5));
        EXPECT_TRUE(ending.inTime);
        EXPECT_EQ(ending.status, 0) << "ended by signal " << ending.signal << ": " << message();
        EXPECT_TRUE(isFile(work() / "v.bin", VRAM_DUMP_SIZE)) << "no VRAM dump";
    }
}

// A signal during the start-up's checks ends it: the checks make nothing,
// so nothing is left, and the status is the one a shell gives a program the
// signal ended. One that comes as the --record folder is made, the last step
// before the device is on, powers off at the first vertical blank with
// every file. strace delivers the signal at the first such system call.
TEST_F(HostEndings, ASignalDuringTheStartUpLeavesNothing)
{
    if (!found("strace"))
        GTEST_SKIP() << "no strace to deliver a signal at a system call";
    struct Moment {
        const char* calls;
        bool poweredOff;
    };
    for (const Moment moment : {Moment{"statx", false}, Moment{"mkdir,mkdirat", true}})
        for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPWR, SIGRTMIN}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " at " + moment.calls);
            emptyWork();
            const std::string inject = "inject=" + std::string(moment.calls) +
                                       ":signal=" + std::to_string(signal) + ":when=1";
            const pid_t pid = start(
                "/usr/bin/strace",
                // LeakSanitizer cannot run under ptrace.
                {"-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                 "trace=" + std::string(moment.calls), "-e", inject, DSSPIN_PROGRAM, "--headless",
                 "--unpaced", "--frames", "3", "--record", "frames", "--save-vram", "v.bin"});
            const Ending ending = waitFor(pid, seconds(20));
            if (moment.poweredOff) {
                EXPECT_EQ(ending.status, 0) << "signal " << ending.signal << ": " << message();
                EXPECT_TRUE(isFile(work() / "v.bin", VRAM_DUMP_SIZE));
                EXPECT_TRUE(fs::exists(work() / "frames" / "frame-000001.png"));
            } else {
                EXPECT_EQ(ending.status, 128 + signal)
                    << "signal " << ending.signal << ": " << message();
                EXPECT_EQ(left(), std::vector<std::string>{}) << "left: " << left()[0];
            }
        }

    // Signals at arbitrary moments from the process's first instant on:
    // each run either powers off with every file, or leaves nothing: ended
    // by the start-up, or by the signal itself before the program's own
    // code ran.
    for (int delay = 0; delay < 40; ++delay) {
        SCOPED_TRACE("SIGTERM after " + std::to_string(delay * 300) + " us");
        emptyWork();
        const pid_t pid = start(DSSPIN_PROGRAM, {"--headless", "--unpaced", "--record", "frames",
                                                 "--save-vram", "v.bin"});
        std::this_thread::sleep_for(std::chrono::microseconds(300 * delay));
        kill(pid, SIGTERM);
        const Ending ending = waitFor(pid, seconds(20));
        if (ending.status == 0) {
            EXPECT_TRUE(isFile(work() / "v.bin", VRAM_DUMP_SIZE));
            EXPECT_TRUE(fs::exists(work() / "frames" / "frame-000001.png"));
        } else {
            EXPECT_TRUE(ending.status == 128 + SIGTERM || ending.signal == SIGTERM)
                << "status " << ending.status << ", signal " << ending.signal << ": " << message();
            EXPECT_EQ(left(), std::vector<std::string>{}) << "left: " << left()[0];
        }
    }
}

// An X server of the test's own, which the test can stop.
class XServer {
public:
    XServer()
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(pipeEnds[0]);
            // Its notes on the displays it tried are no test's output.
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet < 0 || dup2(quiet, 2) < 0)
                _exit(127);
            const std::string fd = std::to_string(pipeEnds[1]);
            // -noreset: a connection closed while the device starts would
            // reset the server under it.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
                   "-screen", "0", "640x480x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        char text[16] = {};
        for (size_t got = 0; got < sizeof text - 1 && read(pipeEnds[0], text + got, 1) == 1; ++got)
            if (text[got] == '\n')
                break;
        close(pipeEnds[0]);
        if (text[0] >= '0' && text[0] <= '9')
            display = std::string(":") + std::strtok(text, "\n");
    }
    ~XServer()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGCONT);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    void stop() { kill(pid, SIGSTOP); }

    pid_t pid = -1;
    std::string display; // empty when the server did not start
};

// A display that takes connections and then stops answering, at the
// start-up or in the middle of the run: a signal powers the device off at
// once, writing the power-off files (they need no display); without one
// the wait for the display is bounded, refusing the run at the start-up and
// ending it as a lost display later.
TEST_F(HostEndings, AnXServerThatStopsAnsweringHoldsNothingUp)
{
    if (!found("Xvfb"))
        GTEST_SKIP() << "no Xvfb to stop";
    enum When { AT_START_UP, MID_RUN, NEVER };
    const struct {
        const char* name;
        When stopped;
        bool signalled;
        int status;
        Clock::duration within; // from the signal, or from the stop
        const char* message;
        bool powerOffFiles;
    } cases[] = {
        {"stopped before the start-up", AT_START_UP, false, 2, seconds(15),
         "does not answer)\nRun with --headless", false},
        {"stopped before the start-up, then SIGTERM", AT_START_UP, true, 128 + SIGTERM, seconds(5),
         "", false},
        {"stopped mid-run", MID_RUN, false, 1, seconds(15),
         "lost the display (it does not answer)", false},
        {"stopped mid-run, then SIGTERM", MID_RUN, true, 0, seconds(5), "", true},
        {"answering, SIGTERM mid-run", NEVER, true, 0, seconds(5), "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyWork();
        XServer server;
        ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", server.display.c_str(), 1);
        if (c.stopped == AT_START_UP)
            server.stop();
        const pid_t pid = start(
            DSSPIN_PROGRAM,
            {"--unpaced", "--record", "frames", "--save-vram", "v.bin", "--screenshot", "s.png"},
            {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        unsetenv("DISPLAY");
        if (c.stopped == AT_START_UP) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(300)); // into the window's opening
        } else {
            ASSERT_TRUE(waitUntil([&] {
                return fs::exists(work() / "frames" / "frame-000003.png");
            })) << message();
            if (c.stopped == MID_RUN)
                server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the device waits on it
        }
        if (c.signalled)
            kill(pid, SIGTERM);
        const Ending ending = waitFor(pid, c.within);
        ASSERT_TRUE(ending.inTime) << "still running after the bound: " << message();
        EXPECT_EQ(ending.status, c.status) << "signal " << ending.signal << ": " << message();
        EXPECT_NE(message().find(c.message), std::string::npos) << message();
        EXPECT_EQ(isFile(work() / "v.bin", VRAM_DUMP_SIZE), c.powerOffFiles);
        EXPECT_EQ(fs::exists(work() / "s.png"), c.powerOffFiles);
        if (c.powerOffFiles) {
            // The frame on show at power-off is recorded too, though the
            // display held it up: the last frame is the screenshot.
            fs::path last;
            for (const fs::directory_entry& frame : fs::directory_iterator(work() / "frames"))
                last = std::max(last, frame.path());
            EXPECT_EQ(child_process::readText(last), child_process::readText(work() / "s.png"))
                << last << " is not the frame shown at power-off";
        }
        if (c.stopped == AT_START_UP) {
            EXPECT_EQ(left(), std::vector<std::string>{}) << "left: " << left()[0];
        }
    }
}

// The file-size limit is for the output files: under any limit, down to
// none at all, the device starts and runs; an output past it fails with
// the reason and leaves nothing.
TEST_F(HostEndings, AFileSizeLimitBindsOnlyTheOutputs)
{
    if (!found("prlimit"))
        GTEST_SKIP() << "no prlimit to set a file-size limit with";
    const struct {
        const char* limit; // bytes
        bool saveVram;
        int status;
        const char* message;
    } cases[] = {
        {"0", false, 0, ""},
        {"1024", false, 0, ""},
        {"131071", false, 0, ""},
        {"1024", true, 1, "cannot write v.bin: File too large"}, // the message fits in errors()
        {"131072", true, 1, "cannot write v.bin: File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("limit ") + c.limit + (c.saveVram ? " with --save-vram" : ""));
        emptyWork();
        std::vector<std::string> arguments = {std::string("--fsize=") + c.limit,
                                              DSSPIN_PROGRAM,
                                              "--headless",
                                              "--unpaced",
                                              "--frames",
                                              "3"};
        if (c.saveVram) {
            arguments.push_back("--save-vram");
            arguments.push_back("v.bin");
        }
        const Ending ending = waitFor(start("/usr/bin/prlimit", arguments), seconds(20));
        EXPECT_EQ(ending.status, c.status) << "signal " << ending.signal << ": " << message();
        EXPECT_NE(message().find(c.message), std::string::npos) << message();
        EXPECT_EQ(left(), std::vector<std::string>{}) << "left: " << left()[0];
    }
}

// A store of the program's own where no VRAM bank is mapped names the
// address; any other fault, and a SIGSEGV sent to the program, keeps the
// default action (or the sanitizer's report, in a sanitizer build).
TEST_F(HostEndings, AStrayStoreIntoUnmappedVramNamesTheAddress)
{
#if defined(__SANITIZE_ADDRESS__)
    const bool sanitized = true;
#else
    const bool sanitized = false;
#endif
    const struct {
        const char* store; // STRAY_STORE_AT
        int status; // -1: ended by SIGSEGV
        const char* message;
    } cases[] = {
        {"0x06880000", 1, "an access to 0x06880000 faulted: no VRAM bank is mapped there"},
        {"0x06020000", 1, "an access to 0x06020000 faulted: no VRAM bank is mapped there"},
        {"0x06FFFFFE", 1, "an access to 0x06FFFFFE faulted"},
        {"0x0601FFFE", 0, ""}, // the last halfword of bank A
        {"0x10", -1, ""},
        {"raise", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        setenv("STRAY_STORE_AT", c.store, 1);
        const Ending ending = waitFor(start(STRAY_STORE_PROGRAM, {"--headless"}), seconds(20));
        unsetenv("STRAY_STORE_AT");
        if (c.status >= 0) {
            EXPECT_EQ(ending.status, c.status) << "signal " << ending.signal << ": " << message();
        } else if (sanitized) { // its handler is the action kept
            EXPECT_NE(message().find("AddressSanitizer: SEGV"), std::string::npos) << message();
        } else {
            EXPECT_EQ(ending.signal, SIGSEGV) << "status " << ending.status << ": " << message();
        }
        EXPECT_NE(message().find(c.message), std::string::npos) << message();
        if (c.status != 1) {
            EXPECT_EQ(message().find("no VRAM bank"), std::string::npos) << message();
        }
    }
}

} // namespace
