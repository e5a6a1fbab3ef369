// Checks what the consumer program (tests/consumer) wrote: the scene drawn
// with the drawing library, as built and linked by someone else's project,
// against the same scene drawn with the oracles. Prints the first pixels
// that differ.
#include "consumer/scene.h"
#include "reference/primitives_reference.h"
#include "reference/rotated_reference.h"

#include <cstdio>

// Both coordinates widen to int before the sum, so y * 256 cannot wrap at 16 bits. Neither is
// checked against the screen: column 256 would be column 0 of the next row.
static void plainDrawPixel(u16* buffer, u16 x, u16 y, u16 color) { buffer[y * 256 + x] = color; }

static u16 plainGetPixel(u16* buffer, u16 x, u16 y) { return buffer[y * 256 + x]; }

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer_check FILE\n");
        return 2;
    }
    // Static because each takes 198248 bytes, a heavy load for a stack.
    static SceneOutput drawn, expected;
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    size_t read = std::fread(&drawn, 1, sizeof drawn, file);
    // One more byte must fail to read, or a longer file with a matching start would pass.
    bool longer = std::fgetc(file) != EOF;
    std::fclose(file);
    if (read != sizeof drawn || longer) {
        std::fprintf(stderr, "%s: not the %zu bytes of the scene\n", argv[1], sizeof drawn);
        return 1;
    }

    // Filled by position, so the order must be that of SceneRoutines. The two bitmap routines
    // share a signature, and swapping them would still compile.
    const SceneRoutines oracles = {
        plainDrawPixel, plainGetPixel, referenceRotatedBitMap, referenceBitmapWithBlanks,
        referenceLine,  referenceBall, referenceBackBall,      referenceDist};
    drawScene(oracles, expected);

    int differing = 0;
    // Stops at the first difference, since the frames carry over from step to step. Steps 0 to 399
    // alternate the rotated and the blanks routine, 400 to 404 are the fused angles, and 405
    // covers the lines, balls and single pixels.
    for (int i = 0; i < kSceneSteps; i++) {
        if (drawn.sums[i] != expected.sums[i]) {
            std::fprintf(stderr, "the frame buffers differ first after step %d of %d\n", i,
                         kSceneSteps);
            differing++;
            break;
        }
    }
    for (int i = 0; i < kSceneElements; i++) {
        if (drawn.frames[i] == expected.frames[i])
            continue;
        // Every differing pixel is counted, but printed only while the total, a differing sum
        // included, is at most 5.
        if (++differing <= 5)
            std::fprintf(stderr, "%s (%d, %d): 0x%04x, the oracle 0x%04x\n",
                         i < 256 * 192 ? "screen" : "background", i % 256, i / 256 % 192,
                         drawn.frames[i], expected.frames[i]);
    }
    for (int i = 0; i < kSceneDistances; i++) {
        // Compares the bits, so 0 and -0 differ and a NaN equals its own copy.
        if (std::memcmp(&drawn.distances[i], &expected.distances[i], sizeof(float)) != 0) {
            std::fprintf(stderr, "distance %d: %.9g, the oracle %.9g\n", i, drawn.distances[i],
                         expected.distances[i]);
            differing++;
        }
    }
    if (differing) {
        std::fprintf(stderr, "%d values differ from the oracles'\n", differing);
        return 1;
    }
    std::printf("the consumer's scene equals the oracles', bit for bit\n");
    return 0;
}
