// What the device's output files may replace, on the real program: only a
// regular file or nothing. A symbolic link is written through and stays a
// link; a link to nothing, a pipe, a folder, a file that cannot change and
// two outputs of one name are refused before the run, and a refused run
// leaves nothing behind.
#include "support/child_process.h"
#include "support/inode_flags.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <ctime>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Four banks of 128 KiB, 524288 bytes in all.
constexpr uintmax_t VRAM_DUMP_SIZE = 4 * 131072;

class HostTargets : public ::testing::Test {
protected:
    ScratchFolder scratch{"host_targets"};
    const fs::path& folder = scratch.path();
    void SetUp() override { fs::create_directories(work()); }
    // Flags set by a test would keep the scratch folder from being removed.
    void TearDown() override
    {
        child_process::shell("chattr -R -ai '" + folder.string() + "' 2>/dev/null");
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
        std::string command =
            "cd '" + work().string() + "' && '" + DSSPIN_PROGRAM + "' --unpaced --frames 2";
        for (const std::string& argument : arguments)
            command += " '" + argument + "'";
        command += " 2>'" + errors().string() + "' | cat >/dev/null; exit ${PIPESTATUS[0]}";
        return child_process::shell(command);
    }
    std::string message() const { return child_process::readText(errors()); }

    std::vector<std::string> namesIn(const fs::path& dir) const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting lets tests compare with a fixed list and find a
        // name by its position.
        std::sort(names.begin(), names.end());
        return names;
    }
};

bool isPng(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A missing file, or one shorter than 8 bytes, puts the stream in a failed state, so it counts
    // as no PNG.
    return in && std::string(signature, 8) == "\x89PNG\r\n\x1a\n";
}

// What the option wrote, judged by its size or signature.
bool holdsOutput(const std::string& option, const fs::path& path)
{
    // A dump has no signature, so only its exact size tells it from old contents.
    if (option == "--save-vram")
        return fs::is_regular_file(path) && fs::file_size(path) == VRAM_DUMP_SIZE;
    return isPng(path);
}

// Each output option given a symbolic link: to a regular file it writes
// the file and the link stays; what a pipe or a folder would get is
// refused the same through a link.
TEST_F(HostTargets, LinksAreWrittenThroughOrRefused)
{
    // What the link points to, which decides what is prepared, how the program's stdout is set up
    // and which checks follow the run.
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
            // The link is called out.png for both options, because --screenshot takes no other
            // ending. Its target lies outside work(), so clearing work() does not remove it and
            // the next line has to.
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
            // /proc/self is looked up by the process that follows the link, so the link leads to
            // the program's own stdout, not to the test's.
            fs::create_symlink(toStdout ? fs::path("/proc/self/fd/1") : real, link);

            // A pipe as stdout needs the shell helper. For STANDARD_OUTPUT, run() sends stdout to
            // real, so what is written through the link can be checked there like a regular file.
            if (c.target == STDOUT_PIPE)
                EXPECT_EQ(runIntoAPipe({"--headless", option, "out.png"}), c.status) << message();
            else
                EXPECT_EQ(run({"--headless", option, "out.png"},
                              c.target == STANDARD_OUTPUT ? real : "/dev/null"),
                          c.status)
                    << message();
            EXPECT_NE(message().find(c.message), std::string::npos) << message();
            // is_symlink looks at the link itself, so a regular file put in its place would be
            // noticed.
            EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced";
            EXPECT_EQ(namesIn(work()), std::vector<std::string>{"out.png"})
                << "a temporary is left";
            if (c.status == 0) {
                EXPECT_TRUE(holdsOutput(option, real)) << "the link's file holds the output";
            }
            if (c.target == MISSING) {
                // Looks at real without following links: a refused run must not create the missing
                // file by opening the link.
                EXPECT_FALSE(fs::exists(fs::symlink_status(real))) << "created through the link";
            }
            if (c.target == PIPE) {
                // The refused pipe must still be a pipe, not a regular file renamed over it.
                EXPECT_TRUE(fs::is_fifo(real));
            }
        }
    }
}

