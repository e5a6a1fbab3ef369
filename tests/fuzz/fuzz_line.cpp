// Any end points: only the visible pixels of the path are stored, as the
// oracle stores them wherever it can walk the path in reasonable time.
#include "fuzz/fuzz_input.h"
#include "prep.h"
#include "reference/primitives_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    int x1 = input.take<int>(), y1 = input.take<int>();
    int x2 = input.take<int>(), y2 = input.take<int>();
    unsigned seed = input.take<unsigned>();

    FuzzScreen drawn;
    srand(seed);
    drawLine(drawn.pixels, x1, y1, x2, y2);
    FUZZ_CHECK(drawn.hiddenRowsIntact());
    long long length = std::max(std::llabs((long long)x2 - x1), std::llabs((long long)y2 - y1));
    if (length <= 100000) {
        FuzzScreen expected;
        srand(seed);
        referenceLine(expected.pixels, x1, y1, x2, y2);
        FUZZ_CHECK(drawn.same(expected));
    }
    return 0;
}
