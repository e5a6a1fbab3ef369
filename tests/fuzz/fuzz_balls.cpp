// Any centre and radius for drawBall and drawBackBall: only positions the
// screen test admits change, to the colour or to the source's pixel; for
// moderate arguments the oracles' result bit for bit.
#include "fuzz/fuzz_input.h"
#include "prep.h"
#include "reference/primitives_reference.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    int x1 = input.take<int>(), y1 = input.take<int>();
    float myRadius = input.take<float>();
    u16 color = input.take<u16>();

    FuzzScreen source(0, 0x4000), ball, restored, untouched;
    drawBall(ball.pixels, x1, y1, myRadius, color);
    drawBackBall(source.pixels, restored.pixels, x1, y1, myRadius);
    FUZZ_CHECK(ball.hiddenRowsIntact());
    FUZZ_CHECK(restored.hiddenRowsIntact());
    for (int k = 0; k < FuzzScreen::kVisible; ++k) {
        bool admitted = k % 256 != 0 && k >= 256;
        FUZZ_CHECK(ball.pixels[k] == untouched.pixels[k] || (admitted && ball.pixels[k] == color));
        FUZZ_CHECK(restored.pixels[k] == untouched.pixels[k] ||
                   (admitted && restored.pixels[k] == source.pixels[k]));
    }
    if (std::isnan(myRadius))
        FUZZ_CHECK(ball.same(untouched) && restored.same(untouched));

    // The oracles walk the whole square and sum squares in an int.
    if (std::fabs(myRadius) <= 300 && std::abs((long long)x1 - 128) <= 1000 &&
        std::abs((long long)y1 - 96) <= 1000) {
        FuzzScreen expectedBall, expectedRestored;
        referenceBall(expectedBall.pixels, x1, y1, myRadius, color);
        referenceBackBall(source.pixels, expectedRestored.pixels, x1, y1, myRadius);
        FUZZ_CHECK(ball.same(expectedBall));
        FUZZ_CHECK(restored.same(expectedRestored));
    }
    return 0;
}
