// The algorithm step by step, the baseline the renderer's speed is quoted
// against (see literal.cpp for what it leaves out).
#pragma once

#include "ds.h"

void literalRotatedBitMap(u16* video_buffer_Source, u16* video_buffer_Dest, u16 bufferX,
                          u16 bufferY, u16* bitmap, u8 bitmapX, u8 bitmapY, u16 width, u8 height,
                          float angle);
