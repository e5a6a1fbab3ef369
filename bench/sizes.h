// The cases of the cost-against-size benchmarks, the same on the host
// (size_bench.cpp) and on the DS (nds/costs): each drawing routine at a few
// picture sizes, centred on the 256 x 192 screen.
#pragma once

#include "dsspin/draw.h"

namespace sizes {

struct Size {
    u16 width;
    u8 height;
};

constexpr Size kSizes[] = {{16, 16}, {32, 32}, {64, 48}, {86, 77}, {128, 96}, {256, 192}};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];

// The turning routines are drawn at these angles, 0.5 radian apart, so
// that a figure covers most of a turn.
constexpr int kAngles = 12;
constexpr float angle(int k) { return 0.5f * (float)k; }

// The picture's top-left corner when unturned: centred on the screen.
constexpr u16 left(Size s) { return (u16)((256 - s.width) / 2); }
constexpr u16 top(Size s) { return (u16)((192 - s.height) / 2); }

// The line is the diagonal of the picture's place; the ball's disc is as
// wide as the smaller side, about the screen's centre.
constexpr float ballRadius(Size s) { return (float)(s.width < s.height ? s.width : s.height) / 2; }
constexpr int kBallX = 128, kBallY = 96;
constexpr u16 kBallColor = 0x83E0;

// The five routines, each drawing one case into `screen` (rows 0-191 shown)
// with `background` (the clean copy) and `picture` (at least width x height
// pixels).
inline void drawRotated(u16* background, u16* screen, u16* picture, Size s, float a)
{
    drawRotatedBitMap(background, screen, left(s), top(s), picture, 0, 0, s.width, s.height, a);
}
inline void drawBlanks(u16* background, u16* screen, u16* picture, Size s, float a)
{
    drawBitmapWithBlanks(background, screen, left(s), top(s), picture, 0, 0, s.width, s.height, a);
}
inline void drawDiagonal(u16*, u16* screen, u16*, Size s, float)
{
    drawLine(screen, left(s), top(s), left(s) + s.width - 1, top(s) + s.height - 1);
}
inline void drawDisc(u16*, u16* screen, u16*, Size s, float)
{
    drawBall(screen, kBallX, kBallY, ballRadius(s), kBallColor);
}
inline void drawBackDisc(u16* background, u16* screen, u16*, Size s, float)
{
    drawBackBall(background, screen, kBallX, kBallY, ballRadius(s));
}

struct Routine {
    const char* name;
    void (*draw)(u16* background, u16* screen, u16* picture, Size s, float angle);
    int calls; // the turning ones at each of kAngles angles, the others at angle 0
};

// Calls of a routine that does not turn: its work is the same each time.
constexpr int kStillCalls = 3;

constexpr Routine kRoutines[] = {
    {"rotated", drawRotated, kAngles},       {"blanks", drawBlanks, kAngles},
    {"line", drawDiagonal, kStillCalls},     {"ball", drawDisc, kStillCalls},
    {"backball", drawBackDisc, kStillCalls},
};
constexpr int kRoutineCount = sizeof kRoutines / sizeof kRoutines[0];

} // namespace sizes