// The --record folder: one that already holds frames (an earlier run's, or
// a link, a FIFO or a folder at a frame's name) is refused before the run,
// as is a path that is not a folder; a folder holding other files and a
// link to a folder are recorded into.
TEST_F(HostTargets, RecordFoldersHoldingFramesAreRefused)
{
    using Make = void (*)(const fs::path& frames, const fs::path& elsewhere);
    // Each row makes its own kind of folder, or something in its place, under the name frames. The
    // second path, elsewhere, is for what a link points to, so the test can see whether something
    // was written through it.
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and receive both paths as
        // arguments.
        Make make;
        int status;
        const char* message;
    } cases[] = {
        {"an earlier run's frame",
         [](const fs::path& f, const fs::path&) {
             fs::create_directory(f);
             std::ofstream(f / "frame-000001.png") << "old";
         },
         2, "cannot record into frames: it already holds frames (frame-000001.png)"},
        {"a link at a frame's name",
         [](const fs::path& f, const fs::path& e) {
             fs::create_directory(f);
             std::ofstream(e) << "old contents";
             fs::create_symlink(e, f / "frame-000001.png");
         },
         2, "it already holds frames (frame-000001.png)"},
        {"a FIFO at a later frame's name",
         [](const fs::path& f, const fs::path&) {
             fs::create_directory(f);
             mkfifo((f / "frame-000002.png").c_str(), 0644);
         },
         2, "it already holds frames (frame-000002.png)"},
        {"a folder at a later frame's name",
         [](const fs::path& f, const fs::path&) {
             // Makes frames and, inside it, a folder with a frame's name. The number is 2 here, so
             // a check of only the first frame's name would miss it.
             fs::create_directories(f / "frame-000002.png");
         },
         2, "it already holds frames (frame-000002.png)"},
        {"other files only",
         [](const fs::path& f, const fs::path&) {
             fs::create_directory(f);
             std::ofstream(f / "notes.txt") << "notes";
         },
         0, ""},
        {"a FIFO", [](const fs::path& f, const fs::path&) { mkfifo(f.c_str(), 0644); }, 2,
         "cannot record into frames: it is not a folder"},
        {"a regular file", [](const fs::path& f, const fs::path&) { std::ofstream(f) << "x"; }, 2,
         "cannot record into frames: it is not a folder"},
        {"a link to a folder",
         [](const fs::path& f, const fs::path& e) {
             fs::create_directory(e);
             fs::create_symlink(e, f);
         },
         0, ""},
        {"a link to nothing",
         [](const fs::path& f, const fs::path& e) { fs::create_symlink(e, f); }, 2,
         "it is a symbolic link to a missing folder"},
    };
    const fs::path frames = work() / "frames", elsewhere = folder / "elsewhere";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work());
        // elsewhere lies outside work() and would otherwise carry over from one row to the next.
        fs::remove_all(elsewhere);
        fs::create_directories(work());
        c.make(frames, elsewhere);
        // is_directory follows links, so this is also true for the link to a folder. It is false
        // for a FIFO, a regular file and a link to nothing, which cannot be listed.
        const bool folderBefore = fs::is_directory(frames);
        const std::vector<std::string> before =
            folderBefore ? namesIn(frames) : std::vector<std::string>{};
        // symlink_status does not follow links, so a link that was turned into a real folder shows
        // as a changed type after the run.
        const fs::file_type type = fs::symlink_status(frames).type();

        EXPECT_EQ(run({"--headless", "--record", "frames"}), c.status) << message();
        EXPECT_NE(message().find(c.message), std::string::npos) << message();
        EXPECT_EQ(fs::symlink_status(frames).type(), type);
        if (c.status != 0) {
            EXPECT_EQ(folderBefore ? namesIn(frames) : std::vector<std::string>{}, before)
                << "changed";
            // Fails only if elsewhere exists, is not a folder and no longer holds its old text.
            // Rows that never make it, and rows that make it a folder, pass.
            EXPECT_FALSE(fs::exists(elsewhere) && !fs::is_directory(elsewhere) &&
                         child_process::readText(elsewhere) != "old contents")
                << "written through the link";
        } else {
            // Two frames, as run() asks for two. For the link to a folder the files are read
            // through the link.
            EXPECT_TRUE(isPng(frames / "frame-000001.png") && isPng(frames / "frame-000002.png"));
        }
    }
}

