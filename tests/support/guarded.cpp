/*
 * Maps memory between two inaccessible pages and keeps the guard addresses in a table, from which
 * a signal handler names the block that a stray access hit. Block, and through it Screen and
 * Picture, as well as the allocator functions take memory from mapGuarded and return it through
 * unmapGuarded, which works out the mapping's length again from the byte count. Watchdog is
 * separate: its own thread aborts the process when an armed call outlasts the limit.
 */
#include "support/guarded.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace guarded {
namespace {

size_t pageBytes() { return size_t(sysconf(_SC_PAGESIZE)); }

// The guard pages of every live block, for the fault handler to name the
// block a stray access hit. Fixed size and lock-free: the handler may not
// allocate or lock.
struct GuardRecord {
    // A zero in before marks the record as free.
    std::atomic<uintptr_t> before{0}, after{0}; // first byte of each guard page
    char name[48]{};
};
constexpr int kRecords = 64;
GuardRecord records[kRecords];

// What the test is doing, for the fault handler to say; written before a
// case runs, never while the handler may read it.
char currentCase[256];

// write may be called from a signal handler; the printf family may not.
void say(const char* text) { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

void onFault(int signal, siginfo_t* info, void*)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    const uintptr_t page = pageBytes();
    say("\n*** stray access at a guard page: ");
    bool named = false;
    for (GuardRecord& r : records) {
        const uintptr_t before = r.before.load(), after = r.after.load();
        if (!before)
            continue;
        const char* side = address >= before && address < before + page ? "before the start of "
                           : address >= after && address < after + page ? "past the end of "
                                                                        : nullptr;
        if (side) {
            say(side);
            say(r.name);
            named = true;
        }
    }
    if (!named)
        say("outside every guarded block");
    say(" ***\n");
    if (currentCase[0]) {
        say("*** in ");
        say(currentCase);
        say(" ***\n");
    }
    // SA_RESETHAND restored the default action: returning re-runs the
    // faulting access, which now ends the process with the same signal.
    (void)signal;
}

void installFaultHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onFault;
        action.sa_flags = SA_SIGINFO | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, nullptr);
        sigaction(SIGBUS, &action, nullptr);
    });
}

GuardRecord* record(uintptr_t before, uintptr_t after, const char* name)
{
    for (GuardRecord& r : records) {
        // Reset on each turn, because a failed exchange overwrites it with the value found in the
        // record. The exchange itself claims the record, so two threads cannot take the same one.
        uintptr_t expected = 0;
        if (r.before.compare_exchange_strong(expected, before)) {
            std::snprintf(r.name, sizeof r.name, "%s", name);
            r.after.store(after);
            return &r;
        }
    }
    return nullptr; // more live blocks than records: faults go unnamed
}

void forget(uintptr_t before)
{
    for (GuardRecord& r : records)
        if (r.before.load() == before) {
            // Clearing before frees the record, so it comes last; the other way round, this could
            // wipe the after address of a new owner.
            r.after.store(0);
            r.before.store(0);
        }
}

size_t innerBytes(size_t bytes)
{
    // Rounds up to whole pages: with 4096-byte pages, 4097 bytes take 8192 and 0 bytes take 0.
    const size_t page = pageBytes();
    return (bytes + page - 1) / page * page;
}

// `bytes` of memory between two inaccessible pages; the mapping starts one
// page before the accessible part.
char* mapGuarded(const char* name, size_t bytes, void*& mapping)
{
    installFaultHandler();
    const size_t page = pageBytes(), inner = innerBytes(bytes);
    mapping = mmap(nullptr, inner + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        std::perror("guarded memory: mmap");
        std::abort();
    }
    char* base = static_cast<char*>(mapping);
    // For zero bytes nothing is opened: the two guard pages adjoin and the returned pointer
    // already lies in the second, so any access through it faults.
    if (inner && mprotect(base + page, inner, PROT_READ | PROT_WRITE) != 0) {
        std::perror("guarded memory: mprotect");
        std::abort();
    }
    record(uintptr_t(base), uintptr_t(base + page + inner), name);
    return base + page;
}

void unmapGuarded(void* mapping, size_t bytes)
{
    // The record goes before the mapping does. Once unmapped, the address could be handed to
    // another thread's block, whose record would then be removed too.
    forget(uintptr_t(mapping));
    munmap(mapping, innerBytes(bytes) + 2 * pageBytes());
}

} // namespace

void nameCurrentCase(const std::string& text)
{
    std::snprintf(currentCase, sizeof currentCase, "%s", text.c_str());
}

void* allocateGuarded(size_t bytes)
{
    void* mapping;
    // 100 bytes in a 4096-byte page start at offset 3996, so the byte after the last is the first
    // of the guard page.
    return mapGuarded("a guarded vector", bytes, mapping) + innerBytes(bytes) - bytes;
}

