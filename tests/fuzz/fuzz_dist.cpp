// Any four ints: no overflow (UndefinedBehaviorSanitizer would stop the
// run), the oracle's result where the sum of squares fits an int, and the
// true distance within float rounding everywhere else.
#include "fuzz/fuzz_input.h"
#include "prep.h"
#include "reference/primitives_reference.h"

#include <climits>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    int i = input.take<int>(), j = input.take<int>();
    int mx = input.take<int>(), my = input.take<int>();
    float got = dist(i, j, mx, my);

    __int128 dx = (__int128)i - mx, dy = (__int128)j - my;
    __int128 sum = dx * dx + dy * dy;
    if (sum <= INT_MAX) {
        FUZZ_CHECK(got == referenceDist(i, j, mx, my));
    } else {
        long double exact = std::sqrt((long double)sum);
        FUZZ_CHECK(std::fabs((long double)got - exact) <= exact * 1e-6L);
    }
    return 0;
}
