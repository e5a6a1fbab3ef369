// dsspin/draw.h: software drawing into 16-bit frame buffers of the Nintendo
// DS's 2D engines, for the DS (ARM9) and for any other machine. Plain C++
// functions over raw pointers: no allocation, no state a caller sees, no
// status results, no platform calls.
//
// Using it. CMake: find_package(dsspin CONFIG REQUIRED) after the package
// is installed (cmake --install), or add_subdirectory(path/to/dsspin),
// which then builds only this library; either way, link dsspin::drawing:
//
//     target_link_libraries(my_program PRIVATE dsspin::drawing)
//     #include <dsspin/draw.h>
//
// The library defines the functions declared here and no other global name:
// its insides are in the namespace dsspin::, so a program's own names never
// meet them.
//
// The library is built with its own floating-point settings whatever the
// caller's flags (-ffast-math, -ffp-contract=fast and -march=... included):
// every float product is rounded before it is added, so a picture drawn on
// a PC equals the one drawn on a DS bit for bit. It refuses to compile where
// float arithmetic would be carried out wider than float (x87 code on
// 32-bit x86: build with -msse2 -mfpmath=sse). Nothing here asks anything
// of the caller's own flags. The routines keep no lock: call them from one
// thread at a time. drawLine takes its colours from the C library's rand,
// so a C library other than the host's (newlib on the DS) gives other
// colours. drawRotatedBitMap picks, at its first call, the fastest of its
// kernels that the processor runs (AVX2 or SSE2 on x86-64, else the
// stepped one); the environment variable DSSPIN_ROTATED_KERNEL may name
// another (avx2, sse2, stepped, portable). Every kernel draws the same
// pixels.
//
// Pixels and frame buffers. A pixel is a u16: red in bits 0-4, green 5-9,
// blue 10-14; with bit 15 set the display shows it. A frame buffer is a u16
// pointer to pixel (0, 0) with 256 pixels to a row and no gap: pixel
// (x, y) is element y * 256 + x. The screen shows columns 0-255 of rows
// 0-191, the visible area; rows from 192 on belong to someone else (below
// the upper screen lies the off-screen copy of its background). A picture
// is a u16 pointer to `width` pixels to a row, no header.
//
// Words used here, and what they are called elsewhere:
// - element number: the index of a pixel, in a frame buffer (row * 256 +
//   column) or in a picture (bitmapX + column + width * (bitmapY + row),
//   cut to 16 bits, so only the first 65536 pixels of a picture are ever
//   reached);
// - screen test: the clip test 0 < column < 256 and 0 < row < 192, worked
//   on the full ints before they are cut to u16. Column 0 and row 0 never
//   pass it;
// - turned back: inverse-mapped. drawRotatedBitMap turns each position of
//   its box back by the angle to find the picture pixel it shows, so no
//   holes appear; drawBitmapWithBlanks carries pixels forward instead;
// - put back: restored, a background pixel copied unchanged from
//   video_buffer_Source into video_buffer_Dest, which erases what an
//   earlier call drew there;
// - drawing box: the turned corners' bounding rectangle widened by one
//   position on every side; picture run (or span): the stretch of a row of
//   the box that shows picture pixels; kernel: the loops that draw the runs
//   on one kind of processor.
//
// Each routine's contract where its arguments leave the visible area. No
// routine checks or reports anything; beyond what their arithmetic defines
// they keep these bounds, so no call writes outside the visible area of
// its frame buffers, reads past the picture, or fails to end:
// - drawPixel, getPixel: no test at all; the caller keeps x in 0-255 and
//   y in 0-191.
// - drawRotatedBitMap: any place, picture size and offset. Only the visible
//   area is touched: background in columns 0-255 and rows 0-191, picture
//   pixels in columns 1-255 and rows 1-191. It reads picture elements below
//   bitmapX + (bitmapY + height) * width only; positions turned back past
//   that show the background. A NaN or infinite angle draws nothing.
// - drawBitmapWithBlanks: stores only what passes the screen test, reads
//   the picture's first 65536 elements at most and never
//   video_buffer_Source; its work is bounded by the picture's visible part.
//   A NaN or infinite angle draws nothing.
// - drawLine: any end points; only the pixels of its path inside the
//   visible area (columns 0-255, rows 0-191) are stored. rand is called
//   three times whatever the points.
// - drawBall, drawBackBall: any centre and radius; every store passes the
//   screen test and the work is bounded by the screen. A NaN radius draws
//   nothing.
// - dist: any four ints; exact where the sum of squares fits an int, the
//   true distance to float precision elsewhere.
//
// Angles are floats in radians; with rows growing downward a growing angle
// turns a picture clockwise on the screen.
#pragma once

