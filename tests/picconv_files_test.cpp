// The picture converter when its outputs cannot be written: a missing
// folder or a full disk ends the conversion with a message naming the file
// and the fault and a non-zero status, and leaves none of the three
// outputs (nor a temporary) in either folder; a link, a FIFO or a folder in
// an output's place is refused and left as it was.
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

class PicconvFiles : public ::testing::Test {
protected:
    ScratchFolder scratch{"picconv_files"};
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
        std::vector<unsigned char> rgb(size_t(width) * height * 3);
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
        const int status = child_process::shell(command(picture, c.dataDir, c.headerDir, errors));
        EXPECT_TRUE(status > 0 && status < 128) << c.named;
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
        {"folder", [](const fs::path& h, const fs::path&) { fs::create_directory(h); },
         "it is a folder"},
    };
    for (const auto& c : cases) {
        fs::remove_all(out);
        fs::create_directories(out);
        std::ofstream(target) << "not the converter's";
        c.make(header, target);
        const fs::file_type before = fs::symlink_status(header).type();

        EXPECT_EQ(child_process::shell(command(picture, out, out, errors)), 1) << c.name;
        const std::string message = readText(errors);
        EXPECT_NE(message.find(header.string() + ": cannot create: " + c.message),
                  std::string::npos)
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
    EXPECT_NE(message.find("cannot write: No space left on device"), std::string::npos) << message;
    EXPECT_EQ(message.find(".dsspin-"), std::string::npos) << "names the temporary: " << message;
    EXPECT_TRUE(isEmpty(copy)) << "an output or a temporary is left";
}

// Outputs that cannot all be replaced: every one is checked before any is,
// so a run refused for its header leaves the pixels and the assembler file
// of the last run as they were. Each case is a shell script run in the
// test's folder; `skip` says why it cannot be made on this machine.
TEST_F(PicconvFiles, HostileOutputsLeaveEveryOutputAsItWas)
{
    const bool root = geteuid() == 0;
    const fs::path out = folder / "out", errors = folder / "errors", victim = folder / "victim";
    const std::string converter = command(picture, out, out, errors);
    const fs::path bin = out / "screen_img_bin.bin", s = out / "screen_img_bin.s",
                   h = out / "screen_img_bin.h";
    const auto earlierRun = [&] {
        for (const fs::path& p : {bin, s, h})
            std::ofstream(p) << "old";
    };
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::string longSymbol(static_cast<size_t>(longest) - 4, 's');
    struct Case {
        const char* name;
        std::string skip;
        std::function<void()> make;
        std::string script;
        int status;
        std::string message;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"an immutable header",
         root && chattrWorksIn(folder) ? "" : "chattr needs root and inode flags",
         [&] {
             earlierRun();
             ASSERT_EQ(child_process::shell("chattr +i '" + h.string() + "'"), 0);
         },
         converter, 1, h.string() + ": cannot create: it is immutable",
         [&] { child_process::shell("chattr -i '" + h.string() + "'"); }},
        {"a header mounted over",
         child_process::mountNamespaces() ? "" : "no mount namespace here",
         [&] {
             earlierRun();
             std::ofstream(victim) << "precious";
         },
         "exec unshare -rm bash -c \"mount --bind '" + victim.string() + "' '" + h.string() +
             "' && " + converter + "\"",
         1, h.string() + ": cannot create: it is a mount point",
         [&] { EXPECT_EQ(readText(victim), "precious"); }},
        {"another user's header in a sticky folder",
         root ? "" : "needs root to run as another user",
         [&] {
             earlierRun();
             fs::permissions(out, fs::perms::all | fs::perms::sticky_bit);
             for (const fs::path& p : {bin, s})
                 ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
         },
         "exec setpriv --reuid=nobody --regid=nogroup --clear-groups " + converter, 1,
         h.string() + ": cannot create: it is another user's file in a sticky folder", [] {}},
        {"names at the file-name limit", "", [] {},
         std::string(PICCONV) + " '" + picture.string() + "' 256 192 " + longSymbol + " '" +
             out.string() + "' '" + out.string() + "' 2>'" + errors.string() + "'",
         0, "", [&] { EXPECT_TRUE(fs::exists(out / (longSymbol + ".bin"))); }},
        {"another user's files, replaced by root",
         root ? "" : "needs root to give files to another user",
         [&] {
             earlierRun();
             ASSERT_EQ(chown(h.c_str(), 65534, 65534), 0);
             fs::permissions(h, fs::perms::owner_read | fs::perms::owner_write);
         },
         converter, 0, "",
         [&] {
             struct stat info {};
             stat(h.c_str(), &info);
             EXPECT_EQ(info.st_uid, 65534u);
             EXPECT_EQ(info.st_gid, 65534u);
             EXPECT_EQ(info.st_mode & 07777, 0600u);
             EXPECT_NE(readText(h), "old");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.skip.empty()) {
            std::printf("skipped %s: %s\n", c.name, c.skip.c_str());
            continue;
        }
        fs::remove_all(out);
        fs::remove_all(victim);
        fs::create_directories(out);
        c.make();
        std::ofstream(folder / "script") << "cd '" << folder.string() << "' && " << c.script;
        const int status = child_process::shell("bash '" + (folder / "script").string() + "'");
        ASSERT_NE(status, -1) << "no end within a minute";
        EXPECT_EQ(status, c.status) << readText(errors);
        EXPECT_NE(readText(errors).find(c.message), std::string::npos) << readText(errors);
        for (const fs::path& p : {bin, s}) {
            if (c.status != 0) {
                EXPECT_EQ(fs::exists(p) ? readText(p) : "old", "old") << p << " was replaced";
            }
        }
        c.check();
        for (const auto& entry : fs::directory_iterator(out))
            EXPECT_NE(entry.path().filename().string().rfind(".dsspin-", 0), 0u)
                << "left " << entry.path();
    }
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
