/*
 * Starts a host program through the shell, then loads the files it wrote for the calling test to
 * compare. Old output is deleted before each run, so what is read back cannot come from an earlier
 * one. Size checks here only record a failure, and the functions still return a value.
 */
#include "support/child_process.h"
#include "support/program_run.h"

#include <gtest/gtest.h>
#include "support/png_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace programs {
namespace {

std::vector<char> readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// ASSERT_EQ returns from this function alone: after a failed command the caller still goes on to
// read.
void run(const std::string& command) { ASSERT_EQ(child_process::shell(command), 0) << command; }

} // namespace

Vram runAndSaveVram(const std::string& program, int frames, const std::string& dump)
{
    std::remove(dump.c_str());
    run(program + " --headless --unpaced --frames " + std::to_string(frames) + " --save-vram " +
        dump);
    std::vector<char> bytes = readBytes(dump);
    EXPECT_EQ(bytes.size(), size_t(4 * kBank) * 2) << dump;
    Vram vram;
    vram.pixels.assign(4 * kBank, 0);
    // A short dump leaves the rest zero and a long one is cut, so the copy stays inside both
    // buffers.
    std::memcpy(vram.pixels.data(), bytes.data(), std::min(bytes.size(), size_t(4 * kBank) * 2));
    return vram;
}

void runAndRecord(const std::string& program, int frames, const std::string& folder)
{
    run("rm -rf " + folder);
    run(program + " --headless --unpaced --frames " + std::to_string(frames) + " --record " +
        folder);
}

std::vector<unsigned char> readFrame(const std::string& folder, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    const std::string path = folder + name;
    RgbPicture picture;
    std::string error;
    if (!readRgbPng(path, picture, error))
        ADD_FAILURE() << error;
    EXPECT_EQ(picture.width, 256u);
    EXPECT_EQ(picture.height, 384u);
    return picture.rgb;
}

void shownRgb(u16 pixel, unsigned char* rgb)
{
    for (int channel = 0; channel < 3; ++channel) {
        const unsigned v = (pixel & 0x8000) ? (pixel >> (5 * channel)) & 31 : 0;
        // The top three bits fill the low ones, so 31 gives 248 | 7 = 255 and 16 gives 128 | 4 =
        // 132.
        rgb[channel] = static_cast<unsigned char>((v << 3) | (v >> 2));
    }
}

std::vector<u16> readPicture(const std::string& picturesDir, const char* symbol, int pixels)
{
    std::vector<char> bytes = readBytes(picturesDir + "/" + symbol + ".bin");
    EXPECT_EQ(bytes.size(), size_t(pixels) * 2) << symbol;
    std::vector<u16> picture(pixels);
    std::memcpy(picture.data(), bytes.data(), std::min(bytes.size(), picture.size() * 2));
    return picture;
}

} // namespace programs
