// Software drawing into 16-bit frame buffers. A frame buffer is 256 pixels
// to a row; pixel (x, y) is element y * 256 + x. The screen test used by the
// clipping routines admits columns 1-255 and rows 1-191.
#include "prep.h"

// ---- Pixel primitives and the inverse-mapped rotated renderer ----

// ---- Forward-mapped rotation, lines and discs ----
