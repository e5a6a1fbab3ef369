// The file writer's promises (support/writer_contract.h) held by every
// program that writes: the writer alone, the device's power-off files and
// recorded frames, the picture converter, the ROM packer and the picture
// drawer, each in every environment the writer knows.
#include "support/child_process.h"
#include "support/scratch.h"
#include "support/writer_contract.h"

#include <gtest/gtest.h>

#include <png.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using writer_contract::Environment;
using writer_contract::Writer;

// Single quotes make the path one shell word, blanks and all. The path itself must hold no single
// quote, which would end the word early.
std::string word(const fs::path& path) { return "'" + path.string() + "'"; }

// The ASSERT inside returns from this function only. It is called from the fixtures' SetUp, by way
// of `prepare`, and a fatal failure there keeps googletest from running the test body.
void writePng(const fs::path& path, unsigned width, unsigned height, png_uint_32 format)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    // Sized by the format, 3 bytes a pixel for RGB and 4 for RGBA, so both fills below run over
    // bytes and not pixels.
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    // Eight colours, few enough for an icon.
    for (size_t k = 0; k < pixels.size(); ++k)
        pixels[k] = static_cast<unsigned char>((k / 3 + k % 3) % 8 * 32);
    // The fill above steps in threes, which would straddle four-byte pixels and vary their alpha.
    // This one steps in fours and keeps every pixel opaque: pixel 0 is 0, 32, 64, 255, and pixel 8
    // is the same again, so there are still eight colours.
    if (format == PNG_FORMAT_RGBA)
        for (size_t k = 0; k < pixels.size(); ++k)
            pixels[k] = k % 4 == 3 ? 255 : static_cast<unsigned char>((k / 4 + k % 4) % 8 * 32);
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
        << image.message;
}

// The start shared by the device's writers. Its two frames are why device_record lists two
// targets; change one with the other.
std::string device(const std::string& options)
{
    return word(DSSPIN_PROGRAM) + " --headless --unpaced --frames 2 " + options;
}

// The tests carry an index into this list, not a writer. As a static inside a function it is built
// at the first call, so it is ready whenever the suites ask for its size, and references into it
// last as long as the program. A `name` becomes part of a test's name, so it may hold only
// letters, digits and underscores. `targets` are relative to the `out` folder and must match what
// `command` writes there.
const std::vector<Writer>& writers()
{
    static const std::vector<Writer> all = {
        {.name = "the_writer_alone",
         .command =
             [](const fs::path&, const fs::path& out) {
                 return word(WRITE_WHOLE) + " " + word(out / "file") + " 'new contents'";
             },
         .targets = {"file"}},
        {.name = "device_save_vram",
         .command =
             [](const fs::path&, const fs::path& out) {
                 return device("--save-vram " + word(out / "v.bin"));
             },
         .targets = {"v.bin"},
         .signalsEnd = false,
         .followsLinks = true},
        {.name = "device_screenshot",
         .command =
             [](const fs::path&, const fs::path& out) {
                 return device("--screenshot " + word(out / "s.png"));
             },
         .targets = {"s.png"},
         .signalsEnd = false,
         .followsLinks = true},
        {.name = "device_record",
         .command = [](const fs::path&,
                       const fs::path& out) { return device("--record " + word(out)); },
         .targets = {"frame-000001.png", "frame-000002.png"},
         .replaces = false,
         .signalsEnd = false},
        {.name = "picconv",
         .command =
             [](const fs::path& in, const fs::path& out) {
                 // One run writes all three targets, named after the word `pic`. The size must
                 // agree with the 256 x 192 picture that `prepare` draws.
                 return word(PICCONV) + " " + word(in / "screen.png") + " 256 192 pic " +
                        word(out) + " " + word(out);
             },
         .targets = {"pic.bin", "pic.s", "pic.h"},
         .prepare =
             [](const fs::path& in) { writePng(in / "screen.png", 256, 192, PNG_FORMAT_RGB); }},
        {.name = "ndspack",
         .command =
             [](const fs::path& in, const fs::path& out) {
                 // The game code is quoted because a bare # would make the shell take the rest of
                 // the line, the inputs included, as a comment.
                 return word(NDSPACK) + " --out " + word(out / "out.nds") +
                        " --title DSSPIN --gamecode '####' --makercode 00 --arm9 " +
                        word(in / "a9.bin") + " 0x02000000 0x02000000 --arm7 " +
                        word(in / "a7.bin") + " 0x03800000 0x03800000 --banner " +
                        word(in / "icon.png") + " dsspin 'A test image' 'The tests'";
             },
         .targets = {"out.nds"},
         .prepare =
             [](const fs::path& in) {
                 // The temporary stream is closed at the end of the statement, so the bytes are in
                 // the file before any command reads it. 0x400 bytes at 0x02000000 keep the entry
                 // address inside the binary.
                 std::ofstream(in / "a9.bin") << std::string(0x400, 'a');
                 std::ofstream(in / "a7.bin") << std::string(0x40, 'b');
                 writePng(in / "icon.png", 32, 32, PNG_FORMAT_RGBA);
             }},
        {.name = "mkpictures",
         .command = [](const fs::path&,
                       const fs::path& out) { return word(MKPICTURES) + " " + word(out); },
         .targets = {"click1.png", "zuvak_fun.png", "splash_bounce.png", "icon.png"}},
    };
    return all;
}

