// --record's frames go through encoder threads and a writer: each frame
// must reach its own file whole, with its own pixels, none lost or
// mixed up with a later one, also when frames come faster than they are
// encoded.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/recorder.h"
#include "model/compose.h"
#include "support/png_file.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t PIXELS = 2 * model::SCREEN_PIXELS;

// Frame k differs from every other frame at every pixel.
std::vector<uint16_t> frameContents(uint64_t k)
{
    std::vector<uint16_t> screens(PIXELS);
    for (size_t i = 0; i < PIXELS; ++i)
        screens[i] = static_cast<uint16_t>((i * 7 + k * 131) & 0x7FFF);
    return screens;
}

TEST(HostRecording, EveryFrameReachesItsOwnFileWhole)
{
    ScratchFolder scratch{"host_record"};
    const fs::path& folder = scratch.path();
    constexpr uint64_t FIRST = 1, LAST = 150;
    host::startRecording(folder.c_str());
    for (uint64_t k = FIRST; k <= LAST; ++k) {
        // The queue copies the frame: the device reuses its buffer at once.
        std::vector<uint16_t> screens = frameContents(k);
        ASSERT_TRUE(host::recordFrame(k, screens.data()));
        std::fill(screens.begin(), screens.end(), 0);
    }
    ASSERT_TRUE(host::finishRecording());

    std::vector<fs::path> files{fs::directory_iterator(folder), fs::directory_iterator()};
    EXPECT_EQ(files.size(), LAST - FIRST + 1);
    std::vector<uint8_t> expected(3 * PIXELS);
    for (uint64_t k = FIRST; k <= LAST; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(k));
        RgbPicture picture;
        std::string error;
        ASSERT_TRUE(readRgbPng(folder / name, picture, error)) << name << ": " << error;
        ASSERT_EQ(picture.width * picture.height, PIXELS) << name;
        model::screensToRgb(frameContents(k).data(), expected.data());
        EXPECT_TRUE(picture.rgb == std::vector<unsigned char>(expected.begin(), expected.end()))
            << name;
    }
}

// A frame that cannot be written stops the recording: the frames before it
// stay, nothing after it is written, and adding more is refused.
TEST(HostRecording, AFailedWriteStopsTheRecording)
{
    ScratchFolder scratch{"host_record"};
    const fs::path& folder = scratch.path();
    fs::create_directory(folder / "frame-000003.png"); // a folder where frame 3 goes
    host::startRecording(folder.c_str());
    bool refused = false;
    for (uint64_t k = 1; k <= 400 && !refused; ++k)
        refused = !host::recordFrame(k, frameContents(k).data());
    EXPECT_TRUE(refused) << "frames were still taken after frame 3 failed";
    EXPECT_FALSE(host::finishRecording());
    std::vector<std::string> names;
    for (const fs::path& file : fs::directory_iterator(folder))
        names.push_back(file.filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000001.png", "frame-000002.png",
                                               "frame-000003.png"}));
    EXPECT_TRUE(fs::is_directory(folder / "frame-000003.png"));
}

// A frame's name that another run took meanwhile is never replaced: the
// recording stops there, and the other run's file stays as it was.
TEST(HostRecording, AFrameNameTakenMeanwhileIsNeverReplaced)
{
    ScratchFolder scratch{"host_record"};
    const fs::path& folder = scratch.path();
    std::ofstream(folder / "frame-000003.png") << "another run's";
    host::startRecording(folder.c_str());
    bool refused = false;
    for (uint64_t k = 1; k <= 400 && !refused; ++k)
        refused = !host::recordFrame(k, frameContents(k).data());
    EXPECT_TRUE(refused) << "frames were still taken after frame 3's name was found taken";
    EXPECT_FALSE(host::finishRecording());
    std::ifstream in(folder / "frame-000003.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another run's");
    EXPECT_FALSE(fs::exists(folder / "frame-000004.png"));
}

} // namespace
