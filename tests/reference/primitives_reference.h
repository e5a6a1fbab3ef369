// Slow, literal restatements of the forward-mapped rotation, the line, the
// distance, the disc and the square restore, kept beside the tests as the
// oracles the drawing module is compared against bit for bit. Each has the
// signature of the routine it restates. They follow the plain description
// step by step and assume in-range arguments (finite angle and radius, sums
// of squares that fit an int), except that the line stores only the pixels
// of its path that lie in the visible area, so far-off end points can be
// compared too as long as the line is not absurdly long.
#pragma once

#include "ds.h"
#include "support/guarded.h"

#include <vector>

struct Landing {
    int column;
    int row;
    int element; // element of the picture that is stored there
};

// The stores of the forward-mapped rotation, in the order it makes them:
// only those that pass the screen test.
std::vector<Landing> referenceBlankLandings(u16 bufferX, u16 bufferY, u8 bitmapX, u8 bitmapY,
                                            u16 width, u8 height, float angle);

void referenceBitmapWithBlanks(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                               u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width,
                               u8 height, float angle);

struct LinePixel {
    long long column;
    long long row;
};

// Every pixel of the line's path in drawing order, on the screen or not.
std::vector<LinePixel> referenceLinePath(int x1, int y1, int x2, int y2);

// The colour the line takes from three results of rand.
u16 referenceLineColor(u32 first, u32 second, u32 third);

// Calls rand three times, then stores the visible pixels of the path.
void referenceLine(u16* video_buffer, int x1, int y1, int x2, int y2);

float referenceDist(int i, int j, int mx, int my);
void referenceBall(u16* video_buffer, int x1, int y1, float myRadius, u16 color);
void referenceBackBall(u16* video_buffer_Source, u16* video_buffer_Dest, int x1, int y1,
                       float myRadius);

// A frame buffer with a screen's worth of guard memory before and after
// its 256 x 192 visible area, every element filled with a pattern derived
// from its place, so stray stores outside the visible area show up; an
// access past the guard memory faults (support/guarded.h).
struct GuardedScreen {
    static constexpr int kVisible = 256 * 192;
    std::vector<u16, guarded::Allocator<u16>> memory;
    u16* screen;

    explicit GuardedScreen(u16 seed = 0x2000);
    u16 at(int column, int row) const { return screen[row * 256 + column]; }
    void fillVisible(u16 value);
    // True when no element outside the visible area has changed.
    bool guardIntact() const;

private:
    u16 seed;
    u16 pattern(int element) const;
};
