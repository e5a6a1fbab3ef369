// Memory for drawing tests that faults on the first stray access. Each
// block sits between two PROT_NONE pages, so a read or write just past
// either end stops the test at the faulting instruction instead of
// silently touching a neighbour; a fault names the block and the side.
#pragma once

#include "ds.h"
#include "support/guard_side.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace guarded {

// Names the case about to run, so that a fault during it says which.
void nameCurrentCase(const std::string& text);

// `count` u16 elements between two inaccessible pages; count may be 0.
class Block {
public:
    Block(const char* name, size_t count, Against against = Against::end);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    u16* data() const { return first; }
    size_t size() const { return count; }
    u16& operator[](size_t k) const { return first[k]; }

private:
    void* mapping;
    u16* first;
    size_t count;
};

// For containers: each allocation a guarded block of its own, its end
// against the trailing guard page. Lets existing tests keep their vectors
// and still fault on an access past either end of them.
void* allocateGuarded(size_t bytes);
void freeGuarded(void* pointer, size_t bytes);

template <typename T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U>&)
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(allocateGuarded(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { freeGuarded(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const Allocator<U>&) const
    {
        return true;
    }
};

// A frame buffer as the DS lays one out: the 256 x 192 visible area (a
// whole number of pages, so it touches the guard page before row 0) and
// `hiddenRows` rows below row 191 that are not the buffer's own, then the
// trailing guard page. Every element starts as a pattern derived from its
// place and the seed, so the hidden rows can be checked unchanged.
class Screen {
public:
    static constexpr int kWidth = 256, kHeight = 192, kVisible = kWidth * kHeight;

    explicit Screen(const char* name = "frame buffer", int hiddenRows = 64, u16 seed = 0x2000);

    u16* pixels() const { return block.data(); }
    u16 at(int column, int row) const { return block[size_t(row) * kWidth + column]; }
    // Elements 0 to 49151 equal (visible area) and all of the memory equal.
    bool sameVisible(const Screen& other) const;
    bool sameMemory(const Screen& other) const;
    void fillVisible(u16 value);
    // True when no hidden-row element has changed since construction.
    bool hiddenRowsIntact() const;
    // The first changed hidden element as "row R, column C", or "".
    std::string firstHiddenChange() const;

private:
    Block block;
    int hiddenRows;
    u16 seed;
    u16 pattern(size_t element) const;
};

// A picture of exactly `count` pixels, pixel k holding a value mixed from k
// and the seed, placed against one of its guards.
class Picture {
public:
    Picture(size_t count, Against against, unsigned seed);
    u16* data() const { return block.data(); }
    size_t size() const { return block.size(); }

private:
    Block block;
};

// Aborts the process, naming `what`, if the armed call runs longer than
// the limit: a call that never ends must not hang the suite.
class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    template <typename Call>
    void run(const std::string& what, Call&& call)
    {
        arm(what);
        call();
        disarm();
    }

private:
    void arm(const std::string& what);
    void disarm();
    struct State;
    State* state;
};

} // namespace guarded
