// Draws the demo's passes with one renderer and nothing else, for counting
// instructions under callgrind: one_turn renderer|literal|reference|pixman [passes].
#include "turn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "renderer";
    int passes = argc > 2 ? std::atoi(argv[2]) : kTurnPasses;
    void (*draw)(float) = std::strcmp(name, "renderer") == 0    ? drawWithRenderer
                          : std::strcmp(name, "literal") == 0   ? drawWithLiteral
                          : std::strcmp(name, "reference") == 0 ? drawWithReference
                          : std::strcmp(name, "pixman") == 0    ? drawWithPixman
                                                                : nullptr;
    if (draw == nullptr || passes <= 0) {
        std::fprintf(stderr, "usage: one_turn renderer|literal|reference|pixman [passes]\n");
        return 2;
    }
    const float* angles = turnAngles();
    for (int pass = 0; pass < passes; pass++)
        draw(angles[pass % kTurnPasses]);
    return shownScreen()[118 * 256 + 93] == 0x1234; // keeps the drawing observable
}
