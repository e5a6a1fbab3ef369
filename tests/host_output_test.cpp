/*
 * Checks the files the host device writes, and the colour widening used for pictures. Each file
 * test works in a scratch folder of its own: it calls a host function, then reads the result back
 * or lists the folder, so a leftover temporary shows up as an extra entry. Failures are judged by
 * the false return and by what is left on disk. The last test runs threads against each other for
 * one folder.
 */
#include <barrier>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "model/compose.h"
#include "host/output.h"
#include "host/output_check.h"
#include "host_fixture.h"
#include "support/png_file.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

class HostOutput : public HostDevice {
protected:
    ScratchFolder scratch{"host_output"};
    // Initialised from scratch, so it must stay declared after it.
    const fs::path& folder = scratch.path();
    // Lists the top level only, folders included, in no fixed order.
    std::vector<fs::path> filesInFolder() const
    {
        return {fs::directory_iterator(folder), fs::directory_iterator()};
    }
};

// A file that cannot be opened gives an empty vector, which the caller's size check catches. The
// stream buffer iterators keep whitespace bytes, which formatted reading would skip.
std::vector<unsigned char> readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HostWiden, FiveBitChannelsFillTheEightBitRange)
{
    // The pairs fit v * 8 + v / 4: 16 gives 128 + 4 = 132, and 31 gives 248 + 7 = 255, where a
    // plain times eight would stop at 248.
    const int cases[][2] = {{0, 0}, {1, 8}, {16, 132}, {30, 247}, {31, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(model::widen5(c[0]), c[1]) << c[0];
}

TEST_F(HostOutput, VramDumpIsBanksAToDInOrder)
{
    // A bank is written through the address it is mapped at, so the mapping comes first.
    vramSetBankA(VRAM_A_MAIN_BG);
    vramSetBankB(VRAM_B_MAIN_BG_0x06020000);
    vramSetBankD(VRAM_D_MAIN_BG_0x06060000);
    at(0x06000000)[0] = 0x0A0A;
    at(0x06020000)[1] = 0x0B0B;
    at(0x06060000)[65535] = 0x0D0D; // last halfword of D; C is never mapped
    const fs::path dump = folder / "vram.bin";
    std::string error;
    ASSERT_TRUE(host::writeVramDump(dump.c_str(), error)) << error;

    const std::vector<unsigned char> bytes = readAll(dump);
    ASSERT_EQ(bytes.size(), 4u * 131072);
    // Starts as zeros, so bank C must keep its place in the dump though it is unmapped; without it
    // D would begin at 2 * 131072.
    std::vector<unsigned char> expected(4 * 131072, 0);
    // Both bytes of each test halfword are equal, so byte order plays no part. Halfword 1 of B is
    // bytes 2 and 3, and halfword 65535 of D is bytes 131070 and 131071.
    expected[0] = expected[1] = 0x0A;
    expected[131072 + 2] = expected[131072 + 3] = 0x0B;
    expected[3 * 131072 + 131070] = expected[3 * 131072 + 131071] = 0x0D;
    EXPECT_TRUE(bytes == expected);
    EXPECT_EQ(filesInFolder().size(), 1u) << "no temporary file is left";
}

TEST_F(HostOutput, ScreenshotIsBothScreensAs8BitRgb)
{
    std::vector<uint16_t> screens(2 * model::SCREEN_PIXELS, 0);
    screens[0] = 0x001F; // upper (0, 0): red
    // The shift binds before the or: 0x7C00 | 0x0200 is blue 31 and green 16, which widen to 255
    // and 132.
    screens[model::SCREEN_PIXELS + 255] = 0x7C00 | 16 << 5; // lower (255, 0): blue + half green
    const fs::path shot = folder / "shot.png";
    std::string error;
    ASSERT_TRUE(host::writeScreenshot(shot.c_str(), screens.data(), error)) << error;

    RgbPicture picture;
    ASSERT_TRUE(readRgbPng(shot, picture, error)) << error;
    EXPECT_EQ(picture.width, 256u);
    EXPECT_EQ(picture.height, 384u);
    EXPECT_FALSE(picture.hasAlpha) << "8-bit RGB, no alpha";
    const std::vector<unsigned char>& rgb = picture.rgb;
    const auto pixel = [&](int x, int y) {
        const unsigned char* p = &rgb[3 * (y * 256 + x)];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0}));
    // The lower screen follows the upper one's 192 rows, so its row 0 is row 192 of the picture.
    EXPECT_EQ(pixel(255, 192), (std::vector<int>{0, 132, 255}));
    EXPECT_EQ(pixel(1, 0), (std::vector<int>{0, 0, 0}));
}

