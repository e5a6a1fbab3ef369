// The DS's frame timing, for a backend that paces vertical blanks by a
// clock. Portable.
#pragma once

#include <cstdint>

namespace model {

// The DS refreshes its screens 59.8261 times a second. Vertical blank n
// (from 1) begins n periods after power-on, and a wait ends at the first
// one after it began: a program that is late skips blanks, as on the DS.
constexpr double VBLANKS_PER_SECOND = 59.8261;

inline uint64_t nextVBlankAfter(double secondsSincePowerOn)
{
    return static_cast<uint64_t>(secondsSincePowerOn * VBLANKS_PER_SECOND) + 1;
}

inline double vblankStart(uint64_t vblank) { return static_cast<double>(vblank) / VBLANKS_PER_SECOND; }

} // namespace model
