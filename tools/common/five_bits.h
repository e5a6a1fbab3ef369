// The display's colour depth: 5 bits a channel.
#pragma once

namespace tools {

// An 8-bit channel to the display's 5 bits, rounded to nearest.
constexpr unsigned toFiveBits(unsigned v) { return (v * 31 + 127) / 255; }

// A display pixel: red in bits 0-4, green 5-9, blue 10-14.
constexpr unsigned fifteenBitColour(unsigned red, unsigned green, unsigned blue)
{
    return toFiveBits(red) | toFiveBits(green) << 5 | toFiveBits(blue) << 10;
}

} // namespace tools