class WriterContract : public ::testing::TestWithParam<std::tuple<size_t, Environment>> {
protected:
    ScratchFolder scratch{"writer_contract"};
    const Writer& writer() const { return writers()[std::get<0>(GetParam())]; }
    Environment environment() const { return std::get<1>(GetParam()); }
    void SetUp() override
    {
        // Asked before anything is made: a skip in SetUp also skips the test body, so an
        // environment this machine cannot provide shows as skipped and not as passed.
        const std::string why = writer_contract::unavailable(environment());
        if (!why.empty())
            GTEST_SKIP() << why;
        fs::create_directories(scratch.path() / "in");
        // Runs for every writer, including those that name no `prepare` and so rely on the default
        // being callable.
        writer().prepare(scratch.path() / "in");
    }
};

TEST_P(WriterContract, FailingCallsLeaveEveryFileAsItWas)
{
    writer_contract::checkFailingCalls(writer(), environment(), scratch.path());
}

TEST_P(WriterContract, EndingSignalsLeaveNoTemporary)
{
    writer_contract::checkEndingSignals(writer(), environment(), scratch.path());
}

// Once for each writer: the environment does not matter to these rows.
class WriterTargets : public ::testing::TestWithParam<size_t> {
protected:
    ScratchFolder scratch{"writer_targets"};
    const Writer& writer() const { return writers()[GetParam()]; }
    void SetUp() override
    {
        // Of the writers listed, this leaves out device_record alone. TearDown still runs after
        // the skip.
        if (!writer().replaces)
            GTEST_SKIP() << "it makes new files only (its folder's own table is "
                            "HostTargets.RecordFoldersHoldingFramesAreRefused)";
        fs::create_directories(scratch.path() / "in");
        writer().prepare(scratch.path() / "in");
    }
    // Flags set by a row would keep the scratch folder from being removed.
    void TearDown() override
    {
        // Clears the append-only and immutable flags, under which even root cannot delete a file.
        // It has to happen here, as `scratch` is destroyed only after TearDown. The result is
        // ignored, because chattr also fails where there is no flag to clear or the file system
        // has none.
        child_process::shell("chattr -R -ai '" + scratch.path().string() + "' 2>/dev/null");
    }
};

TEST_P(WriterTargets, HostileTargetsAreRefusedOrWrittenSafely)
{
    writer_contract::checkHostileTargets(writer(), scratch.path());
}

// Range leaves out its end, so the indices run from 0 to the last writer, and a writer added to
// the list is tested without a change here.
INSTANTIATE_TEST_SUITE_P(Writers, WriterTargets, ::testing::Range(size_t(0), writers().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return writers()[info.param].name;
                         });

// Every writer meets every environment: seven writers and three environments give 21 instances of
// each WriterContract test.
INSTANTIATE_TEST_SUITE_P(Writers, WriterContract,
                         ::testing::Combine(::testing::Range(size_t(0), writers().size()),
                                            ::testing::Values(Environment::OWN,
                                                              Environment::NO_TMPFILE,
                                                              Environment::NO_PROC)),
                         [](const ::testing::TestParamInfo<WriterContract::ParamType>& info) {
                             // Both parts are needed, as googletest wants each instance's name to
                             // be unique and a writer's name alone would come up three times.
                             return writers()[std::get<0>(info.param)].name + "_" +
                                    writer_contract::name(std::get<1>(info.param));
                         });

} // namespace