#ifndef __cplusplus
#error "dsspin/draw.h declares C++ functions: include it from C++"
#endif

#include <stdint.h>

// The unsigned integers under the names the DS's platform layers give them;
// the same types, so a program may declare them again in the same way.
typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;

// ---- Pixel primitives ----

// Stores `color` as pixel (x, y) of the frame buffer.
void drawPixel(u16* video_buffer, u16 x, u16 y, u16 color);
// Pixel (x, y) of the frame buffer.
u16 getPixel(u16* video_buffer, u16 x, u16 y);

// ---- Rotated picture, turned back ----

// -1 for a negative number, else 1 (0 counts as positive).
int sign(int myNumber);

// 1 when (x4, y4) lies inside the triangle of the three vertices (x1, y1),
// (x2, y2), (x3, y3), else 0: the three cross products have one sign, worked
// in wrapping 32-bit arithmetic. With clockwise vertices (rows growing
// downward) points on an edge are inside, with counter-clockwise ones
// outside.
int pointInTriangle(int x1, int x2, int x3, int y1, int y2, int y3, int x4, int y4);

// Draws the width x height part of `bitmap` that starts at element
// bitmapX + bitmapY * width, turned by `angle` about its centre
// (width / 2, height / 2), with its top left corner at column bufferX, row
// bufferY of video_buffer_Dest before the turn. Every position of the
// drawing box inside the turned outline gets the picture pixel it turns
// back to, with bit 15 set; every other position of the box is put back
// from video_buffer_Source, which erases what the previous call with the
// same place and picture drew.
void drawRotatedBitMap(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX, u16 bufferY,
                       u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width, u8 height, float angle);

// ---- Rotated picture, carried forward ----

// Carries every pixel of the same picture part forward: turns its position
// by `angle` about column height / 2, row width / 2 of the part (the centre
// only when it is square), cuts it to whole pixels and stores it, with bit
// 15 set, at column bufferX + that column and row bufferY + that row of
// video_buffer_Dest. Several pixels may land on one position (the last
// stays) and some positions get none: the blanks. Puts nothing back.
void drawBitmapWithBlanks(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                          u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width, u8 height,
                          float angle);

// ---- Lines, discs and square restores ----

// Draws from (x1, y1) towards (x2, y2) in one colour made from three calls
// of rand (bit 15 set or clear as the products fall): max(|x2 - x1|,
// |y2 - y1|) + 1 pixels, the last one step short of the end on the minor
// axis.
void drawLine(u16* video_buffer, int x1, int y1, int x2, int y2);

// Fills with `color`, stored as it is, the positions (i, j) of the square
// from trunc(x1 - myRadius) below x1 + myRadius (rows likewise) for which
// dist(i, j, x1, y1) < myRadius and that pass the screen test.
void drawBall(u16* video_buffer, int x1, int y1, float myRadius, u16 color);

// The distance between (i, j) and (mx, my), rounded to float.
float dist(int i, int j, int mx, int my);

// Puts back from video_buffer_Source the whole square drawBall visits with
// the same centre and radius, corners included, which erases such a disc.
void drawBackBall(u16* video_buffer_Source, u16* video_buffer_Dest, int x1, int y1,
                  float myRadius);
