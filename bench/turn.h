// The demo's job, one full turn of it, for the benchmarks: the frame buffer
// laid out as on the DS (the clean background copy right below the shown
// rows), the small picture at its place, and the 315 angles the loop draws.
#pragma once

#include "ds.h"

constexpr int kTurnPasses = 315;

// The angles of the first kTurnPasses passes, as the loop steps them.
const float* turnAngles();

// Rows 0-191 are what is shown, rows 192-383 the clean background.
u16* frameBuffer();
u16* shownScreen();
u16* cleanBackground();
u16* smallPicture();

// One pass of the demo at `angle`, by one of the renderers compared.
void drawWithRenderer(float angle); // the project's drawRotatedBitMap
void drawWithReference(float angle); // the plain oracle
void drawWithLiteral(float angle); // the algorithm step by step (literal.cpp)
void drawWithPixman(float angle); // pixman: restore the box, then a rotated OVER
