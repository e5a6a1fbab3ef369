#include "prep.h"

#include "click1_img_bin.h"

// The endless frame loop: redraw the small picture turned by the current
// angle (restoring the background around it), step the angle, wait a frame.
void run(void)
{
    float angle = 0;
    for (;;) {
        drawRotatedBitMap(video_buffer2, video_buffer1, 50, 80, (u16*)click1_img_bin, 0, 0, 86, 77,
                          angle);
        // The step is added in double and rounded back, so it is a whole
        // number of float spacings; past 2^19 the angle stops changing.
        angle = (float)((double)angle + 0.02);
        swiWaitForVBlank();
    }
}
