// The picture converter when its outputs cannot be written: a missing
// folder or a full disk ends the conversion with a message naming the file
// and the fault and a non-zero status, and leaves none of the three
// outputs (nor a temporary) in either folder. What else an output's place
// may hold is the writer's own table (support/writer_contract.h), which
// runs against the converter too.
#include "support/child_process.h"
#include "support/inode_flags.h"
#include "support/scratch.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives a test a scratch folder holding a valid 256 x 192 picture, so that a failing run is down
// to its outputs and not its input.
class PicconvFiles : public ::testing::Test {
protected:
    ScratchFolder scratch{"picconv_files"};
    // Initialised from `scratch`, so it has to stay declared after it: members are set up in the
    // order of their declaration.
    const fs::path& folder = scratch.path();
    fs::path picture;
    void SetUp() override
    {
        picture = folder / "screen.png";
        writePicture(picture, 256, 192);
    }

    // A picture of many colours; full-screen, 98304 bytes once converted.
    static void writePicture(const fs::path& path, unsigned width, unsigned height)
    {
        // Widening the first factor makes the whole product a size_t; 1024 x 1024 gives 3145728
        // bytes.
        std::vector<unsigned char> rgb(size_t(width) * height * 3);
        // The k / 769 term keeps the rows apart. A 256-pixel row is 768 bytes, a multiple of 256,
        // so k * 7 alone would give the same bytes in each row; with the term, k = 769 gives 5384,
        // which is 8 as a byte.
        for (size_t k = 0; k < rgb.size(); ++k)
            rgb[k] = static_cast<unsigned char>(k * 7 + k / 769);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = PNG_FORMAT_RGB;
        ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
            << image.message;
    }
};

// A file that cannot be opened reads as an empty string, so a missing output differs from "old" in
// the tests below.
std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a shell command for the fixture's picture. Paths stand in single quotes, so they may hold
// spaces but no single quote. Errors go to a file that is emptied at the start of the run, so it
// holds that run's messages alone.
std::string command(const fs::path& input, const fs::path& dataDir, const fs::path& headerDir,
                    const fs::path& errors)
{
    return std::string(PICCONV) + " '" + input.string() + "' 256 192 screen_img_bin '" +
           dataDir.string() + "' '" + headerDir.string() + "' 2>'" + errors.string() + "'";
}

bool isEmpty(const fs::path& dir) { return fs::is_empty(dir); }

TEST_F(PicconvFiles, MissingOutputFolderLeavesNothing)
{
    const fs::path headers = folder / "headers", errors = folder / "errors";
    fs::create_directories(headers);
    const struct {
        fs::path dataDir, headerDir, named;
    } cases[] = {
        {folder / "no-data", headers, folder / "no-data" / "screen_img_bin.bin"},
        {headers, folder / "no-headers", folder / "no-headers" / "screen_img_bin.h"},
    };
    for (const auto& c : cases) {
        const int status = child_process::shell(command(picture, c.dataDir, c.headerDir, errors));
        EXPECT_TRUE(status > 0 && status < 128) << c.named;
        const std::string message = readText(errors);
        EXPECT_NE(message.find(c.named.string()), std::string::npos) << message;
        EXPECT_NE(message.find("cannot create: No such file or directory"), std::string::npos)
            << message;
        EXPECT_TRUE(isEmpty(headers)) << "an output or a temporary is left";
    }
}

// 16 KiB cannot hold the 98304 bytes of pixel data.
TEST_F(PicconvFiles, FullDiskLeavesNothing)
{
    if (!small_disk::available(folder))
        GTEST_SKIP() << "no user and mount namespace here to make a small disk in";
    const fs::path disk = folder / "disk", copy = folder / "copy", errors = folder / "errors";
    // The disk is used as data and header folder alike, while the errors go to a file outside it,
    // where there is room for the message. What was left is judged from `copy`.
    int status = small_disk::run(disk, "16k", command(picture, disk, disk, errors), copy);
    // Status 99 has to be ruled out by itself: a disk that failed to mount would also pass the
    // non-zero check that follows.
    EXPECT_NE(status, 99) << "the small disk could not be mounted";
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "ended by a signal";
    const std::string message = readText(errors);
    EXPECT_NE(message.find((disk / "screen_img_bin.bin").string()), std::string::npos) << message;
    EXPECT_NE(message.find("cannot write: No space left on device"), std::string::npos) << message;
    // The message has to name the output the user asked for, even if the write that failed was to
    // a temporary.
    EXPECT_EQ(message.find(".dsspin-"), std::string::npos) << "names the temporary: " << message;
    EXPECT_TRUE(isEmpty(copy)) << "an output or a temporary is left";
}

// Names at the file-name limit are written: the temporaries beside them
// have short names of their own. (What the outputs may replace is the
// writer's table, support/writer_contract.h.)
TEST_F(PicconvFiles, NamesAtTheFileNameLimitAreWritten)
{
    const fs::path out = folder / "out", errors = folder / "errors";
    fs::create_directories(out);
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::string longSymbol(static_cast<size_t>(longest) - 4, 's');
    const std::string converter = std::string(PICCONV) + " '" + picture.string() + "' 256 192 " +
                                  longSymbol + " '" + out.string() + "' '" + out.string() +
                                  "' 2>'" + errors.string() + "'";
    EXPECT_EQ(child_process::shell(converter), 0) << readText(errors);
    for (const char* suffix : {".bin", ".s", ".h"})
        EXPECT_TRUE(fs::exists(out / (longSymbol + suffix))) << suffix;
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_NE(entry.path().filename().string().rfind(".dsspin-", 0), 0u)
            << "left " << entry.path();
}

// A signal that ends the converter at any moment leaves the outputs of the
// last run or of this one, never a mix, and no temporary.
TEST_F(PicconvFiles, EndingSignalsLeaveNoTemporary)
{
    const fs::path big = folder / "big.png", out = folder / "out";
    writePicture(big, 1024, 1024);
    fs::create_directories(out);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (int wait = 0; wait < 12; ++wait) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " after " + std::to_string(wait * 5) +
                         " ms");
            for (const char* name : {"pic.bin", "pic.s", "pic.h"})
                std::ofstream(out / name) << "old";
            const pid_t pid = fork();
            if (pid == 0) {
                execl(PICCONV, PICCONV, big.c_str(), "1024", "1024", "pic", out.c_str(),
                      out.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            usleep(5000 * wait);
            kill(pid, signal);
            const int status = child_process::ending(pid);
            ASSERT_TRUE(status == 128 + signal || status == 0) << status;
            int replaced = 0;
            for (const char* name : {"pic.bin", "pic.s", "pic.h"})
                replaced += readText(out / name) != "old";
            EXPECT_TRUE(replaced == 0 || replaced == 3) << replaced << " of 3 outputs replaced";
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(out))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names.size(), 3u) << "a temporary is left";
        }
    }
}

} // namespace
