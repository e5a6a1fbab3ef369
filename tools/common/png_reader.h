// The build tools' one way of reading a PNG, so that every tool takes the
// same files, gives the same colours and refuses the same way.
//
// Colours are the file's own numbers, each channel cut to its top 8 bits:
// no gamma, no colour profile (gAMA, cHRM, sRGB and iCCP are never read, as
// the DS shows the numbers as they are). libpng holds at most 4 MiB for any
// one chunk and keeps none but IHDR, PLTE, tRNS, IDAT and IEND. The image
// data is inflated only as far as the picture's rows go, so the work is
// bounded by the picture's size, never by what a file declares: image data
// past the last row is refused at its first byte, since a file that holds
// more than its header says is damaged or made to hurt, and a picture the
// build relies on is not a guess. The file is read, every chunk's checksum
// checked, up to its IEND, so a file cut short is caught; nothing after IEND
// is read, as nothing there can be part of the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// What a picture's alpha may say besides "opaque".
enum class Transparency {
    refused, // every pixel fully opaque
    wholePixels, // some fully transparent too, none partly
};

struct RgbaPicture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgba; // 4 bytes a pixel, rows top first; alpha is 0 or 255
};

// Reads the PNG at `path`, which must be `width` x `height` pixels; the
// size is checked before anything is allocated for the pixels. Refuses
// (common/refusal.h) with a message starting with `name` a file that is not
// a PNG, damaged, cut short or of another size; one with image data past its
// last row, or anything else libpng would pass over with a warning; a palette
// index past the palette's end; and alpha that `transparency` does not allow,
// judged at the file's own precision (a 16-bit alpha of 0xFFFE is not
// opaque).
RgbaPicture readPng(const std::string& path, const std::string& name, unsigned width, unsigned height,
                    Transparency transparency);

} // namespace tools
