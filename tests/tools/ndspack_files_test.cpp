// The packer's files on hostile ground: an output path that names something
// other than a regular file, inputs without end, and writes that fail.
#include "support/child_process.h"
#include "support/small_disk.h"
#include "tools/ndspack_run.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>

namespace {

using namespace ndspack_test;

// The largest binary the loader can copy: main RAM below its reserved top.
constexpr uintmax_t kLargestBinary = 0x023BFE00 - 0x02000000;

std::string readText(const fs::path& p)
{
    const Bytes b = readBytes(p);
    return std::string(b.begin(), b.end());
}

TEST_F(NdsPack, ReplacesAnEarlierImageAndNothingBesideIt)
{
    const fs::path arm9 = write("a9.bin", pattern(0x400, 1)),
                   arm7 = write("a7.bin", pattern(0x40, 2));
    // The earlier image is 0x10 bytes long, too short to have anything at offset 0x02C, so the
    // ARM9 size read there later can come only from a new image.
    write("out.nds", pattern(0x10, 3));
    // Mode 0600 differs from the 0640 that a new file gets under umask 027, so the check can tell
    // permissions carried over from default ones.
    fs::permissions(dir / "out.nds", fs::perms::owner_read | fs::perms::owner_write);
    // Names an earlier packer wrote its image under before renaming it:
    // files of someone else's here, to be left alone.
    write("out.nds.part", {'m', 'i', 'n', 'e'});
    // The umask belongs to the whole process and is inherited by the shell that pack() starts. It
    // is put back before the ASSERT, which may leave the test, so that a failure does not pass 027
    // on to later tests.
    const mode_t mask = umask(027);
    std::string errors;
    const int status = pack(standardArgs(arm9, arm7), &errors);
    umask(mask);
    ASSERT_EQ(status, 0) << errors;

    EXPECT_EQ(read32(readRom(), 0x02C), 0x400u) << "the image was not replaced";
    EXPECT_EQ(readText(dir / "out.nds.part"), "mine");
    EXPECT_EQ(fs::status(dir / "out.nds").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "the image's permissions are not those of the image it replaced";
    // With no earlier image there are no permissions to carry over. A file asked for with 0666
    // under umask 027 ends as 0640: read and write for the owner, read for the group.
    fs::remove(dir / "out.nds");
    umask(027);
    EXPECT_EQ(pack(standardArgs(arm9, arm7), &errors), 0) << errors;
    umask(mask);
    EXPECT_EQ(fs::status(dir / "out.nds").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "a new image's permissions are not those a new file gets under the umask";
    EXPECT_EQ(strayFiles({"a9.bin", "a7.bin", "out.nds", "out.nds.part"}),
              std::vector<std::string>{});
}

// Each input is read no further than one byte past the largest binary, so
// one without end is refused at once, in little memory (the address space
// is capped well below what a whole read would take).
TEST_F(NdsPack, RefusesAnInputTooLargeWithoutReadingItAll)
{
    const fs::path arm9 = write("a9.bin", pattern(0x400, 1)),
                   arm7 = write("a7.bin", pattern(0x40, 2));
    // Growing an empty file with resize_file gives it the wanted length with zeros for content,
    // and where the file system supports holes it takes almost no disk space. That is what makes a
    // 5 GB input practical here.
    const auto sparse = [&](const char* name, uintmax_t size) {
        const fs::path p = write(name, {});
        fs::resize_file(p, size);
        return p;
    };
    // The limit is 0x3BFE00, or 3931648 bytes, the number the messages quote. This file has
    // 3931649 and must be refused, while `largest` has exactly the limit and must pass, so the
    // pair pins the comparison to the byte.
    const fs::path justTooLarge = sparse("just_too_large.bin", kLargestBinary + 1);
    // The cast comes before the shift because 5 << 30 does not fit a 32-bit int. The size,
    // 5368709120 bytes, does not fit 32 bits either.
    const fs::path fiveGigabytes = sparse("five_gigabytes.bin", uintmax_t(5) << 30);
    const fs::path largest = sparse("largest.bin", kLargestBinary);
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer reserves terabytes of address space; it watches the
    // memory in use itself.
    const std::string limits = "ASAN_OPTIONS=\"$ASAN_OPTIONS:hard_rss_limit_mb=256\" timeout 20 ";
#else
    // ulimit -v counts in KiB, so 262144 is 256 MiB, and the limit passes on to the programs the
    // shell starts. A run that does not end within 20 seconds is stopped by timeout with status
    // 124, which matches no expected status. The trailing blank matters, as pack() puts the
    // packer's path straight after this text.
    const std::string limits = "ulimit -v 262144; exec timeout 20 ";
#endif

    const struct {
        const char* what;
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"ARM9 from /dev/zero", standardArgs("/dev/zero", arm7), 1,
         "ARM9 binary '/dev/zero' is larger than the 3931648 bytes the loader can copy"},
        {"ARM7 from /dev/zero", standardArgs(arm9, "/dev/zero"), 1,
         "ARM7 binary '/dev/zero' is larger than the 3931648 bytes"},
        {"ARM9 of 5 GB", standardArgs(fiveGigabytes, arm7), 1, "is larger than the 3931648 bytes"},
        {"ARM9 one byte too large", standardArgs(justTooLarge, arm7), 1,
         "is larger than the 3931648 bytes"},
        {"ARM9 of the largest size", standardArgs(largest, arm7), 0, ""},
    };
    for (const auto& c : cases) {
        // Each case starts without an image, so the existence check at its end speaks of this run
        // and not of an earlier one.
        fs::remove(dir / "out.nds");
        std::string errors;
        EXPECT_EQ(pack(c.args, &errors, limits), c.status) << c.what << ": " << errors;
        // The accepted case has an empty message, which find() locates at position 0, so this
        // check holds for it without a special branch.
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
        EXPECT_EQ(fs::exists(dir / "out.nds"), c.status == 0) << c.what;
    }
}

TEST_F(NdsPack, AFullDiskIsReportedWithItsReasonAndLeavesNothing)
{
    if (!small_disk::available(dir))
        GTEST_SKIP() << "no user and mount namespace here to make a small disk in";
    // An ARM9 of 0x8000 bytes is 32 KiB by itself, already twice the 16k disk, so the image cannot
    // fit.
    const fs::path arm9 = write("a9.bin", pattern(0x8000, 1)),
                   arm7 = write("a7.bin", pattern(0x40, 2));
    const fs::path disk = dir / "disk", copy = dir / "copy", errors = dir / "errors";
    // The command is put together here because small_disk::run() has to start it, not pack(). Its
    // stderr goes to a file outside the disk folder, where a full disk cannot swallow the message
    // being tested.
    const std::string command = std::string(NDSPACK) + " " +
                                standardArgs(arm9, arm7, disk / "out.nds") + " 2>" +
                                shellQuoted(errors.string());
    const int status = small_disk::run(disk, "16k", command, copy);
    // Status 99 is kept apart from the packer's own 1, so a failed mount is not mistaken for a
    // refusal.
    EXPECT_NE(status, 99) << "the small disk could not be mounted";
    EXPECT_EQ(status, 1);
    const std::string message = readText(errors);
    EXPECT_NE(message.find("cannot write '" + (disk / "out.nds").string() +
                           "': No space left on device"),
              std::string::npos)
        << message;
    // is_empty() throws when the folder does not exist, so a run that produced no copy fails the
    // test too instead of passing as empty.
    EXPECT_TRUE(fs::is_empty(copy)) << "a part of the image or its temporary is left";
}

// A name at the file-name limit is written: its temporary's name is short.
// (What an image may replace is the writer's table, support/writer_contract.h.)
TEST_F(NdsPack, ANameAtTheFileNameLimitIsWritten)
{
    const fs::path arm9 = write("a9.bin", pattern(0x400, 1)),
                   arm7 = write("a7.bin", pattern(0x40, 2));
    const std::string longName(static_cast<size_t>(pathconf(dir.c_str(), _PC_NAME_MAX)), 'n');
    std::string errors;
    EXPECT_EQ(pack(standardArgs(arm9, arm7, dir / longName), &errors), 0) << errors;
    EXPECT_GT(fs::file_size(dir / longName), 0x400u);
    EXPECT_EQ(strayFiles({"a9.bin", "a7.bin", longName}), std::vector<std::string>{});
}

// A signal that ends the packer at any moment leaves the earlier image or
// the new one, whole, and no temporary.
TEST_F(NdsPack, EndingSignalsLeaveNoTemporary)
{
    const fs::path arm9 = write("a9.bin", pattern(kLargestBinary, 1)),
                   arm7 = write("a7.bin", pattern(0x40, 2));
    const std::string command = std::string(NDSPACK) + " " + standardArgs(arm9, arm7);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (int wait = 0; wait < 12; ++wait) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " after " + std::to_string(wait) +
                         " ms");
            write("out.nds", {'o', 'l', 'd'});
            const pid_t pid = fork();
            if (pid == 0) {
                execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            usleep(1000 * wait);
            kill(pid, signal);
            const int status = child_process::ending(pid);
            ASSERT_TRUE(status == 128 + signal || status == 0) << status;
            const uintmax_t size = fs::file_size(dir / "out.nds");
            EXPECT_TRUE(size == 3 || size > kLargestBinary) << size << " bytes";
            EXPECT_EQ(strayFiles({"a9.bin", "a7.bin", "out.nds"}), std::vector<std::string>{});
        }
    }
}

} // namespace