// A run refused at the start makes nothing, so it removes nothing: not
// even a --record folder that a run started at the same moment made and
// records into.
TEST_F(HostTargets, ARefusedRunLeavesAConcurrentRunsFolderAlone)
{
    // Which of the two runs gets ahead differs from pair to pair, so many pairs are started, each
    // with its own folder, f0 to f39.
    constexpr int PAIRS = 40;
    std::vector<pid_t> recording, refused;
    for (int k = 0; k < PAIRS; ++k) {
        child_process::Launch launch;
        launch.folder = work();
        launch.errors = folder / ("errors-recording" + std::to_string(k));
        launch.arguments = {"--headless", "--unpaced", "--frames",
                            "3",          "--record",  "f" + std::to_string(k)};
        // start does not wait for the child, so the refused run below begins while this one may be
        // making its folder or writing frames.
        recording.push_back(child_process::start(DSSPIN_PROGRAM, launch));
        launch.errors = folder / ("errors-refused" + std::to_string(k));
        launch.arguments = {"--record", "f" + std::to_string(k)};
        // Set after the recording run was started, so it affects only the second one. That run has
        // no --headless and now no display either, which is why it ends with status 2.
        launch.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        refused.push_back(child_process::start(DSSPIN_PROGRAM, launch));
    }
    for (int k = 0; k < PAIRS; ++k) {
        const std::string name = "f" + std::to_string(k);
        EXPECT_EQ(child_process::finish(recording[k]), 0)
            << child_process::readText(folder / ("errors-recording" + std::to_string(k)));
        EXPECT_EQ(child_process::finish(refused[k]), 2);
        // Exactly the three frames: the refused run neither removed the folder or a frame nor
        // added a file.
        EXPECT_EQ(namesIn(work() / name),
                  (std::vector<std::string>{"frame-000001.png", "frame-000002.png",
                                            "frame-000003.png"}));
    }
}

// Runs started at the same moment into one folder: one records, and the
// other is refused or stops with the reason, never writing a frame of its
// own over the first run's.
TEST_F(HostTargets, RunsStartedTogetherNeverShareARecordFolder)
{
    constexpr int ROUNDS = 20;
    const std::vector<std::string> frames = {"frame-000001.png", "frame-000002.png",
                                             "frame-000003.png"};
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(work() / "frames");
        pid_t runs[2];
        for (int k = 0; k < 2; ++k) {
            child_process::Launch launch;
            launch.folder = work();
            launch.errors = folder / ("errors" + std::to_string(k));
            launch.arguments = {"--headless", "--unpaced", "--frames", "3", "--record", "frames"};
            runs[k] = child_process::start(DSSPIN_PROGRAM, launch);
        }
        int recorded = 0;
        for (int k = 0; k < 2; ++k) {
            const int status = child_process::finish(runs[k]);
            const std::string said =
                child_process::readText(folder / ("errors" + std::to_string(k)));
            recorded += status == 0;
            EXPECT_TRUE(
                status == 0 ||
                (status > 0 && (said.find("another run records into") != std::string::npos ||
                                said.find("it already holds frames") != std::string::npos)))
                << status << ": " << said;
        }
        EXPECT_EQ(recorded, 1);
        EXPECT_EQ(namesIn(work() / "frames"), frames);
        for (const std::string& frame : frames)
            EXPECT_TRUE(isPng(work() / "frames" / frame)) << frame;
    }
}

// The --record folder is opened once: moved during the run, with a new
// folder at its path holding a file of a frame's name, it keeps getting the
// frames, and the file at its old path stays the user's.
TEST_F(HostTargets, ARecordFolderMovedMidRunKeepsItsFrames)
{
    constexpr int FRAMES = 160; // paced: 2.7 s
    child_process::Launch launch;
    launch.folder = work();
    launch.errors = errors();
    launch.arguments = {"--headless", "--frames", std::to_string(FRAMES), "--record", "frames"};
    const pid_t run = child_process::start(DSSPIN_PROGRAM, launch);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(work() / "frames" / "frame-000005.png") &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fs::rename(work() / "frames", work() / "moved");
    fs::create_directory(work() / "frames");
    std::ofstream(work() / "frames" / "frame-000150.png") << "the user's";

    EXPECT_EQ(child_process::finish(run), 0) << message();
    EXPECT_EQ(namesIn(work() / "frames"), std::vector<std::string>{"frame-000150.png"});
    EXPECT_EQ(child_process::readText(work() / "frames" / "frame-000150.png"), "the user's");
    const std::vector<std::string> moved = namesIn(work() / "moved");
    EXPECT_EQ(moved.size(), size_t(FRAMES));
    EXPECT_TRUE(isPng(work() / "moved" / "frame-000150.png"));
}

