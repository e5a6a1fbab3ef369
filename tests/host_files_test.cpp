// The files the device writes when a run is cut short: a signal in the
// middle of --record, or a disk that fills up. Whatever happens, the folder
// holds only whole files: every PNG decodes to the end, and a write that
// failed leaves no part of its file behind.
#include "support/png_file.h"
#include "support/scratch.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HostFiles : public ::testing::Test {
protected:
    ScratchFolder scratch{"host_files"};
    const fs::path& folder = scratch.path();
};

// Starts the program with `arguments`, its stderr into `errors`.
pid_t startProgram(const std::vector<std::string>& arguments, const fs::path& errors)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(DSSPIN_PROGRAM));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!freopen(errors.c_str(), "w", stderr))
            _exit(127);
        execv(DSSPIN_PROGRAM, argv.data());
        _exit(127);
    }
    return pid;
}

// The exit status, or -1 for a death by signal or no end within a minute.
int finish(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes the whole file, as a viewer would.
bool decodesFully(const fs::path& path, std::string& why)
{
    RgbPicture picture;
    if (!readRgbPng(path, picture, why))
        return false;
    if (picture.width != 256 || picture.height != 384) {
        why = "not 256 x 384";
        return false;
    }
    return true;
}

// Every file is frame-NNNNNN.png, numbered 1 to N without a gap, and whole.
// Returns N.
int expectOnlyWholeFrames(const fs::path& folder)
{
    const std::regex frameName("frame-([0-9]{6})\\.png");
    std::vector<int> numbers;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        EXPECT_TRUE(std::regex_match(name, match, frameName)) << "stray file " << name;
        if (match.empty())
            continue;
        numbers.push_back(std::stoi(match[1]));
        std::string why;
        EXPECT_TRUE(decodesFully(entry.path(), why)) << name << ": " << why;
    }
    std::sort(numbers.begin(), numbers.end());
    for (size_t k = 0; k < numbers.size(); ++k)
        EXPECT_EQ(numbers[k], int(k + 1)) << "frames are numbered without a gap";
    return int(numbers.size());
}

size_t fileCount(const fs::path& folder)
{
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// Signals land at different moments of a frame's write; each run must end
// at once with status 0 and leave only whole frames.
TEST_F(HostFiles, SignalDuringRecordingLeavesOnlyWholeFrames)
{
    int run = 0;
    for (int signal : {SIGINT, SIGTERM}) {
        for (int wait = 0; wait < 3; ++wait, ++run) {
            const fs::path frames = folder / ("frames" + std::to_string(run));
            const fs::path errors = folder / ("errors" + std::to_string(run));
            pid_t pid = startProgram({"--headless", "--unpaced", "--record", frames}, errors);
            // Until a few frames are on disk, then a little later each time.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while ((!fs::exists(frames) || fileCount(frames) < 3) &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(7 * wait));
            kill(pid, signal);
            EXPECT_EQ(finish(pid), 0) << strsignal(signal) << ": " << readText(errors);
            EXPECT_GE(expectOnlyWholeFrames(frames), 3) << strsignal(signal);
        }
    }
}

std::string quoted(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += " '" + word + "'";
    return text;
}

// About three frames fit on the disk: the fourth write fails, the run
// stops with a message and a non-zero status, and the frames before it
// stay whole; no part of the failed one is left.
TEST_F(HostFiles, FullDiskStopsTheRunAndLeavesNoPartialFile)
{
    const fs::path disk = folder / "disk", copy = folder / "copy", errors = folder / "errors";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* size;
        std::string message;
    };
    const Case cases[] = {
        {"record", {"--unpaced", "--record", (disk / "frames").string()}, "200k",
         "cannot write " + (disk / "frames").string() + "/frame-0000"},
        {"save-vram", {"--unpaced", "--frames", "2", "--save-vram", (disk / "v.bin").string()},
         "256k", "cannot write " + (disk / "v.bin").string() + ": No space left on device"},
        {"screenshot", {"--unpaced", "--frames", "2", "--screenshot", (disk / "s.png").string()},
         "32k", "cannot write " + (disk / "s.png").string() + ": "},
    };
    if (!small_disk::available(folder))
        GTEST_SKIP() << "no user and mount namespace here to make a small disk in";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(copy);
        const std::string command = std::string(DSSPIN_PROGRAM) + " --headless" +
                                    quoted(c.options) + " 2>'" + errors.string() + "'";
        int status = small_disk::run(disk, c.size, command, copy);
        EXPECT_NE(status, 99) << "the small disk could not be mounted";
        EXPECT_NE(status, 0);
        EXPECT_NE(status, -1) << "ended by a signal";
        const std::string message = readText(errors);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        if (fs::exists(copy / "frames")) {
            EXPECT_EQ(expectOnlyWholeFrames(copy / "frames"), 3);
            EXPECT_EQ(fileCount(copy), 1u);
        } else {
            EXPECT_EQ(fileCount(copy), 0u) << "the failed file or its temporary is left";
        }
    }
}

// Files are written under a temporary name and renamed into place; over a
// pipe or a device that would put a plain file in its place, so such a
// path is refused before the run, and the pipe stays a pipe.
TEST_F(HostFiles, PipesAndDevicesAreRefusedNotReplaced)
{
    const fs::path pipe = folder / "pipe", errors = folder / "errors";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    for (const char* option : {"--save-vram", "--screenshot"}) {
        pid_t pid = startProgram({"--headless", "--unpaced", "--frames", "1", option, pipe}, errors);
        EXPECT_EQ(finish(pid), 2) << option;
        EXPECT_NE(readText(errors).find("cannot write " + pipe.string() + ": not a regular file"),
                  std::string::npos)
            << readText(errors);
        EXPECT_TRUE(fs::is_fifo(pipe)) << option;
    }
    EXPECT_EQ(fileCount(folder), 2u) << "only the pipe and the errors";
}

} // namespace
