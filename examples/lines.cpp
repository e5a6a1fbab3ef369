// lines: a fan of lines from the middle of the upper screen out to its
// edge, one more line each frame, each in the random colour drawLine picks
// for it. The colour's top bit is random too, so about half the lines are
// transparent and show the display's black backdrop. Once the fan has gone
// all the way round, the screen is wiped and a new fan starts.
#include "prep.h"

static const int centreX = 128;
static const int centreY = 96;

// The edge is walked clockwise from the top-left corner, 8 pixels a line:
// 32 lines along the top, 24 down the right, 32 along the bottom and 24 up
// the left. Every end point lies on the screen, as drawLine needs.
static const int linesPerFan = 112;

static void fanEnd(int k, int* x, int* y)
{
    if (k < 32) {
        *x = 8 * k;
        *y = 0;
    } else if (k < 56) {
        *x = 255;
        *y = 8 * (k - 32);
    } else if (k < 88) {
        *x = 255 - 8 * (k - 56);
        *y = 191;
    } else {
        *x = 0;
        *y = 191 - 8 * (k - 88);
    }
}

int main(void)
{
    prep();

    for (int k = 0;; k = (k + 1) % linesPerFan) {
        // A new fan starts on the clean picture kept off screen.
        if (k == 0)
            splashImage(video_buffer1, (u32*)video_buffer2);
        int x, y;
        fanEnd(k, &x, &y);
        drawLine(video_buffer1, centreX, centreY, x, y);
        swiWaitForVBlank();
    }
}
