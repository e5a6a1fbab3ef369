// What the platform promises, as cases that run unchanged on three
// backends: in the emulator inside the probe ROM (tests/emulator/probe),
// read out by check_platform.py, on the host device in
// host_platform_test.cpp and on the null backend in null_backend_test.cpp.
// Each case records what it saw beside what it should see.
#pragma once

#include "ds.h"

struct PlatformCase {
    const char* what;
    u32 observed;
    u32 expected;
};

constexpr int PLATFORM_CASES_MAX = 64;

// Each writes at most `room` cases and returns how many; where more would
// follow, the last place holds a failing case that says so.

// The register state the start-up leaves at main. Call it first.
int startupCases(PlatformCase* cases, int room);

// The operations of ds.h at their edges. `largeBuffer` is at least
// 0x400004 bytes that may be copied onto themselves: main RAM on the DS.
int operationCases(PlatformCase* cases, int room, void* largeBuffer);

// Vertical blanks seen so far, from each side's own counter.
u32 casesVBlankCount(void);
