// Slow, literal restatements of the forward-mapped rotation, the line, the
// distance, the disc and the square restore, kept beside the tests as the
// oracles the drawing module is compared against bit for bit. Each has the
// signature of the routine it restates. They follow the plain description
// step by step and assume in-range arguments (finite radius, sums of squares
// that fit an int), except that the rotation draws nothing for an angle
// that is not finite, as the module does, and the line stores only the pixels
// of its path that lie in the visible area, so far-off end points can be
// compared too as long as the line is not absurdly long.
#pragma once

#include "ds.h"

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
