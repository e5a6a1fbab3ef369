// The files the device writes when a run is cut short: a signal in the
// middle of --record, or a disk that fills up. Whatever happens, the folder
// holds only whole files: every PNG decodes to the end, and a write that
// failed leaves no part of its file behind.
#include "support/child_process.h"
#include "support/png_file.h"
#include "support/scratch.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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

using child_process::finish;
using child_process::readText;

pid_t startProgram(const std::vector<std::string>& arguments, const fs::path& errors)
{
    child_process::Launch launch;
    launch.arguments = arguments;
    launch.errors = errors;
    return child_process::start(DSSPIN_PROGRAM, launch);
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

// Until `count` frames are on disk, then a little later for each `step`.
void waitForFrames(const fs::path& frames, size_t count, int step)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((!fs::exists(frames) || fileCount(frames) < count) &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(7 * step));
}

// Signals land at different moments of a frame's write; each signal that
// a terminal, a supervisor or a limit sends to end a program powers the
// device off at once: status 0, the power-off files written, and only
// whole frames in the folder.
TEST_F(HostFiles, SignalDuringRecordingLeavesOnlyWholeFrames)
{
    int run = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGXCPU, SIGUSR1}) {
        for (int wait = 0; wait < 3; ++wait, ++run) {
            SCOPED_TRACE(strsignal(signal));
            const fs::path frames = folder / ("frames" + std::to_string(run));
            const fs::path errors = folder / ("errors" + std::to_string(run));
            const fs::path vram = folder / ("vram" + std::to_string(run));
            pid_t pid = startProgram(
                {"--headless", "--unpaced", "--record", frames, "--save-vram", vram}, errors);
            waitForFrames(frames, 3, wait);
            kill(pid, signal);
            EXPECT_EQ(finish(pid), 0) << readText(errors);
            EXPECT_GE(expectOnlyWholeFrames(frames), 3);
            EXPECT_TRUE(fs::exists(vram) && fs::file_size(vram) == 4 * 131072) << "no VRAM dump";
        }
    }
}

// A signal that cannot be handled still leaves no temporary: a file has no
// name until it is whole.
TEST_F(HostFiles, KilledRecordingLeavesNoTemporary)
{
    const int probe = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0644);
    if (probe < 0)
        GTEST_SKIP() << "the file system here has no unnamed files (O_TMPFILE)";
    close(probe);
    for (int wait = 0; wait < 12; ++wait) {
        const fs::path frames = folder / ("frames" + std::to_string(wait));
        pid_t pid =
            startProgram({"--headless", "--unpaced", "--record", frames}, folder / "errors");
        waitForFrames(frames, 2, wait);
        kill(pid, SIGKILL);
        EXPECT_EQ(finish(pid), -1);
        EXPECT_GE(expectOnlyWholeFrames(frames), 2);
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
        {"record",
         {"--unpaced", "--record", (disk / "frames").string()},
         "200k",
         "cannot write " + (disk / "frames").string() +
             "/frame-000004.png: No space left on device"},
        {"save-vram",
         {"--unpaced", "--frames", "2", "--save-vram", (disk / "v.bin").string()},
         "256k",
         "cannot write " + (disk / "v.bin").string() + ": No space left on device"},
        {"screenshot",
         {"--unpaced", "--frames", "2", "--screenshot", (disk / "s.png").string()},
         "32k",
         "cannot write " + (disk / "s.png").string() + ": No space left on device"},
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

// Past the file size limit a write fails as on a full disk, with the
// reason, instead of the limit's signal ending the run in the middle of it.
TEST_F(HostFiles, FileSizeLimitFailsTheWriteNotTheRun)
{
    const fs::path vram = folder / "v.bin", errors = folder / "errors";
    const std::string command = "ulimit -f 256 && exec '" + std::string(DSSPIN_PROGRAM) +
                                "' --headless --unpaced --frames 2 --save-vram '" + vram.string() +
                                "' 2>'" + errors.string() + "'";
    EXPECT_EQ(child_process::shell(command), 1);
    EXPECT_NE(readText(errors).find("cannot write " + vram.string() + ": File too large"),
              std::string::npos)
        << readText(errors);
    EXPECT_EQ(fileCount(folder), 1u) << "only the errors; no part of the file";
}

// Files are written under a temporary name and renamed into place; over a
// pipe or a device that would put a plain file in its place, so such a
// path is refused before the run, and the pipe stays a pipe.
TEST_F(HostFiles, PipesAndDevicesAreRefusedNotReplaced)
{
    const fs::path pipe = folder / "pipe.png", errors = folder / "errors";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    for (const char* option : {"--save-vram", "--screenshot"}) {
        pid_t pid =
            startProgram({"--headless", "--unpaced", "--frames", "1", option, pipe}, errors);
        EXPECT_EQ(finish(pid), 2) << option;
        EXPECT_NE(
            readText(errors).find("cannot write " + pipe.string() + ": it is not a regular file"),
            std::string::npos)
            << readText(errors);
        EXPECT_TRUE(fs::is_fifo(pipe)) << option;
    }
    EXPECT_EQ(fileCount(folder), 2u) << "only the pipe and the errors";
}

} // namespace
