// The cartridge image: the 0x4000-byte header, then the ARM9 binary, the
// ARM7 binary and the banner, each at a 0x1000-aligned card offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "memory_map.h"

namespace ndspack {

// The largest binary the loader can copy anywhere: all of main RAM below its
// reserved top. Inputs are refused once they prove longer.
constexpr size_t kLargestBinary = ARM9_LOAD_END - MAIN_RAM_BASE;

struct Binary {
    std::string path;
    uint32_t load = 0, entry = 0;
    std::vector<uint8_t> bytes;
};

struct Cartridge {
    std::string title, gameCode, makerCode;
    Binary arm9, arm7;
    std::vector<uint8_t> banner; // banner.h
};

// Refuses binaries the loader could not copy or start: empty, outside the
// memory it copies to, with the entry outside the binary, or with the two
// load areas overlapping, so that one would overwrite the other.
void checkPlacement(const Cartridge& c);

std::vector<uint8_t> buildImage(const Cartridge& c);

} // namespace ndspack
