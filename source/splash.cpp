#include "prep.h"

// One full-screen picture, 256 x 192 pixels of 16 bits, copied by DMA.
void splashImage(u16* video_buffer1, u32* imageName) { dmaCopy(imageName, video_buffer1, 98304); }
