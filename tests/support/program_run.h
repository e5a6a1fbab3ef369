// Runs a program on the host device (the demo or an example), headless and
// unpaced, and reads back what it left: its video memory or its recorded
// frames; and the converted pictures to compare them with.
#pragma once

#include "ds.h"

#include <string>
#include <vector>

namespace programs {

constexpr int kScreen = 256 * 192; // pixels of one screen
constexpr int kBank = 65536; // pixels of a 128 KiB VRAM bank

// Banks A to D as the device saves them at power-off.
struct Vram {
    std::vector<u16> pixels;
    const u16* upper() const { return pixels.data(); }
    // The demo's off-screen copy: the main bitmap from row 192 on.
    const u16* copy() const { return pixels.data() + kScreen; }
    const u16* lower() const { return pixels.data() + 2 * kBank; }
};

// Runs `program` for `frames` vertical blanks and loads its saved VRAM;
// a failed run or a short file fails the calling test.
Vram runAndSaveVram(const std::string& program, int frames, const std::string& dump);

// Runs `program` for `frames` vertical blanks, recording every frame into
// `folder` as frame-NNNNNN.png.
void runAndRecord(const std::string& program, int frames, const std::string& folder);

// Both screens of a recorded frame, 256 x 384, as 8-bit RGB.
std::vector<unsigned char> readFrame(const std::string& folder, int frame);

// The RGB the device shows for a stored pixel: 5-bit channels widened to 8
// bits, black (the backdrop) when bit 15 is clear.
void shownRgb(u16 pixel, unsigned char* rgb);

// One of the converted pictures, as raw pixels.
std::vector<u16> readPicture(const std::string& picturesDir, const char* symbol, int pixels);

} // namespace programs
