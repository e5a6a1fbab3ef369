// One fuzz run of a picture routine (the inverse- or forward-mapped
// rotation): any ten arguments, a picture of exactly the elements they can
// reach, and, when the call is small enough to walk the long way, the
// oracle's result bit for bit. Returns what the routine drew.
#pragma once

#include "fuzz/fuzz_input.h"

#include <cmath>
#include <vector>

using PictureRoutine = void (*)(u16*, u16*, u16, u16, u16*, u8, u8, u16, u8, float);

inline std::vector<u16> fuzzPictureRoutine(PictureRoutine routine, PictureRoutine oracle,
                                           const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    u16 bufferX = input.take<u16>(), bufferY = input.take<u16>();
    u8 bitmapX = input.take<u8>(), bitmapY = input.take<u8>();
    u16 width = input.take<u16>();
    u8 height = input.take<u8>();
    float angle = input.take<float>();

    // Only the first 65536 elements can be named by a 16-bit index.
    long long length =
        width == 0 || height == 0 ? 0 : bitmapX + (long long)(bitmapY + height) * width;
    std::vector<u16> picture(std::min(length, 65536LL));
    for (size_t k = 0; k < picture.size(); ++k)
        picture[k] = (u16)(k * 2654435761u >> 7);

    FuzzScreen source(0, 0x4000), drawn;
    routine(source.pixels, drawn.pixels, bufferX, bufferY, picture.data(), bitmapX, bitmapY, width,
            height, angle);
    FUZZ_CHECK(drawn.hiddenRowsIntact());
    if (!std::isfinite(angle)) {
        FuzzScreen untouched;
        FUZZ_CHECK(drawn.same(untouched));
    } else if ((long long)width * height <= 20000 && width + height <= 400) {
        FuzzScreen expected;
        oracle(source.pixels, expected.pixels, bufferX, bufferY, picture.data(), bitmapX, bitmapY,
               width, height, angle);
        FUZZ_CHECK(drawn.same(expected));
    }
    return std::vector<u16>(drawn.pixels, drawn.pixels + drawn.count);
}
