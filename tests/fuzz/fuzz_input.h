// The fuzz targets' view of an input: fixed-size values taken from the
// front, zero once the bytes run out, so every input is a valid call.
#pragma once

#include "ds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    template <typename T>
    T take()
    {
        T value{};
        size_t count = std::min(sizeof value, size);
        std::memcpy(&value, data, count);
        data += count;
        size -= count;
        return value;
    }

private:
    const uint8_t* data;
    size_t size;
};

// A failed check ends the run with a crash libFuzzer saves as a reproducer.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            __builtin_printf("check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);       \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

// A frame buffer with the 64 hidden rows below row 191 that the DS keeps
// there, filled with a pattern so that a store into them is seen. It lives
// on the heap, where AddressSanitizer catches any access past either end.
struct FuzzScreen {
    static constexpr int kVisible = 256 * 192, kHidden = 64 * 256;
    u16* pixels;
    int count;

    explicit FuzzScreen(int hiddenRows = 64, u16 seed = 0x2000)
        : pixels(new u16[kVisible + hiddenRows * 256]), count(kVisible + hiddenRows * 256)
    {
        for (int k = 0; k < count; ++k)
            pixels[k] = pattern(k, seed);
    }
    ~FuzzScreen() { delete[] pixels; }
    FuzzScreen(const FuzzScreen&) = delete;
    FuzzScreen& operator=(const FuzzScreen&) = delete;

    static u16 pattern(int k, u16 seed) { return (u16)(seed ^ (k * 40503u >> 3)); }
    bool hiddenRowsIntact(u16 seed = 0x2000) const
    {
        for (int k = kVisible; k < count; ++k)
            if (pixels[k] != pattern(k, seed))
                return false;
        return true;
    }
    bool same(const FuzzScreen& other) const
    {
        return count == other.count && std::memcmp(pixels, other.pixels, count * 2) == 0;
    }
};
