// The banner a loader's menu shows for the image: the icon and, in each of
// the six languages of a version 1 banner, the same title lines.
#pragma once

#include "icon.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ndspack {

constexpr uint32_t kBannerSize = 0x840;

// The title lines are UTF-8: each non-empty, of printable characters, and
// together (with the line breaks between them) at most 127 UTF-16 units, so
// that every title ends in a zero.
std::vector<uint8_t> makeBanner(const Icon& icon, const std::vector<std::string>& lines);

} // namespace ndspack
