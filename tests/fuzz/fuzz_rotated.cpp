#include "fuzz/fuzz_picture_routines.h"
#include "prep.h"
#include "reference/rotated_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzPictureRoutine(drawRotatedBitMap, referenceRotatedBitMap, data, size);
    return 0;
}
