/*
 * Hands out queued results in order, then numbers from a linear congruential generator, counting
 * the calls of both kinds.
 */
#include "support/scripted_rand.h"

#include <cstdlib>
#include <deque>

namespace {
std::deque<int> scripted;
long calls = 0;
unsigned fallbackState = 1;
} // namespace

// Replaces what is still queued; the call count and the generator's state carry on.
void scriptRand(std::initializer_list<int> results) { scripted.assign(results); }

long randCallCount() { return calls; }

int rand() noexcept
{
    ++calls;
    if (!scripted.empty()) {
        int result = scripted.front();
        scripted.pop_front();
        return result;
    }
    fallbackState = fallbackState * 1103515245u + 12345u;
    return (fallbackState >> 1) & RAND_MAX;
}
