// Runs the ROM packer as the build does, in a folder of the test's own, and
// reads back what it wrote.
#pragma once

#include "support/child_process.h"
#include "tools/image_bytes.h"

#include <gtest/gtest.h>

#include <png.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace ndspack_test {

// A 5-bit channel widened to 8 bits, as the display's levels are written.
inline uint8_t widen5(unsigned v) { return uint8_t(v << 3 | v >> 2); }

// 8-bit RGBA pixels, `width` to a row, as a PNG.
inline bool writeRgbaPng(const fs::path& path, unsigned width, const std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = rgba.size() / 4 / width;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// The test icon: colour k of 16 at each pixel, in a pattern that tells the
// tiles, their rows and the two pixels of a byte apart; k = 0 is
// transparent, the others are 15 distinct colours.
inline unsigned testIconColour(int x, int y)
{
    return (x * 5 + y * 3 + (x / 8) * 7 + (y / 8) * 2) % 16;
}

inline std::vector<uint8_t> testIconRgba()
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const unsigned k = testIconColour(x, y);
            const uint8_t pixel[4] = {widen5(2 * k), widen5(31 - 2 * k), widen5(k * 7 % 32),
                                      uint8_t(k ? 255 : 0)};
            rgba.insert(rgba.end(), pixel, pixel + 4);
        }
    return rgba;
}

class NdsPack : public ::testing::Test {
protected:
    fs::path dir, icon;

    void SetUp() override
    {
        // The process id too: runs of the suite from other trees share /tmp.
        dir = fs::path(::testing::TempDir()) /
              ("ndspack_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        icon = dir / "icon.png";
        ASSERT_TRUE(writeRgbaPng(icon, 32, testIconRgba()));
    }

    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(dir);
    }

    fs::path write(const std::string& name, const Bytes& bytes)
    {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return p;
    }

    // Runs ndspack with `args` (already shell words), after `prefix` (shell
    // commands such as ulimit); returns its exit status, stderr in `errors`.
    int pack(const std::string& args, std::string* errors = nullptr,
             const std::string& prefix = "")
    {
        const fs::path err = dir / "stderr.txt";
        const std::string command =
            prefix + std::string(NDSPACK) + " " + args + " 2>" + shellQuoted(err.string());
        const int status = child_process::shell(command);
        std::ifstream in(err);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        fs::remove(err);
        if (errors)
            *errors = text;
        return status < 128 ? status : -1;
    }

    static std::string binary(const char* cpu, const fs::path& file, const char* load)
    {
        return std::string(" --") + cpu + " " + shellQuoted(file.string()) + " " + load + " " +
               load;
    }

    std::string banner() const
    {
        return " --banner " + shellQuoted(icon.string()) + " dsspin 'A test image' 'The tests'";
    }

    std::string standardArgs(const fs::path& arm9, const fs::path& arm7, const fs::path& out)
    {
        return "--out " + shellQuoted(out.string()) +
               " --title DSSPIN --gamecode '####' --makercode 00" +
               binary("arm9", arm9, "0x02000000") + binary("arm7", arm7, "0x03800000") + banner();
    }

    std::string standardArgs(const fs::path& arm9, const fs::path& arm7)
    {
        return standardArgs(arm9, arm7, dir / "out.nds");
    }

    Bytes readRom() { return readBytes(dir / "out.nds"); }

    // A run with `args` must exit with `status` (1 for inputs refused, 2 for
    // a wrong command line) and `message`, and leave no image.
    void expectRefusal(const std::string& what, const std::string& args,
                       const std::string& message, int status = 1)
    {
        fs::remove(dir / "out.nds");
        std::string errors;
        EXPECT_EQ(pack(args, &errors), status) << what << ": " << errors;
        EXPECT_NE(errors.find("ndspack: "), std::string::npos) << what << ": " << errors;
        EXPECT_NE(errors.find(message), std::string::npos) << what << ": " << errors;
        EXPECT_FALSE(fs::exists(dir / "out.nds")) << what;
    }

    // Names in the folder other than those given and the icon: what a run
    // left behind.
    std::vector<std::string> strayFiles(std::initializer_list<std::string> expected)
    {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end() &&
                entry.path() != icon)
                stray.push_back(name);
        }
        return stray;
    }
};

// With a small ARM9 and ARM7 binary ready, for tests of the other inputs.
class NdsPackWithBinaries : public NdsPack {
protected:
    fs::path arm9, arm7;
    void SetUp() override
    {
        NdsPack::SetUp();
        arm9 = write("a9.bin", pattern(0x1234, 1));
        arm7 = write("a7.bin", pattern(0x30, 2));
    }
};

} // namespace ndspack_test
