// The demo's shared declarations: the three frame buffers and every function
// of the program. A frame buffer is a u16 pointer to pixel (0, 0) of a grid
// 256 pixels wide; pixel (x, y) is element y * 256 + x.
//
// The names here are the program's interface, fixed, and some read oddly:
// the frame buffers are numbered 1, 2 and 4 (there is no 3); wait() counts
// vertical blanks although its argument says milliseconds; splashImage()
// copies a whole 256 x 192 picture given as u32* imageName, not a name;
// myRadius and myNumber are plain a radius and a number. The pictures'
// symbols (click1_img_bin and the others, from data/click1.png and so on)
// carry the converter's _img_bin suffix. They stay as they are.
#pragma once

#include "ds.h"

extern u16* video_buffer1; // what the upper screen shows
extern u16* video_buffer2; // off-screen copy of the upper screen's background
extern u16* video_buffer4; // what the lower screen shows

// Demo application
void prep(void);
void run(void);
void wait(u16 milliSecs);
void splashImage(u16* video_buffer1, u32* imageName);

// The drawing routines (source/draw.cpp, whose opening comment gives the
// pixel format, the words used and each routine's bounds).

// Pixel primitives
void drawPixel(u16* video_buffer, u16 x, u16 y, u16 color);
u16 getPixel(u16* video_buffer, u16 x, u16 y);

// Rotated bitmap renderer (inverse-mapped, restores the background around it)
int sign(int myNumber);
int pointInTriangle(int x1, int x2, int x3, int y1, int y2, int y3, int x4, int y4);
void drawRotatedBitMap(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                       u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width,
                       u8 height, float angle);

// Forward-mapped rotated bitmap
void drawBitmapWithBlanks(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                          u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width,
                          u8 height, float angle);

// Lines, discs and square restores
void drawLine(u16* video_buffer, int x1, int y1, int x2, int y2);
void drawBall(u16* video_buffer, int x1, int y1, float myRadius, u16 color);
float dist(int i, int j, int mx, int my);
void drawBackBall(u16* video_buffer_Source, u16* video_buffer_Dest, int x1, int y1,
                  float myRadius);
