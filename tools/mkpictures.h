// What mkpictures draws besides the three pictures of mkpictures.cpp.
#pragma once

#include <cstdint>
#include <vector>

// 8-bit RGBA, rows top first.
struct RgbaImage {
    int width, height;
    std::vector<uint8_t> rgba;
};

// The menu icon: a 32 x 32 rocket, upright, in 15 colours and transparency.
RgbaImage drawIcon();
