// One fixed scene drawn with every drawing routine, handed in as a table so
// that the consumer draws it with the library and the tests with their
// oracles: both frame buffers (the shown rows and the background under
// them), and the distances, must then agree bit for bit.
#pragma once

#include <dsspin/draw.h>

#include <cstdlib>
#include <cstring>

struct SceneRoutines {
    void (*drawPixel)(u16*, u16, u16, u16);
    u16 (*getPixel)(u16*, u16, u16);
    void (*drawRotatedBitMap)(u16*, u16*, u16, u16, u16*, u8, u8, u16, u8, float);
    void (*drawBitmapWithBlanks)(u16*, u16*, u16, u16, u16*, u8, u8, u16, u8, float);
    void (*drawLine)(u16*, int, int, int, int);
    void (*drawBall)(u16*, int, int, float, u16);
    void (*drawBackBall)(u16*, u16*, int, int, float);
    float (*dist)(int, int, int, int);
};

// 256 x 384: the shown screen, then its background, as the demo lays them.
const int kSceneElements = 256 * 384;
const int kSceneDistances = 4;
// Turns of the picture, each drawn both ways; its angles are whole 64ths
// of a radian, which no compiler's reordering can change.
const int kSceneTurns = 200;
// Angles, in 64ths of a radian, at which the forward mapping of the whole
// 41 x 29 picture lands a pixel on another row or column when a product is
// fused into the sum that follows it (found by comparing fmaf with the
// rounded product): what the library's own flags must prevent.
const int kSceneFusedAngles[] = {2317, 2716, 7300, 11935, 16607};
const int kSceneFused = sizeof kSceneFusedAngles / sizeof kSceneFusedAngles[0];
const int kSceneSteps = 2 * kSceneTurns + kSceneFused + 1;

struct SceneOutput {
    u16 frames[kSceneElements];
    float distances[kSceneDistances];
    u32 sums[kSceneSteps]; // of both frame buffers after each step, to find the first that differs
};

inline u32 sceneSum(const u16* frames)
{
    u32 sum = 2166136261u;
    for (int i = 0; i < kSceneElements; i++)
        sum = (sum ^ frames[i]) * 16777619u;
    return sum;
}

inline void drawScene(const SceneRoutines& r, SceneOutput& out)
{
    u16* shown = out.frames;
    u16* background = out.frames + 256 * 192;
    for (int i = 0; i < 256 * 192; i++) {
        shown[i] = (u16)(i * 7);
        background[i] = (u16)(0x8000 | (i % 256) | (i / 256) << 8);
    }
    static u16 picture[41 * 29 + 5];
    for (int i = 0; i < 41 * 29 + 5; i++)
        picture[i] = (u16)(i * 2654435761u >> 17);

    // Every turn at a place of its own, some across the screen's edges.
    int step = 0;
    for (int k = 0; k < kSceneTurns; k++) {
        float angle = (float)(k - 20) / 64.0f;
        u16 x = (u16)(k * 37 % 270 - 10), y = (u16)(k * 53 % 200 - 8);
        r.drawRotatedBitMap(background, shown, x, y, picture, 3, 1, 41, (u8)(28 - k % 3), angle);
        out.sums[step++] = sceneSum(out.frames);
        r.drawBitmapWithBlanks(background, shown, y, x, picture, 0, 0, (u16)(41 - k % 4), 29,
                               angle);
        out.sums[step++] = sceneSum(out.frames);
    }

    for (int angle : kSceneFusedAngles) {
        r.drawBitmapWithBlanks(background, shown, 100, 80, picture, 0, 0, 41, 29,
                               (float)angle / 64.0f);
        out.sums[step++] = sceneSum(out.frames);
    }

    std::srand(7);
    r.drawLine(shown, 10, 10, 200, 150);
    r.drawLine(shown, -50, 300, 400, -20);
    r.drawLine(shown, 255, 0, 0, 191);
    r.drawLine(shown, 128, 96, 128, 96);

    r.drawBall(shown, 60, 60, 20.5f, 0xFFFF);
    r.drawBall(shown, 250, 5, 30.0f, 0x801F);
    r.drawBackBall(background, shown, 60, 60, 10.25f);

    r.drawPixel(shown, 5, 5, 0x1234);
    r.drawPixel(shown, 6, 5, r.getPixel(background, 6, 5));
    out.sums[step++] = sceneSum(out.frames);

    const int points[kSceneDistances][4] = {
        {0, 0, 3, 4}, {7, -2, -5, 11}, {1000, -2000, -3000, 5000}, {30000, 0, 0, -20000}};
    for (int i = 0; i < kSceneDistances; i++)
        out.distances[i] = r.dist(points[i][0], points[i][1], points[i][2], points[i][3]);
}
