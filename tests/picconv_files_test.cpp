// The picture converter when its outputs cannot be written: a missing
// folder or a full disk ends the conversion with a message naming the file
// and the fault and a non-zero status, and leaves none of the three
// outputs (nor a temporary) in either folder; a link, a FIFO or a folder in
// an output's place is refused and left as it was.
#include "support/scratch.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PicconvFiles : public ::testing::Test {
protected:
    ScratchFolder scratch{"picconv_files"};
    const fs::path& folder = scratch.path();
    fs::path picture;
    void SetUp() override
    {
        picture = folder / "screen.png";
        writeScreenPicture(picture);
    }

    // A full-screen picture, 98304 bytes once converted.
    static void writeScreenPicture(const fs::path& path)
    {
        std::vector<unsigned char> rgb(256 * 192 * 3);
        for (size_t k = 0; k < rgb.size(); ++k)
            rgb[k] = static_cast<unsigned char>(k * 7 + k / 769);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 256;
        image.height = 192;
        image.format = PNG_FORMAT_RGB;
        ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
            << image.message;
    }
};

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        int status = std::system(command(picture, c.dataDir, c.headerDir, errors).c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0) << c.named;
        const std::string message = readText(errors);
        EXPECT_NE(message.find(c.named.string()), std::string::npos) << message;
        EXPECT_NE(message.find("cannot create: No such file or directory"), std::string::npos)
            << message;
        EXPECT_TRUE(isEmpty(headers)) << "an output or a temporary is left";
    }
}

// Only a plain file is replaced: a symbolic link (to a file or to nothing),
// a FIFO or a folder where the header would go stays what it was, and what
// a link points at is not written.
TEST_F(PicconvFiles, RefusesToReplaceWhatIsNotAPlainFile)
{
    const fs::path out = folder / "out", errors = folder / "errors";
    const fs::path target = folder / "log.txt", header = out / "screen_img_bin.h";
    const struct {
        const char* name;
        void (*make)(const fs::path& header, const fs::path& target);
        const char* message;
    } cases[] = {
        {"link", [](const fs::path& h, const fs::path& t) { fs::create_symlink(t, h); },
         "it is a symbolic link"},
        {"dangling link",
         [](const fs::path& h, const fs::path& t) { fs::create_symlink(t.string() + "-none", h); },
         "it is a symbolic link"},
        {"fifo", [](const fs::path& h, const fs::path&) { ASSERT_EQ(mkfifo(h.c_str(), 0644), 0); },
         "it is not a regular file"},
        {"folder", [](const fs::path& h, const fs::path&) { fs::create_directory(h); }, "it is a folder"},
    };
    for (const auto& c : cases) {
        fs::remove_all(out);
        fs::create_directories(out);
        std::ofstream(target) << "not the converter's";
        c.make(header, target);
        const fs::file_type before = fs::symlink_status(header).type();

        int status = std::system(command(picture, out, out, errors).c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.name;
        const std::string message = readText(errors);
        EXPECT_NE(message.find(header.string() + ": cannot create: " + c.message), std::string::npos)
            << c.name << ": " << message;
        EXPECT_EQ(fs::symlink_status(header).type(), before) << c.name;
        EXPECT_EQ(readText(target), "not the converter's") << c.name;
        for (const auto& entry : fs::directory_iterator(out))
            EXPECT_EQ(entry.path().string().find(".dsspin-"), std::string::npos)
                << c.name << ": " << entry.path();
    }
}

// 16 KiB cannot hold the 98304 bytes of pixel data.
TEST_F(PicconvFiles, FullDiskLeavesNothing)
{
    if (!small_disk::available(folder))
        GTEST_SKIP() << "no user and mount namespace here to make a small disk in";
    const fs::path disk = folder / "disk", copy = folder / "copy", errors = folder / "errors";
    int status = small_disk::run(disk, "16k", command(picture, disk, disk, errors), copy);
    EXPECT_NE(status, 99) << "the small disk could not be mounted";
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "ended by a signal";
    const std::string message = readText(errors);
    EXPECT_NE(message.find((disk / "screen_img_bin.bin").string()), std::string::npos) << message;
    EXPECT_NE(message.find("cannot write: No space left on device"), std::string::npos)
        << message;
    EXPECT_EQ(message.find(".dsspin-"), std::string::npos) << "names the temporary: " << message;
    EXPECT_TRUE(isEmpty(copy)) << "an output or a temporary is left";
}

} // namespace
