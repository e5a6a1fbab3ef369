// The menu icon, drawn as pixel art: at 32 x 32 every pixel shows, so each
// shape decides whole pixels (by the larger part of 4 x 4 samples) and takes
// a colour of a fixed palette, with a dark outline round the rocket so that
// it stands out against any menu.
#include "mkpictures.h"

#include "common/five_bits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

constexpr int kSize = 32;
constexpr float kCentre = 16;

enum Colour : uint8_t {
    Clear,
    Outline,
    Sky,
    Glow,
    Star,
    BodyLight,
    BodyMid,
    BodyDark,
    Red,
    RedDark,
    Window,
    Glint,
    FlameWhite,
    FlameYellow,
    FlameOrange,
    FlameRed,
    ColourCount
};

// As 0xRRGGBB; each channel is snapped to the display's 5 bits when written.
constexpr std::array<uint32_t, ColourCount> kPalette = {
    0x000000, 0x10122e, 0x1a2456, 0x2c4a8c, 0xfff6e0, 0xeef0f5, 0xb4bccb, 0x6f7890,
    0xe23b3b, 0x9a1f2a, 0x3c8fd6, 0xbfefff, 0xfff6c8, 0xffc83a, 0xff7420, 0xd8341c,
};

using Shape = std::function<bool(float x, float y)>;
using Grid = std::array<uint8_t, kSize * kSize>;

bool covers(const Shape& shape, int x, int y)
{
    int hits = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            hits += shape(x + (i + 0.5f) / 4, y + (j + 0.5f) / 4);
    return hits >= 8;
}

// Paints `colourAt` (given a pixel's centre) wherever `shape` covers.
void paint(Grid& grid, const Shape& shape, const std::function<Colour(float x, float y)>& colourAt)
{
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (covers(shape, x, y))
                grid[y * kSize + x] = colourAt(x + 0.5f, y + 0.5f);
}

bool inDisc(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) <= r; }

float bodyHalf(float y)
{
    if (y < 2.5f || y > 24)
        return -1;
    if (y < 12) {
        const float t = (y - 2.5f) / 9.5f; // an ogive nose
        return 5.2f * std::sqrt(t * (2 - t));
    }
    return 5.2f - std::max(0.0f, y - 22) * 0.6f;
}

bool inBody(float x, float y) { return std::fabs(x - kCentre) <= bodyHalf(y); }

bool inFins(float x, float y)
{
    const float dx = std::fabs(x - kCentre);
    if (y < 16.5f || y > 26)
        return false;
    return dx <= std::min(5 + (y - 16.5f) * 0.8f, 10.5f) && y <= 26 - std::max(0.0f, dx - 5) * 0.4f;
}

bool inNozzle(float x, float y) { return y >= 23.5f && y < 26 && std::fabs(x - kCentre) <= 3; }

bool inFlame(float x, float y)
{
    if (y < 25.5f || y > 31.5f)
        return false;
    const float t = (y - 25.5f) / 6;
    return std::fabs(x - kCentre) <= 3.6f * std::sqrt(1 - t) * (0.65f + 0.35f * (1 - t));
}

bool inRocket(float x, float y) { return inBody(x, y) || inFins(x, y) || inNozzle(x, y); }

Grid drawGrid()
{
    Grid grid{};
    // A rounded tile of night sky, lighter behind the rocket.
    paint(
        grid,
        [](float x, float y) {
            const float dx = std::max(std::fabs(x - 16) - 10, 0.0f), dy = std::max(std::fabs(y - 16) - 10, 0.0f);
            return std::hypot(dx, dy) <= 6;
        },
        [](float, float) { return Sky; });
    paint(
        grid, [](float x, float y) { return inDisc(x, y, 16, 14, 12.5f) && (x > 3 && x < 29); },
        [](float, float) { return Glow; });
    for (auto [x, y] : {std::pair{5, 6}, {26, 5}, {4, 17}, {27, 17}, {7, 27}, {24, 28}, {10, 3}})
        grid[y * kSize + x] = Star;

    // The outline first: every pixel next to the rocket, the flame aside.
    Grid rocket{};
    paint(rocket, inRocket, [](float, float) { return Red; });
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int nx = x + i, ny = y + j;
                    if (nx >= 0 && nx < kSize && ny >= 0 && ny < kSize && rocket[ny * kSize + nx])
                        grid[y * kSize + x] = Outline;
                }

    paint(grid, inFlame, [](float x, float y) {
        const float heat = (y - 25.5f) / 6 + std::fabs(x - kCentre) / 5;
        return heat < 0.3f ? FlameWhite : heat < 0.6f ? FlameYellow : heat < 0.9f ? FlameOrange : FlameRed;
    });
    // Fins red, darker on the side away from the light (upper left).
    paint(grid, inFins, [](float x, float) { return x < kCentre ? Red : RedDark; });
    paint(grid, inNozzle, [](float, float) { return BodyDark; });
    paint(grid, inBody, [](float x, float y) {
        const float u = (x - kCentre) / std::max(bodyHalf(y), 1.0f);
        if (y < 10)
            return u < 0.35f ? Red : RedDark;
        return u < 0.15f ? BodyLight : u < 0.6f ? BodyMid : BodyDark;
    });
    // The porthole: a dark frame, blue glass, one glint.
    paint(
        grid, [](float x, float y) { return inDisc(x, y, kCentre, 15, 2.9f); }, [](float, float) { return Outline; });
    paint(
        grid, [](float x, float y) { return inDisc(x, y, kCentre, 15, 1.9f); }, [](float, float) { return Window; });
    grid[14 * kSize + 15] = Glint;
    return grid;
}

// The display's level nearest `channel`, written back at 8 bits.
uint8_t fiveBitLevel(uint32_t channel)
{
    const unsigned level = tools::toFiveBits(channel);
    return uint8_t(level << 3 | level >> 2);
}

} // namespace

RgbaImage drawIcon()
{
    const Grid grid = drawGrid();
    RgbaImage icon{kSize, kSize, std::vector<uint8_t>(kSize * kSize * 4)};
    for (int i = 0; i < kSize * kSize; ++i) {
        const uint32_t rgb = kPalette[grid[i]];
        uint8_t* p = &icon.rgba[i * 4];
        p[0] = fiveBitLevel(rgb >> 16 & 255);
        p[1] = fiveBitLevel(rgb >> 8 & 255);
        p[2] = fiveBitLevel(rgb & 255);
        p[3] = grid[i] == Clear ? 0 : 255;
        if (grid[i] == Clear)
            p[0] = p[1] = p[2] = 0;
    }
    return icon;
}
