// mkpictures writes the committed pictures, byte for byte, as every program
// of the project writes files: a write that fails says why and leaves every
// picture as it was (never a picture cut short in place). What a picture's place may hold
// is the writer's own table (support/writer_contract.h).
#include "support/child_process.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// These are also the only entries the data folder should hold, which the count at the end of the
// test relies on.
const char* const PICTURES[] = {"click1.png", "zuvak_fun.png", "splash_bounce.png", "icon.png"};

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MkpicturesFiles, FailedWritesLeaveEveryPictureAsItWas)
{
    ScratchFolder scratch{"mkpictures_files"};
    const fs::path data = scratch.path() / "data", errors = scratch.path() / "errors";
    const struct {
        const char* what;
        const char* limit; // shell commands run first
        int status;
        const char* message;
    } cases[] = {
        {"under a file size limit", "ulimit -f 10; ", 1, ": File too large"},
        {"an earlier run's pictures", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data);
        fs::create_directories(data);
        for (const char* name : PICTURES)
            std::ofstream(data / name) << "old";
        const std::string command = std::string(c.limit) + "exec '" + MKPICTURES + "' '" +
                                    data.string() + "' >/dev/null 2>'" + errors.string() + "'";
        EXPECT_EQ(child_process::shell(command), c.status) << readText(errors);
        EXPECT_NE(readText(errors).find(c.message), std::string::npos) << readText(errors);
        for (const char* name : PICTURES) {
            const std::string contents = readText(data / name);
            if (c.status == 0)
                EXPECT_TRUE(contents == readText(fs::path(DSSPIN_DATA_DIR) / name))
                    << name << " is not the committed picture";
            else
                EXPECT_EQ(contents, "old") << name << " was replaced";
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 4)
            << "a temporary is left";
    }
}

// The folder is its one argument: without it, or with another beside it,
// it writes nothing and says how it is run.
TEST(MkpicturesFiles, TakesOneFolderAndNothingElse)
{
    ScratchFolder scratch{"mkpictures_usage"};
    const fs::path errors = scratch.path() / "errors";
    fs::create_directories(scratch.path() / "data");
    for (const std::string arguments : {"", " data more", " data data"}) {
        SCOPED_TRACE("arguments:" + arguments);
        const std::string command = "cd '" + scratch.path().string() + "' && exec '" + MKPICTURES +
                                    "'" + arguments + " 2>'" + errors.string() + "'";
        EXPECT_EQ(child_process::shell(command), 2);
        EXPECT_EQ(readText(errors), "mkpictures: usage: mkpictures DIR\n");
        EXPECT_TRUE(fs::is_empty(scratch.path() / "data"));
    }
}

} // namespace
