// Any bytes as a picture file: the converter either gives exactly width x
// height pixels, each with bit 15 set, or refuses with a message that
// names the file. The size asked for is the one the file's header states
// (when the converter takes it at all), so inputs get past the size check
// to the pixel data, and a huge header meets the converter's size limit
// rather than the fuzzer's memory limit.
#include "fuzz/fuzz_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>

bool convertPicture(const std::string& path, unsigned width, unsigned height, std::string& pixels,
                    std::string& message);

namespace {

unsigned bigEndian32(const uint8_t* bytes)
{
    return unsigned(bytes[0]) << 24 | unsigned(bytes[1]) << 16 | unsigned(bytes[2]) << 8 |
           bytes[3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unsigned width = 4, height = 2;
    if (size >= 24 && bigEndian32(data + 16) - 1 < 0xffff && bigEndian32(data + 20) - 1 < 0xffff) {
        width = bigEndian32(data + 16);
        height = bigEndian32(data + 20);
    }

    // A file in memory, reached by path as the converter opens it.
    static int file = memfd_create("picture.png", 0);
    FUZZ_CHECK(file >= 0);
    FUZZ_CHECK(ftruncate(file, 0) == 0);
    FUZZ_CHECK(pwrite(file, data, size, 0) == (ssize_t)size);
    const std::string path = "/proc/self/fd/" + std::to_string(file);

    std::string pixels, message;
    if (convertPicture(path, width, height, pixels, message)) {
        FUZZ_CHECK(pixels.size() == size_t(width) * height * 2);
        for (size_t k = 1; k < pixels.size(); k += 2)
            FUZZ_CHECK(pixels[k] & 0x80);
    } else {
        FUZZ_CHECK(message.rfind(path + ": ", 0) == 0);
    }
    return 0;
}