TEST_F(HostOutput, FailedWriteLeavesNoFile)
{
    std::vector<uint16_t> screens(2 * model::SCREEN_PIXELS, 0);
    const fs::path inMissingFolder = folder / "missing" / "shot.png";
    std::string error;
    EXPECT_FALSE(host::writeScreenshot(inMissingFolder.c_str(), screens.data(), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(host::writeVramDump(folder.c_str(), error)) << "a folder is not a file";
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(HostOutput, WritabilityIsCheckedWithoutLeavingFiles)
{
    std::string error;
    EXPECT_TRUE(host::checkWritableFile((folder / "a.bin").c_str(), error)) << error;
    EXPECT_FALSE(host::checkWritableFile((folder / "no" / "a.bin").c_str(), error));
    EXPECT_FALSE(host::checkWritableFile(folder.c_str(), error));
    // recordDir is a bare pointer, so the string needs a name that outlives its use in line.
    const std::string frames = (folder / "frames").string();
    model::CommandLine line;
    line.device.recordDir = frames.c_str();
    EXPECT_TRUE(host::checkOutputs(line, error)) << error;
    EXPECT_FALSE(fs::exists(folder / "frames")) << "the check made the --record folder";
    EXPECT_TRUE(host::createOutputs(line, error)) << error;
    EXPECT_TRUE(fs::is_directory(folder / "frames"));
    EXPECT_TRUE(fs::is_empty(folder / "frames"));
    EXPECT_EQ(filesInFolder().size(), 1u);
}

// The temporary's name has a fixed length, so a target whose name is as
// long as the file system allows can still be written and checked.
TEST_F(HostOutput, NamesAtTheFileSystemsLimitCanBeWritten)
{
    // pathconf gives -1 for no limit or an error; the assertion stops that before the cast would
    // turn it into a huge length.
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 20);
    const std::string name(static_cast<size_t>(longest), 'n');
    const fs::path target = folder / name;
    std::vector<uint16_t> screens(2 * model::SCREEN_PIXELS, 0);
    std::string error;
    // The order matters: the check must leave nothing, the dump then creates the target, and the
    // two screenshots replace it. The lambdas capture nothing, so they convert to the plain
    // function pointer.
    const struct {
        const char* what;
        bool (*write)(const char*, const uint16_t*, std::string&);
    } writes[] = {
        {"check", [](const char* p, const uint16_t*,
                     std::string& e) { return host::checkWritableFile(p, e); }},
        {"VRAM dump",
         [](const char* p, const uint16_t*, std::string& e) { return host::writeVramDump(p, e); }},
        {"screenshot", host::writeScreenshot},
        {"replacing it", host::writeScreenshot},
    };
    for (const auto& w : writes) {
        EXPECT_TRUE(w.write(target.c_str(), screens.data(), error)) << w.what << ": " << error;
        EXPECT_LE(filesInFolder().size(), 1u) << w.what << ": a temporary is left";
    }
    EXPECT_EQ(filesInFolder(), std::vector<fs::path>{target});
}

// Several runs recording into one new folder start at the same moment: the
// folder exists when all but one of them try to make it, and exactly one
// of them takes it; the others are refused with the reason, never sharing
// it (their frames would replace each other's).
TEST_F(HostOutput, RunsStartedTogetherIntoANewRecordFolderTakeItOnce)
{
    constexpr int RUNS = 12, ROUNDS = 40;
    for (int round = 0; round < ROUNDS; ++round) {
        // A new name each round, so the folder never exists when the threads start.
        const fs::path frames = folder / ("frames" + std::to_string(round));
        model::CommandLine line;
        line.device.recordDir = frames.c_str();
        std::barrier together(RUNS);
        // Sized before the threads start; each writes only its own element, so no lock is needed.
        std::vector<std::string> errors(RUNS);
        std::vector<std::thread> runs;
        for (int k = 0; k < RUNS; ++k) {
            // k is copied because the loop goes on changing it; the rest is shared by reference
            // and lives until the joins.
            runs.emplace_back([&, k] {
                together.arrive_and_wait();
                // An empty error is counted as success below, so a refusal without a reason must
                // be given a text.
                if (!host::createOutputs(line, errors[k]) && errors[k].empty())
                    errors[k] = "refused without a message";
            });
        }
        for (std::thread& run : runs)
            run.join();
        int taken = 0;
        for (const std::string& error : errors) {
            taken += error.empty();
            EXPECT_TRUE(error.empty() || error == "cannot record into " + frames.string() +
                                                      ": another run records into it")
                << "round " << round << ": " << error;
        }
        EXPECT_EQ(taken, 1) << "round " << round;
        // The winner leaves only the folder itself, with no marker file inside.
        EXPECT_TRUE(fs::is_empty(frames));
    }
}

} // namespace
