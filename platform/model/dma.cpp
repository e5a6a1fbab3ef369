#include "dma.h"

#include <algorithm>
#include <cstdio>

#include "registers.h"
#include "vram.h"

namespace model {
namespace {

template <typename Unit>
void copyUnits(uintptr_t source, uintptr_t dest, uint32_t count)
{
    const volatile Unit* in = reinterpret_cast<const volatile Unit*>(source);
    volatile Unit* out = reinterpret_cast<volatile Unit*>(dest);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = in[i];
}

std::string misaligned(const char* which, uintptr_t address, unsigned unit)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s 0x%llX is not a multiple of the %u-byte unit", which,
                  static_cast<unsigned long long>(address), unit);
    return text;
}

// The first address of the `bytes` from `start` in the model's VRAM (its
// pages) that no bank maps, or 0 when every one of them is mapped or
// outside it. Past the pages the backend may keep memory of its own.
uintptr_t firstUnmappedVram(uintptr_t start, uintptr_t bytes)
{
    const uintptr_t end = std::min(start + bytes, uintptr_t{VRAM_END});
    for (uintptr_t a = std::max(start, uintptr_t{VRAM_BASE}); a < end; a = (a / VRAM_PAGE_SIZE + 1) * VRAM_PAGE_SIZE) {
        if (!vramPages()[(a - VRAM_BASE) / VRAM_PAGE_SIZE])
            return a;
    }
    return 0;
}

// Why the `bytes` from `address` cannot be reached, or "".
std::string unmappedVram(const char* which, uintptr_t address, uintptr_t bytes)
{
    const uintptr_t unmapped = firstUnmappedVram(address, bytes);
    if (!unmapped)
        return "";
    char text[128];
    if (unmapped == address)
        std::snprintf(text, sizeof text, "%s 0x%08llX: no VRAM bank is mapped there", which,
                      static_cast<unsigned long long>(address));
    else
        std::snprintf(text, sizeof text, "%s 0x%08llX: the copy reaches 0x%08llX, where no VRAM bank is mapped", which,
                      static_cast<unsigned long long>(address), static_cast<unsigned long long>(unmapped));
    return text;
}

} // namespace

std::string dmaTransfer(uint32_t control, uintptr_t source, uintptr_t dest)
{
    if (control & (3u << 21))
        return "only a rising destination address is modelled";
    if (control & (3u << 23))
        return "only a rising source address is modelled";
    if (control & (1u << 25))
        return "repeating transfers are not modelled";
    if (control & (7u << 27))
        return "only transfers started at once are modelled";
    if (control & (1u << 30))
        return "the end-of-transfer interrupt is not modelled";
    const uint32_t count = control & DMA_MAX_UNITS;
    if (count == 0)
        return "a count of 0 means 0x200000 units, which the model does not copy";
    const unsigned unit = control & DMA_32BIT ? 4 : 2;
    // The DS drops the low address bits; a caller that passes them has
    // another copy in mind, so the model says so.
    if (source % unit)
        return misaligned("DMA3SAD", source, unit);
    if (dest % unit)
        return misaligned("DMA3DAD", dest, unit);
    // The model copies with the processor's own accesses, so a copy into
    // VRAM that no bank maps would fault instead of being refused.
    for (const auto& [which, address] : {std::pair{"DMA3SAD", source}, std::pair{"DMA3DAD", dest}}) {
        const std::string why = unmappedVram(which, address, uintptr_t{count} * unit);
        if (!why.empty())
            return why;
    }
    if (unit == 4)
        copyUnits<uint32_t>(source, dest, count);
    else
        copyUnits<uint16_t>(source, dest, count);
    return "";
}

} // namespace model
