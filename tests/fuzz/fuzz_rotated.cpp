// The rotated renderer with each kernel this build holds and this processor
// runs, not only the one it would choose: each is checked as any picture
// routine is, and all must draw the same, also where the oracle is not run.
#include "fuzz/fuzz_picture_routines.h"
#include "prep.h"
#include "reference/rotated_reference.h"
#include "rotated/choice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<u16> first;
    for (int k = 0; k < dsspin::detail::rotatedKernelCount(); k++) {
        FUZZ_CHECK(dsspin::detail::useRotatedKernel(dsspin::detail::rotatedKernelName(k)));
        const std::vector<u16> drawn =
            fuzzPictureRoutine(drawRotatedBitMap, referenceRotatedBitMap, data, size);
        if (k == 0)
            first = drawn;
        FUZZ_CHECK(drawn == first);
    }
    return 0;
}
