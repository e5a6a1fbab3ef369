// balls: a disc bouncing over the upper screen's picture. Each frame
// drawBackBall puts the picture back over the square the disc was drawn in,
// from the copy kept off screen, and drawBall draws the disc at its new
// place; nothing else of the screen is touched.
#include "prep.h"

static const int radius = 12;
static const u16 ballColor = 0xFFFF; // white, shown

// Keeps the disc whole on the screen: drawBall never draws column 0 or
// row 0, and the disc reaches radius - 1 pixels from its centre.
static const int lowestX = 1 + radius, highestX = 255 - radius;
static const int lowestY = 1 + radius, highestY = 191 - radius;

// One step along one axis, turning back at the limits.
static void bounce(int* position, int* velocity, int lowest, int highest)
{
    *position += *velocity;
    if (*position < lowest || *position > highest) {
        *velocity = -*velocity;
        *position += 2 * *velocity;
    }
}

int main(void)
{
    prep();

    int x = 40, y = 50;
    int xSpeed = 3, ySpeed = 2;
    drawBall(video_buffer1, x, y, radius, ballColor);
    for (;;) {
        swiWaitForVBlank();
        drawBackBall(video_buffer2, video_buffer1, x, y, radius);
        bounce(&x, &xSpeed, lowestX, highestX);
        bounce(&y, &ySpeed, lowestY, highestY);
        drawBall(video_buffer1, x, y, radius, ballColor);
    }
}
