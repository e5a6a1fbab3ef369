// What the device's output files may replace, on the real program: only a
// regular file or nothing. A symbolic link is written through and stays a
// link; a link to nothing, a pipe, a folder, a file that cannot change and
// two outputs of one name are refused before the run, and a refused run
// leaves nothing behind.
#include "support/child_process.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uintmax_t VRAM_DUMP_SIZE = 4 * 131072;

class HostTargets : public ::testing::Test {
protected:
    ScratchFolder scratch{"host_targets"};
    const fs::path& folder = scratch.path();
    void SetUp() override { fs::create_directories(work()); }
    // Flags set by a test would keep the scratch folder from being removed.
    void TearDown() override
    {
        std::system(("chattr -R -ai '" + folder.string() + "' 2>/dev/null").c_str());
    }

    fs::path work() const { return folder / "work"; }
    fs::path errors() const { return folder / "errors"; }

    // Runs the program headless and unpaced in work(), its stdout to `output`.
    int run(std::vector<std::string> arguments, const fs::path& output = "/dev/null",
            std::vector<const char*> unset = {})
    {
        child_process::Launch launch;
        launch.arguments = {"--unpaced", "--frames", "2"};
        launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
        launch.errors = errors();
        launch.output = output;
        launch.folder = work();
        launch.unset = unset;
        return child_process::run(DSSPIN_PROGRAM, launch);
    }
    // The same with stdout an unnamed pipe, as in "dsspin ... | cat".
    int runIntoAPipe(const std::vector<std::string>& arguments)
    {
        std::string command = "cd '" + work().string() + "' && '" + DSSPIN_PROGRAM +
                              "' --unpaced --frames 2";
        for (const std::string& argument : arguments)
            command += " '" + argument + "'";
        command += " 2>'" + errors().string() + "' | cat >/dev/null; exit \\${PIPESTATUS[0]}";
        const int status = std::system(("bash -c \"" + command + "\"").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string message() const { return child_process::readText(errors()); }

    std::vector<std::string> namesIn(const fs::path& dir) const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

bool isPng(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    return in && std::string(signature, 8) == "\x89PNG\r\n\x1a\n";
}

// What the option wrote, judged by its size or signature.
bool holdsOutput(const std::string& option, const fs::path& path)
{
    if (option == "--save-vram")
        return fs::is_regular_file(path) && fs::file_size(path) == VRAM_DUMP_SIZE;
    return isPng(path);
}

// Each output option given a symbolic link: to a regular file it writes
// the file and the link stays; what a pipe or a folder would get is
// refused the same through a link.
TEST_F(HostTargets, SymbolicLinksAreWrittenThroughOrRefusedNeverReplaced)
{
    enum Target { REGULAR, MISSING, PIPE, FOLDER, STANDARD_OUTPUT, STDOUT_PIPE };
    const struct {
        const char* name;
        Target target;
        int status;
        const char* message;
    } cases[] = {
        {"to a regular file", REGULAR, 0, ""},
        {"to a missing file", MISSING, 2, "it is a symbolic link to a missing file"},
        {"to a pipe", PIPE, 2, "not a regular file"},
        {"to a folder", FOLDER, 2, "it is a folder"},
        // The shape of /dev/stdout, with the program's stdout in a file.
        {"to the program's stdout", STANDARD_OUTPUT, 0, ""},
        {"to the program's stdout, a pipe", STDOUT_PIPE, 2, "not a regular file"},
    };
    for (const char* option : {"--save-vram", "--screenshot"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(option) + " through a link " + c.name);
            fs::remove_all(work());
            fs::create_directories(work());
            const fs::path link = work() / "out.png", real = folder / "real";
            fs::remove_all(real);
            if (c.target == PIPE) {
                ASSERT_EQ(mkfifo(real.c_str(), 0644), 0);
            }
            if (c.target == FOLDER)
                fs::create_directory(real);
            if (c.target == REGULAR)
                std::ofstream(real) << "old contents";
            const bool toStdout = c.target == STANDARD_OUTPUT || c.target == STDOUT_PIPE;
            fs::create_symlink(toStdout ? fs::path("/proc/self/fd/1") : real, link);

            if (c.target == STDOUT_PIPE)
                EXPECT_EQ(runIntoAPipe({"--headless", option, "out.png"}), c.status) << message();
            else
                EXPECT_EQ(run({"--headless", option, "out.png"}, c.target == STANDARD_OUTPUT ? real : "/dev/null"),
                          c.status)
                    << message();
            EXPECT_NE(message().find(c.message), std::string::npos) << message();
            EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced";
            EXPECT_EQ(namesIn(work()), std::vector<std::string>{"out.png"}) << "a temporary is left";
            if (c.status == 0) {
                EXPECT_TRUE(holdsOutput(option, real)) << "the link's file holds the output";
            }
            if (c.target == MISSING) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(real))) << "created through the link";
            }
            if (c.target == PIPE) {
                EXPECT_TRUE(fs::is_fifo(real));
            }
        }
    }
}

// A recorded frame whose name is already a link to a file elsewhere.
TEST_F(HostTargets, RecordingWritesThroughALinkedFrame)
{
    const fs::path elsewhere = folder / "elsewhere.png";
    std::ofstream(elsewhere) << "old contents";
    fs::create_directory(work() / "frames");
    fs::create_symlink(elsewhere, work() / "frames" / "frame-000001.png");
    ASSERT_EQ(run({"--headless", "--record", "frames"}), 0) << message();
    EXPECT_TRUE(fs::is_symlink(work() / "frames" / "frame-000001.png"));
    EXPECT_TRUE(isPng(elsewhere));
    EXPECT_EQ(namesIn(work() / "frames"),
              (std::vector<std::string>{"frame-000001.png", "frame-000002.png"}));
}

