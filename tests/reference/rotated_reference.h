// A slow, plain restatement of the rotated-picture renderer, kept beside the
// tests as the oracle that faster or hardened versions are compared against
// bit for bit. Same parameters, same effect on the two frame buffers.
#pragma once

#include "ds.h"

void referenceRotatedBitMap(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                            u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width, u8 height,
                            float angle);
