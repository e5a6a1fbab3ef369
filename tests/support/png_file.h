// Reads a PNG file whole, as a viewer would, for tests of the programs that
// write them.
#pragma once

#include <string>
#include <vector>

struct RgbPicture {
    unsigned width = 0, height = 0;
    bool hasAlpha = false; // the file's own format, before it was read as RGB
    std::vector<unsigned char> rgb; // 8-bit red, green, blue, row after row
};

// False, with the decoder's message in `error`, when the file does not
// decode to its end.
bool readRgbPng(const std::string& path, RgbPicture& picture, std::string& error);
