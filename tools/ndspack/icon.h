// The menu icon a loader shows for the image: 32 x 32 pixels, each an index
// into 16 colours of which colour 0 is transparent.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ndspack {

constexpr int kIconSize = 32;

struct Icon {
    std::array<uint8_t, kIconSize * kIconSize> pixels{}; // indices, rows top first
    std::array<uint16_t, 16> palette{}; // 15-bit colours, [0] unused
};

// Reads a 32 x 32 PNG as every tool does (common/png_reader.h), its pixels
// either fully transparent or opaque, in at most 15 colours as the display
// shows them (5 bits a channel). Anything else is refused with a message
// naming the file.
Icon readIcon(const std::string& path);

} // namespace ndspack