bool chattrWorksIn(const fs::path& dir)
{
    const fs::path probe = dir / "chattr-probe";
    std::ofstream(probe) << "";
    const bool works = std::system(("chattr +i '" + probe.string() + "' 2>/dev/null").c_str()) == 0;
    std::system(("chattr -i '" + probe.string() + "' 2>/dev/null").c_str());
    fs::remove(probe);
    return works;
}

bool unnamedFilesIn(const fs::path& dir)
{
    const int probe = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0644);
    if (probe >= 0)
        close(probe);
    return probe >= 0;
}

void chattr(const char* flags, const fs::path& path)
{
    ASSERT_EQ(std::system(("chattr " + std::string(flags) + " '" + path.string() + "'").c_str()), 0)
        << flags << " " << path;
}

// Append-only folders take new names but never lose one; immutable files
// never change. The start-up check says what the write would meet, before
// the run, and leaves nothing (no probe file).
TEST_F(HostTargets, FilesThatCannotChangeAreRefusedAtTheStart)
{
    if (geteuid() != 0 || !chattrWorksIn(folder))
        GTEST_SKIP() << "chattr needs root and a file system that keeps inode flags";
    const struct {
        const char* name;
        bool existing;
        const char* targetFlags;  // chattr on the target, or none
        const char* folderFlags;  // chattr on work(), or none
        int status;
        const char* message;
    } cases[] = {
        // Where the file system has no unnamed files, the named temporary
        // could not be removed from such a folder, so the write is refused.
        {"new file, append-only folder", false, nullptr, "+a", unnamedFilesIn(folder) ? 0 : 2,
         unnamedFilesIn(folder) ? "" : "a temporary in it could not be removed"},
        {"existing file, append-only folder", true, nullptr, "+a", 2,
         "its folder is append-only, so the file in it cannot be replaced"},
        {"immutable file", true, "+i", nullptr, 2, "it is immutable"},
        {"append-only file", true, "+a", nullptr, 2, "it is append-only"},
        {"new file, immutable folder", false, nullptr, "+i", 2, "its folder is immutable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chattr("-R -ai", work());
        fs::remove_all(work());
        fs::create_directories(work());
        const fs::path target = work() / "v.bin";
        if (c.existing)
            std::ofstream(target) << "old contents";
        if (c.targetFlags)
            chattr(c.targetFlags, target);
        if (c.folderFlags)
            chattr(c.folderFlags, work());

        EXPECT_EQ(run({"--headless", "--save-vram", "v.bin"}), c.status) << message();
        EXPECT_NE(message().find(c.message), std::string::npos) << message();
        const std::vector<std::string> expected =
            c.existing || c.status == 0 ? std::vector<std::string>{"v.bin"} : std::vector<std::string>{};
        EXPECT_EQ(namesIn(work()), expected) << "something is left";
        if (c.status == 0) {
            EXPECT_TRUE(holdsOutput("--save-vram", target));
        } else if (c.existing) {
            EXPECT_EQ(child_process::readText(target), "old contents");
        }
    }

    // New frames go into an append-only folder as new files do.
    if (!unnamedFilesIn(folder))
        return;
    chattr("-R -ai", work());
    fs::create_directory(work() / "frames");
    chattr("+a", work() / "frames");
    EXPECT_EQ(run({"--headless", "--record", "frames"}), 0) << message();
    EXPECT_EQ(namesIn(work() / "frames"),
              (std::vector<std::string>{"frame-000001.png", "frame-000002.png"}));
}

// Two outputs of one name would silently lose one, and a value that looks
// like an option is a slip of the keyboard more likely than a file name.
// Each is refused with status 2, and nothing is written or created: not
// even the --record folder, nor a file named after the option.
TEST_F(HostTargets, RefusedRunsLeaveNothingBehind)
{
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--save-vram", "x.png", "--screenshot", "x.png"}, "--save-vram and --screenshot both write x.png"},
        {{"--save-vram", "x.png", "--screenshot", "./x.png"}, "both write"},
        {{"--save-vram", "new", "--record", "new"}, "--save-vram and --record both write new"},
        {{"--record", "new", "--screenshot", "new/frame-000002.png"}, "a name --record gives"},
        {{"--record", "new", "--save-vram", "--headless"}, "'--headless' looks like an option"},
        {{"--record", "new", "--scale", "0"}, "from 1 to 16"},
        {{"--record", "new", "--screenshot", "missing/s.png"}, "cannot write missing/s.png"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> options = c.options;
        options.insert(options.begin(), "--headless");
        SCOPED_TRACE(options[1] + " " + options[2] + " " + options[3] + " " + options[4]);
        EXPECT_EQ(run(options), 2) << message();
        EXPECT_NE(message().find(c.message), std::string::npos) << message();
        EXPECT_TRUE(fs::is_empty(work())) << "left: " << namesIn(work())[0];
        fs::remove_all(work());
        fs::create_directories(work());
    }

    // Without a display the run is refused once the outputs were checked.
    EXPECT_EQ(run({"--record", "new", "--save-vram", "v.bin"}, "/dev/null",
                  {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
              2)
        << message();
    EXPECT_NE(message().find("Run with --headless"), std::string::npos) << message();
    EXPECT_TRUE(fs::is_empty(work())) << "left: " << namesIn(work())[0];

    // A folder that was there before stays.
    fs::create_directory(work() / "frames");
    EXPECT_EQ(run({"--record", "frames"}, "/dev/null", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}), 2);
    EXPECT_TRUE(fs::is_directory(work() / "frames"));
}

} // namespace