void freeGuarded(void* pointer, size_t bytes)
{
    // Undoes that shift to find the start of the mapping, so bytes must equal the size that was
    // allocated.
    unmapGuarded(static_cast<char*>(pointer) + bytes - innerBytes(bytes) - pageBytes(), bytes);
}

Block::Block(const char* name, size_t count, Against against) : count(count)
{
    const size_t bytes = count * sizeof(u16);
    char* inner = mapGuarded(name, bytes, mapping);
    // bytes is even, so the shifted start stays aligned for u16.
    char* start = against == Against::start ? inner : inner + innerBytes(bytes) - bytes;
    first = reinterpret_cast<u16*>(start);
}

Block::~Block() { unmapGuarded(mapping, count * sizeof(u16)); }

Screen::Screen(const char* name, int hiddenRows, u16 seed)
    : block(name, size_t(kVisible) + size_t(hiddenRows) * kWidth, Against::end),
      hiddenRows(hiddenRows), seed(seed)
{
    for (size_t k = 0; k < block.size(); ++k)
        block[k] = pattern(k);
}

u16 Screen::pattern(size_t element) const
{
    // The product is shifted before the exclusive or, and the low 16 bits are kept: element 8 with
    // seed 0x2000 gives 0xBE37.
    return static_cast<u16>(seed ^ (element * 40503u >> 3));
}

bool Screen::sameVisible(const Screen& other) const
{
    return std::memcmp(pixels(), other.pixels(), kVisible * sizeof(u16)) == 0;
}

bool Screen::sameMemory(const Screen& other) const
{
    // The sizes are compared first, as memcmp would otherwise run past the smaller block.
    return block.size() == other.block.size() &&
           std::memcmp(pixels(), other.pixels(), block.size() * sizeof(u16)) == 0;
}

void Screen::fillVisible(u16 value)
{
    for (int k = 0; k < kVisible; ++k)
        block[k] = value;
}

bool Screen::hiddenRowsIntact() const { return firstHiddenChange().empty(); }

std::string Screen::firstHiddenChange() const
{
    // The expected values are computed afresh, so no copy is kept; a stray write of the very value
    // already there goes unseen. Rows count from the top of the buffer, so the first hidden one is
    // 192.
    for (size_t k = kVisible; k < block.size(); ++k)
        if (block[k] != pattern(k))
            return "row " + std::to_string(k / kWidth) + ", column " + std::to_string(k % kWidth);
    return "";
}

Picture::Picture(size_t count, Against against, unsigned seed) : block("picture", count, against)
{
    unsigned mixed = seed * 2654435761u + 1;
    for (size_t k = 0; k < count; ++k) {
        mixed = mixed * 1103515245u + 12345u;
        // The upper half is taken because the low bits of such a generator repeat after short
        // periods.
        block[k] = static_cast<u16>(mixed >> 16);
    }
}

// Shared by the owner and the thread; lock covers what both use once the thread runs.
struct Watchdog::State {
    std::mutex lock;
    std::condition_variable changed;
    std::chrono::milliseconds limit;
    std::string what;
    bool armed = false, quitting = false;
    unsigned long generation = 0;
    std::thread thread;
};

Watchdog::Watchdog(std::chrono::milliseconds limit) : state(new State)
{
    state->limit = limit;
    state->thread = std::thread([s = state] {
        std::unique_lock<std::mutex> hold(s->lock);
        while (!s->quitting) {
            if (!s->armed) {
                s->changed.wait(hold);
                continue;
            }
            // If one call is disarmed and the next armed before this thread wakes, armed looks
            // unchanged. The new generation shows that it is another call, which gets a full limit
            // of its own.
            const unsigned long generation = s->generation;
            const auto deadline = std::chrono::steady_clock::now() + s->limit;
            // The deadline is fixed before the wait, so spurious wakes do not extend it. A false
            // result means the same call is still armed at the deadline.
            if (s->changed.wait_until(hold, deadline, [&] {
                    return s->quitting || !s->armed || s->generation != generation;
                }))
                continue;
            std::fprintf(stderr, "\n*** still running after %lld ms: %s ***\n",
                         static_cast<long long>(s->limit.count()), s->what.c_str());
            std::abort();
        }
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->quitting = true;
    }
    state->changed.notify_one();
    // The thread uses state until it ends, so the join must come before the delete.
    state->thread.join();
    delete state;
}

void Watchdog::arm(const std::string& what)
{
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->what = what;
        state->armed = true;
        ++state->generation;
    }
    state->changed.notify_one();
}

void Watchdog::disarm()
{
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->armed = false;
    }
    state->changed.notify_one();
}

} // namespace guarded
