// Draws the scene with the library and writes what it left, raw, into the
// file named on the command line.
#include <dsspin/draw.h>

#include "own_names.h"
#include "scene.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer OUTPUT\n");
        return 2;
    }
    if (rotatedKernelCount() != 7 || std::strcmp(ownKernelName(0), "the consumer's") != 0) {
        std::fprintf(stderr, "consumer: the library took the place of the consumer's own "
                             "rotatedKernelCount or rotatedKernelName\n");
        return 1;
    }
    const SceneRoutines library = {drawPixel, getPixel, drawRotatedBitMap, drawBitmapWithBlanks,
                                   drawLine,  drawBall, drawBackBall,      dist};
    static SceneOutput out;
    drawScene(library, out);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(&out, sizeof out, 1, file) != 1 || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
