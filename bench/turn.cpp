#include "turn.h"

#include "click1_img_bin.h"
#include "literal.h"
#include "prep.h"
#include "reference/rotated_reference.h"
#include "support/turn.h"
#include "zuvak_fun_img_bin.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBufferX = 50, kBufferY = 80, kWidth = 86, kHeight = 77;

struct Scene {
    u16 frame[384 * 256];
    u16 picture[kWidth * kHeight];
    u16 paddedPicture[65536]; // the picture, then zeros up to any 16-bit element number
    float angles[kTurnPasses];
    pixman_image_t* shown;
    pixman_image_t* background;
    pixman_image_t* small;

    Scene()
    {
        std::memcpy(frame, zuvak_fun_img_bin, 256 * 192 * 2);
        std::memcpy(frame + 256 * 192, zuvak_fun_img_bin, 256 * 192 * 2);
        std::memcpy(picture, click1_img_bin, sizeof picture);
        std::memcpy(paddedPicture, click1_img_bin, sizeof picture);
        std::memset(paddedPicture + kWidth * kHeight, 0, sizeof paddedPicture - sizeof picture);
        float angle = 0;
        for (float& a : angles) {
            a = angle;
            angle = nextAngle(angle);
        }
        // The images only describe the buffers; pixman reads and writes
        // the same memory the other renderers do.
        shown = pixman_image_create_bits(PIXMAN_a1r5g5b5, 256, 192, (uint32_t*)frame, 512);
        background = pixman_image_create_bits(PIXMAN_a1r5g5b5, 256, 192,
                                              (uint32_t*)(frame + 256 * 192), 512);
        small = pixman_image_create_bits(PIXMAN_a1r5g5b5, kWidth, kHeight, (uint32_t*)picture,
                                         kWidth * 2);
        pixman_image_set_filter(small, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(small, PIXMAN_REPEAT_NONE);
    }
};

Scene& scene()
{
    static Scene* theScene = new Scene;
    return *theScene;
}

} // namespace

const float* turnAngles() { return scene().angles; }
u16* frameBuffer() { return scene().frame; }
u16* shownScreen() { return scene().frame; }
u16* cleanBackground() { return scene().frame + 256 * 192; }
u16* smallPicture() { return scene().picture; }

void drawWithRenderer(float angle)
{
    drawRotatedBitMap(cleanBackground(), shownScreen(), kBufferX, kBufferY, smallPicture(), 0, 0,
                      kWidth, kHeight, angle);
}

void drawWithReference(float angle)
{
    referenceRotatedBitMap(cleanBackground(), shownScreen(), kBufferX, kBufferY, smallPicture(), 0,
                           0, kWidth, kHeight, angle);
}

void drawWithLiteral(float angle)
{
    literalRotatedBitMap(cleanBackground(), shownScreen(), kBufferX, kBufferY,
                         scene().paddedPicture, 0, 0, kWidth, kHeight, angle);
}

// The same job done the way a graphics library does it: put the whole box
// around the turned corners back from the background, then composite the
// picture over it through the inverse turn, sampling the nearest pixel.
void drawWithPixman(float angle)
{
    Scene& s = scene();
    const float cosine = (float)std::cos((double)angle), sine = (float)std::sin((double)angle);
    const int cx = kWidth / 2, cy = kHeight / 2;
    const int cornerX[4] = {-cx, kWidth - cx, kWidth - cx, -cx};
    const int cornerY[4] = {-cy, -cy, kHeight - cy, kHeight - cy};
    int left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);
    for (int k = 0; k < 4; k++) {
        int x = (int)(cornerX[k] * cosine - cornerY[k] * sine) + cx;
        int y = (int)(cornerX[k] * sine + cornerY[k] * cosine) + cy;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const int boxX = kBufferX + left - 1, boxY = kBufferY + top - 1;
    const int boxWidth = right - left + 3, boxHeight = bottom - top + 3;
    pixman_image_composite32(PIXMAN_OP_SRC, s.background, nullptr, s.shown, boxX, boxY, 0, 0, boxX,
                             boxY, boxWidth, boxHeight);

    // Screen point (X, Y) shows picture point
    // (cos (X - Xc) + sin (Y - Yc) + cx, cos (Y - Yc) - sin (X - Xc) + cy).
    // pixman samples at pixel centres and takes the pixel the point falls
    // in, so the centre moves by half a pixel both ways; what is left
    // differs from the renderer only where it truncates negative values.
    const double centreX = kBufferX + cx + 0.5, centreY = kBufferY + cy + 0.5;
    pixman_transform_t turn;
    pixman_transform_init_identity(&turn);
    turn.matrix[0][0] = pixman_double_to_fixed(cosine);
    turn.matrix[0][1] = pixman_double_to_fixed(sine);
    turn.matrix[0][2] = pixman_double_to_fixed(cx - cosine * centreX - sine * centreY);
    turn.matrix[1][0] = pixman_double_to_fixed(-sine);
    turn.matrix[1][1] = pixman_double_to_fixed(cosine);
    turn.matrix[1][2] = pixman_double_to_fixed(cy + sine * centreX - cosine * centreY);
    pixman_image_set_transform(s.small, &turn);
    pixman_image_composite32(PIXMAN_OP_OVER, s.small, nullptr, s.shown, boxX, boxY, 0, 0, boxX,
                             boxY, boxWidth, boxHeight);
}
