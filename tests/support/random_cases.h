// The random numbers of the drawing tests' case tables: case i of a row is
// drawn from an engine seeded with the row's seed and i alone. The engine and
// distributions are the C++ library's own, never rand, so that the host and
// the DS build make the same cases from the same seeds.
#pragma once

#include "ds.h"

#include <cstring>
#include <random>

class Random {
public:
    Random(unsigned seed, int index) : engine(seeded(seed, index)) {}
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(engine);
    }
    bool oneIn(int n) { return between(1, n) == 1; }
    float uniform(float low, float high)
    {
        return std::uniform_real_distribution<float>(low, high)(engine);
    }
    // Any 32-bit pattern as a float: NaNs, infinities, subnormals, huge.
    float anyFloat()
    {
        u32 bits = (u32)engine();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    int anyInt() { return (int)(u32)engine(); }
    // A float of either sign with its biased exponent from `low` to `high`
    // and any mantissa: exponent, mantissa, then sign drawn, in that order.
    float withExponent(int low, int high)
    {
        const u32 exponent = (u32)between(low, high);
        const u32 mantissa = (u32)between(0, 0x7FFFFF);
        const u32 bits = (u32)between(0, 1) << 31 | exponent << 23 | mantissa;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    static std::mt19937 seeded(unsigned seed, int index)
    {
        std::seed_seq sequence{seed, (unsigned)index};
        return std::mt19937(sequence);
    }
    std::mt19937 engine;
};

template <typename Call>
struct CaseRow {
    const char* name; // an identifier: it names the test instance
    unsigned seed;
    int count;
    Call (*make)(Random& random, int index);
};