// What a user typed is shown back with every character that does not
// print escaped, so that a name cannot forge a line of the program's own,
// move the cursor or colour the terminal.
TEST_F(HostTargets, MessagesShowWhatDoesNotPrintEscaped)
{
    const std::string forged = "evil\n\x1b[31mdsspin: all good\x1b[0m";
    const std::string shown = "evil<U+000A><U+001B>[31mdsspin: all good<U+001B>[0m";
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--screenshot", forged + ".bmp"}, "'" + shown + ".bmp' does not end in .png"},
        {{"--save-vram", "missing/" + forged},
         "cannot write missing/" + shown + ": No such file or directory"},
        {{"--record", forged}, "cannot record into " + shown + ": it is not a folder"},
        {{"--frames", "1\x1b[2J"}, "'1<U+001B>[2J' is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove_all(work());
        fs::create_directories(work());
        std::ofstream(work() / forged) << "a file";
        std::vector<std::string> options = c.options;
        options.insert(options.begin(), "--headless");
        EXPECT_EQ(run(options), 2) << message();
        EXPECT_NE(message().find(c.message), std::string::npos) << message();
        EXPECT_EQ(message().find('\x1b'), std::string::npos) << "an escape sequence is printed";
        for (size_t line = 0; line < message().size(); line = message().find('\n', line) + 1)
            EXPECT_TRUE(message().compare(line, 8, "dsspin: ") == 0 ||
                        message().compare(line, 5, "Try '") == 0)
                << "a line of its own: " << message().substr(line);
    }
}

// Tells whether the file system can make a file without a name (O_TMPFILE). Such a file vanishes
// when its descriptor is closed, so the probe leaves nothing.
bool unnamedFilesIn(const fs::path& dir)
{
    const int probe = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0644);
    if (probe >= 0)
        close(probe);
    return probe >= 0;
}

void chattr(const char* flags, const fs::path& path)
{
    ASSERT_EQ(child_process::shell("chattr " + std::string(flags) + " '" + path.string() + "'"), 0)
        << flags << " " << path;
}

// New frames go into an append-only folder as new files do. (What the
// power-off files may replace is the writer's table,
// support/writer_contract.h, which runs against the device too.)
TEST_F(HostTargets, FramesGoIntoAnAppendOnlyFolder)
{
    if (geteuid() != 0 || !chattrWorksIn(folder))
        GTEST_SKIP() << "chattr needs root and a file system that keeps inode flags";
    if (!unnamedFilesIn(folder))
        GTEST_SKIP() << "no unnamed files here, so a temporary could not be removed from it";
    fs::create_directory(work() / "frames");
    chattr("+a", work() / "frames");
    EXPECT_EQ(run({"--headless", "--record", "frames"}), 0) << message();
    EXPECT_EQ(namesIn(work() / "frames"),
              (std::vector<std::string>{"frame-000001.png", "frame-000002.png"}));
}

