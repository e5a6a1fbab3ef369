// The demo's shared declarations: the three frame buffers and every function
// of the program, the drawing routines included. A frame buffer is a u16
// pointer to pixel (0, 0) of a grid 256 pixels wide; pixel (x, y) is
// element y * 256 + x.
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
// The drawing routines, from the drawing library, whose header is their
// manual: pixel format, frame-buffer layout and each routine's contract.
#include "dsspin/draw.h"

extern u16* video_buffer1; // what the upper screen shows
extern u16* video_buffer2; // off-screen copy of the upper screen's background
extern u16* video_buffer4; // what the lower screen shows

// Demo application
void prep(void);
void run(void);
void wait(u16 milliSecs);
void splashImage(u16* video_buffer1, u32* imageName);
