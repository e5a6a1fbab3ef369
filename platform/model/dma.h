// A DMA transfer as the model carries it out: channel 3 started at once,
// 16- or 32-bit units, both addresses rising. Portable.
#pragma once

#include <cstdint>
#include <string>

namespace model {

// Moves the units `control` (a DMA3CNT value with the enable bit) asks for
// from `source` to `dest`, full host addresses, and returns "". A transfer
// the model does not carry out moves nothing and returns why.
std::string dmaTransfer(uint32_t control, uintptr_t source, uintptr_t dest);

} // namespace model