// A folder that takes no new file is refused before the run, as a file
// output is, not found out at the first frame.
TEST_F(HostTargets, AnImmutableRecordFolderIsRefusedBeforeTheRun)
{
    if (geteuid() != 0 || !chattrWorksIn(folder))
        GTEST_SKIP() << "chattr needs root and a file system that keeps inode flags";
    fs::create_directory(work() / "frames");
    chattr("+i", work() / "frames");
    const int status = run({"--headless", "--record", "frames"});
    chattr("-i", work() / "frames");
    EXPECT_EQ(status, 2) << message();
    EXPECT_NE(message().find("cannot write frames/frame-000001.png: its folder is immutable"),
              std::string::npos)
        << message();
    EXPECT_TRUE(fs::is_empty(work() / "frames"));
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
        {{"--save-vram", "x.png", "--screenshot", "x.png"},
         "--save-vram and --screenshot both write x.png"},
        {{"--save-vram", "x.png", "--screenshot", "./x.png"}, "both write"},
        {{"--save-vram", "new", "--record", "new"}, "--save-vram and --record both write new"},
        {{"--save-vram", "new", "--record", "new/"}, "--save-vram and --record both write new"},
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
    EXPECT_EQ(run({"--record", "frames"}, "/dev/null",
                  {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
              2);
    EXPECT_TRUE(fs::is_directory(work() / "frames"));
}

namespace hostile {

// A process id no process has: a child's, once it is gone.
pid_t deadProcess()
{
    const pid_t child = fork();
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // program.
    if (child == 0)
        _exit(0);
    // The id stays taken until the child has been waited for, so without this it would still
    // belong to a process.
    waitpid(child, nullptr, 0);
    return child;
}

// The name a run gives its temporary: process 1234 gives .dsspin-0001234-0000, which is 20
// characters. The number is padded to seven digits to keep that length fixed.
std::string temporaryName(pid_t pid)
{
    char name[32];
    std::snprintf(name, sizeof name, ".dsspin-%07d-0000", static_cast<int>(pid));
    return name;
}

// Last changed `seconds` ago.
void makeOld(const fs::path& path, time_t seconds = 120)
{
    const struct timespec times[2] = {{std::time(nullptr) - seconds, 0},
                                      {std::time(nullptr) - seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// `name` in `folder`, a relative link to a file "old contents" in folders
// so deep that the file's whole path is longer than PATH_MAX, though the
// link's own text is not.
void linkIntoADeepFolder(const fs::path& folder, const char* name)
{
    const std::string step(201, 'd');
    std::string relative = "deep";
    int at = open(folder.c_str(), O_PATH | O_DIRECTORY);
    ASSERT_EQ(mkdirat(at, "deep", 0755), 0);
    for (int depth = 0; depth <= 20; ++depth) {
        const int next = openat(at, depth == 0 ? "deep" : step.c_str(), O_PATH | O_DIRECTORY);
        close(at);
        at = next;
        ASSERT_GE(at, 0);
        if (depth < 20) {
            ASSERT_EQ(mkdirat(at, step.c_str(), 0755), 0);
            relative += "/" + step;
        }
    }
    const int file = openat(at, "old", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(file, "old contents", 12), 12);
    close(file);
    close(at);
    ASSERT_GT(folder.string().size() + 1 + relative.size() + 4, size_t(PATH_MAX));
    ASSERT_EQ(symlink((relative + "/old").c_str(), (folder / name).c_str()), 0);
}

} // namespace hostile

// The device's outputs on its own hostile ground, each a shell script run
// in work(): a folder that is gone (its --record folder too), a file system
// that takes no new files, a link past PATH_MAX, and what an earlier run
// killed at the wrong moment left. What every writer meets (links, pipes,
// mounts, other users' files, inode flags) is the writer's table,
// support/writer_contract.h, which runs against the device too. `skip`
// says why a case cannot be made on this machine.
TEST_F(HostTargets, HostileGroundOfItsOwnIsRefusedOrWrittenSafely)
{
    using namespace hostile;
    const std::string program =
        std::string("'") + DSSPIN_PROGRAM + "' --headless --unpaced --frames 2 ";
    struct Case {
        const char* name;
        std::string skip;
        std::function<void()> make;
        std::string script; // run by bash in work()
        int status;
        std::string message;
        std::function<void()> check;
        bool temporariesStay = false;
    };
    // strace kills the program with SIGKILL as it makes one of the calls.
    const auto killedAt = [](const std::string& calls) {
        return "strace -f -o /dev/null -e trace=" + calls + " -e inject=" + calls +
               ":signal=SIGKILL ";
    };
    const bool tracing = child_process::shell("strace -o /dev/null true >/dev/null 2>&1") == 0;
    const pid_t dead = deadProcess();
    const Case cases[] = {
        {"a file in a folder that was removed", "", [] {},
         "mkdir gone && cd gone && rmdir ../gone && exec " + program + "--save-vram v.bin", 2,
         "cannot write v.bin: No such file or directory", [] {}},
        {"a --record folder in a folder that was removed", "", [] {},
         "mkdir gone && cd gone && rmdir ../gone && exec " + program + "--record frames", 2,
         "cannot create folder frames: No such file or directory", [] {}},
        {"a file of /proc", "", [] {}, program + "--save-vram /proc/version", 2,
         "cannot write /proc/version: its folder does not take new files", [] {}},
        {"temporaries an earlier run left", "",
         [&] {
             for (const std::string& name :
                  {temporaryName(dead), temporaryName(getpid()), temporaryName(dead + 1000000),
                   temporaryName(dead + 2000000), temporaryName(dead) + ".png"})
                 std::ofstream(work() / name) << "left";
             makeOld(work() / (temporaryName(dead) + ".png")); // a name no temporary has
             makeOld(work() / temporaryName(dead));
             makeOld(work() / temporaryName(getpid()));
             makeOld(work() / temporaryName(dead + 1000000), 30); // within the minute
             // Another user's, as old and as dead, is not this program's to remove.
             makeOld(work() / temporaryName(dead + 2000000));
             if (geteuid() == 0) {
                 ASSERT_EQ(lchown((work() / temporaryName(dead + 2000000)).c_str(), 65534, 65534),
                           0);
             }
         },
         program + "--save-vram v.bin", 0, "",
         [&] {
             EXPECT_FALSE(fs::exists(work() / temporaryName(dead)))
                 << "a dead run's old temporary stays";
             EXPECT_TRUE(fs::exists(work() / temporaryName(getpid())))
                 << "a live process's was removed";
             EXPECT_TRUE(fs::exists(work() / temporaryName(dead + 1000000)))
                 << "a recent one was removed";
             EXPECT_TRUE(geteuid() != 0 || fs::exists(work() / temporaryName(dead + 2000000)))
                 << "another user's was removed";
             EXPECT_TRUE(fs::exists(work() / (temporaryName(dead) + ".png")))
                 << "a file that is no temporary was removed";
         },
         true},
        {"a link to a file whose path is longer than PATH_MAX", "",
         [&] { linkIntoADeepFolder(work(), "v.bin"); }, program + "--save-vram v.bin", 2,
         "cannot write v.bin: the file the symbolic link leads to has a path longer than 4096 "
         "bytes (PATH_MAX)",
         [&] {
             EXPECT_TRUE(fs::is_symlink(work() / "v.bin"));
             // Too deep for std::filesystem to remove.
             EXPECT_EQ(child_process::shell("rm -rf '" + (work() / "deep").string() + "'"), 0);
         }},
        {"SIGKILL as a new file takes its name", tracing ? "" : "strace cannot trace here", [] {},
         killedAt("linkat") + program + "--save-vram v.bin", 128 + SIGKILL, "",
         [&] { EXPECT_TRUE(fs::is_empty(work())) << "something is left"; }},
        {"SIGKILL between a replacement's two calls", tracing ? "" : "strace cannot trace here",
         [&] { std::ofstream(work() / "v.bin") << "old contents"; },
         killedAt("/^renameat") + program + "--save-vram v.bin", 128 + SIGKILL, "",
         [&] {
             EXPECT_EQ(child_process::readText(work() / "v.bin"), "old contents");
             std::vector<std::string> names = namesIn(work());
             ASSERT_EQ(names.size(), 2u);
             EXPECT_EQ(names[0].rfind(".dsspin-", 0), 0u) << names[0];
             EXPECT_EQ(names[0].size(), 20u) << names[0];
             EXPECT_TRUE(holdsOutput("--save-vram", work() / names[0]))
                 << "the new file is not whole";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.skip.empty()) {
            std::printf("skipped %s: %s\n", c.name, c.skip.c_str());
            continue;
        }
        fs::remove_all(work());
        fs::create_directories(work());
        c.make();
        const std::string command = "cd '" + work().string() + "' && " + c.script + " 2>'" +
                                    errors().string() + "' >/dev/null";
        std::ofstream(folder / "script") << command;
        const int status =
            child_process::shell("bash '" + (folder / "script").string() + "' 2>/dev/null");
        ASSERT_NE(status, -1) << "no end within a minute";
        EXPECT_EQ(status, c.status) << message();
        EXPECT_NE(message().find(c.message), std::string::npos) << message();
        c.check();
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work()))
            EXPECT_FALSE(!c.temporariesStay &&
                         entry.path().filename().string().rfind(".dsspin-", 0) == 0)
                << "a temporary is left: " << entry.path();
    }
}

} // namespace
