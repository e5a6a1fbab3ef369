// DMA channel 3 as the program uses it: an immediate copy of 16-bit units
// with rising addresses, finished before the CPU goes on.
#pragma once

#include <cstdint>

#include "registers.h"

namespace host {

// The control word that starts a copy of `size` bytes: enable, 16-bit
// units, count = size / 2 (98304 bytes: 0x8000C000).
constexpr uint32_t dmaControlWord(uint32_t size) { return DMA_ENABLE | (size / 2); }

// Writes source, destination and control into `channel`, moves `size`
// bytes and leaves the channel stopped. Fatal on odd or oversized copies.
void dmaCopyHalfwords(DmaChannel& channel, const void* source, void* dest, uint32_t size);

} // namespace host
