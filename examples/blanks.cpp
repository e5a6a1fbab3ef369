// blanks: one picture turning on both screens, drawn the two ways the
// drawing module knows. Above, drawRotatedBitMap maps every screen position
// back into the picture, so the turned picture is solid. Below,
// drawBitmapWithBlanks carries every picture pixel forward and cuts its new
// position to whole pixels: away from the right angles some positions get
// no pixel at all and keep the background, a scatter of blanks.
#include "prep.h"

#include "click1_img_bin.h"

// Magenta is nowhere in the picture, so every blank shows as a bright dot.
static const u16 backgroundColor = 0x8000 | (31 << 10) | 31;

// Where the forward-mapped picture can reach: drawBitmapWithBlanks turns
// about the picture point (38.5, 43), whose farthest corner is 63.3 pixels
// away; cutting to whole pixels adds at most one more.
static const int lowerCentreX = 128;
static const int lowerCentreY = 96;
static const float lowerReach = 66;

// prep() maps both screens and the upper screen's off-screen copy; here all
// three get the same plain background. The copy then serves as the clean
// background of the lower screen too, as the element numbers match.
static void plainBackgrounds(void)
{
    for (int i = 0; i < 256 * 192; i++)
        video_buffer2[i] = backgroundColor;
    splashImage(video_buffer1, (u32*)video_buffer2);
    splashImage(video_buffer4, (u32*)video_buffer2);
}

int main(void)
{
    prep();
    plainBackgrounds();

    float angle = 0;
    for (;;) {
        // Centre (43, 38) of the picture at (128, 96): the renderer restores
        // its own box around the picture from the copy.
        drawRotatedBitMap(video_buffer2, video_buffer1, 85, 58, (u16*)click1_img_bin, 0, 0, 86, 77,
                          angle);

        // The forward mapping only ever adds pixels, so the last frame's
        // picture is wiped first; otherwise it would fill the blanks. Its
        // pivot lands at (128.5, 96), on the upper picture's centre.
        drawBackBall(video_buffer2, video_buffer4, lowerCentreX, lowerCentreY, lowerReach);
        drawBitmapWithBlanks(video_buffer2, video_buffer4, 90, 53, (u16*)click1_img_bin, 0, 0, 86,
                             77, angle);

        angle = (float)((double)angle + 0.02);
        swiWaitForVBlank();
    }
}
