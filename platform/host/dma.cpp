#include "dma.h"

#include "fatal.h"

namespace host {

void dmaCopyHalfwords(DmaChannel& channel, const void* source, void* dest, uint32_t size)
{
    const auto from = reinterpret_cast<uintptr_t>(source);
    const auto to = reinterpret_cast<uintptr_t>(dest);
    if ((size | from | to) & 1)
        fatal("dmaCopy(%p, %p, %u): addresses and size must be even", source, dest, size);
    if (size / 2 > DMA_COUNT_MASK)
        fatal("dmaCopy: %u bytes is more than one transfer moves (0x%X units)", size,
              DMA_COUNT_MASK);

    // The registers are 32 bits wide, as on the DS; the copy itself uses the
    // full host addresses.
    channel.source = static_cast<uint32_t>(from);
    channel.dest = static_cast<uint32_t>(to);
    // On hardware a count of 0 means the largest transfer; a copy of nothing
    // is what a caller of dmaCopy means, so nothing is started.
    if (size == 0)
        return;
    channel.control = dmaControlWord(size);

    const volatile uint16_t* in = static_cast<const volatile uint16_t*>(source);
    volatile uint16_t* out = static_cast<volatile uint16_t*>(dest);
    for (uint32_t i = 0; i < size / 2; ++i)
        out[i] = in[i];
    channel.control &= ~DMA_ENABLE;
}

} // namespace host
