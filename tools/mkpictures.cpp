// Draws the demo's three pictures procedurally and writes them as PNGs:
//
//   mkpictures DIR    writes DIR/click1.png, DIR/zuvak_fun.png, DIR/splash_bounce.png
//                     and the menu icon DIR/icon.png (mkpictures_icon.cpp)
//
// The PNGs are committed; this is run by hand when a picture is redrawn. Each
// picture is built from layers: a coverage mask (shapes sampled 4 x 4 times a
// pixel, so edges are smooth) and a colour function painted through it.
#include "mkpictures.h"
#include "whole_file.h"

#include "common/five_bits.h"
#include "common/refusal.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb hex(unsigned v) { return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f}; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float smooth(float e0, float e1, float v)
{
    float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Colour stops at positions 0..1 along a gradient.
Rgb ramp(const std::vector<std::pair<float, Rgb>>& stops, float t)
{
    if (t <= stops.front().first)
        return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].first) {
            float u = (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
            return mix(stops[i - 1].second, stops[i].second, smooth(0, 1, u));
        }
    return stops.back().second;
}

struct Image {
    int width, height;
    std::vector<Rgb> pixels;
    Image(int w, int h) : width(w), height(h), pixels(size_t(w) * h, Rgb{0, 0, 0}) {}
    Rgb& at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

using Mask = std::vector<float>;
using Shape = std::function<bool(float x, float y)>;
using Paint = std::function<Rgb(float x, float y)>;

// Fraction of each pixel that the shape covers, from 4 x 4 samples.
Mask coverage(const Image& img, const Shape& inside)
{
    Mask m(img.pixels.size());
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            int hits = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    hits += inside(x + (i + 0.5f) / 4, y + (j + 0.5f) / 4);
            m[size_t(y) * img.width + x] = hits / 16.0f;
        }
    return m;
}

// A box blur run three times is close to a Gaussian: soft shadows and glows.
Mask blurred(const Image& img, Mask m, int radius)
{
    for (int pass = 0; pass < 3; ++pass)
        for (int axis = 0; axis < 2; ++axis) {
            Mask out(m.size());
            int n = axis ? img.height : img.width;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    float sum = 0;
                    for (int d = -radius; d <= radius; ++d) {
                        int k = std::clamp((axis ? y : x) + d, 0, n - 1);
                        sum += axis ? m[size_t(k) * img.width + x] : m[size_t(y) * img.width + k];
                    }
                    out[size_t(y) * img.width + x] = sum / (2 * radius + 1);
                }
            m = out;
        }
    return m;
}

void paint(Image& img, const Mask& m, float opacity, const Paint& colour)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float a = m[size_t(y) * img.width + x] * opacity;
            if (a > 0)
                img.at(x, y) = mix(img.at(x, y), colour(x + 0.5f, y + 0.5f), a);
        }
}

void fill(Image& img, const Paint& colour) { paint(img, Mask(img.pixels.size(), 1.0f), 1, colour); }

// Ordered dithering to the display's 32 levels a channel, inside the mask:
// smooth gradients then show no bands on the DS. The values written are
// exact 5-bit levels, so the converter's rounding keeps them as they are.
void ditherToFiveBits(Image& img, const Mask& where)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (where[size_t(y) * img.width + x] < 0.5f)
                continue;
            float threshold = (bayer[y & 3][x & 3] + 0.5f) / 16 - 0.5f;
            auto level = [&](float v) { return std::round(std::clamp(v * 31 + threshold, 0.0f, 31.0f)) / 31; };
            Rgb& p = img.at(x, y);
            p = {level(p.r), level(p.g), level(p.b)};
        }
}

bool inEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

// Small deterministic generator, so a redraw gives the same pictures.
struct Random {
    unsigned state;
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state & 0xffffff) / float(0x1000000);
    }
};

// Smooth value noise in 0..1 with a few octaves: clouds and nebulae.
float lattice(int x, int y, unsigned seed)
{
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

float noise(float x, float y, unsigned seed)
{
    float total = 0, weight = 0.5f, norm = 0;
    for (int octave = 0; octave < 4; ++octave) {
        int ix = int(std::floor(x)), iy = int(std::floor(y));
        float fx = smooth(0, 1, x - ix), fy = smooth(0, 1, y - iy);
        float top = lattice(ix, iy, seed) + (lattice(ix + 1, iy, seed) - lattice(ix, iy, seed)) * fx;
        float bottom = lattice(ix, iy + 1, seed) + (lattice(ix + 1, iy + 1, seed) - lattice(ix, iy + 1, seed)) * fx;
        total += weight * (top + (bottom - top) * fy);
        norm += weight;
        x *= 2, y *= 2, weight *= 0.5f, seed += 101;
    }
    return total / norm;
}

void stars(Image& img, Random& rnd, int count, float maxY)
{
    Image probe(img.width, img.height);
    for (int i = 0; i < count; ++i) {
        float sx = rnd.next() * img.width, sy = rnd.next() * maxY;
        float r = 0.45f + rnd.next() * 0.7f, bright = 0.5f + rnd.next() * 0.5f;
        Mask m = coverage(img, [&](float x, float y) { return inEllipse(x, y, sx, sy, r, r); });
        paint(img, m, bright, [](float, float) { return hex(0xfff6e0); });
    }
}

// ---- The small picture: a rocket pointing up, the direction it turns from.

Image drawRocket()
{
    Image img(86, 77);
    const float cx = 43;
    fill(img, [&](float x, float y) {
        float d = std::hypot(x - cx, y - 34) / 60;
        Rgb sky = ramp({{0, hex(0x2f5a9a)}, {0.55f, hex(0x1c2d66)}, {1, hex(0x0d1236)}}, d);
        // Teal toward the upper left, violet toward the lower right.
        sky = mix(sky, hex(0x1f7f9a), clamp01(1 - (x + y) / 70) * 0.5f);
        sky = mix(sky, hex(0x5a2a86), clamp01((x + y - 90) / 70) * 0.5f);
        float nebula = smooth(0.45f, 0.8f, noise(x / 22, y / 22, 7));
        sky = mix(sky, hex(0x8a4fb8), nebula * 0.6f);
        sky = mix(sky, hex(0x2aa0a8), smooth(0.5f, 0.85f, noise(x / 16 + 9, y / 16, 11)) * 0.5f);
        float exhaust = std::exp(-std::hypot(x - cx, (y - 68) * 0.8f) / 14);
        return mix(sky, hex(0xff8a3d), exhaust * 0.45f);
    });
    Random rnd{0x5eed1u};
    stars(img, rnd, 14, 77);
    // A small ringed planet low in the corner, lit from the same side.
    const float px = 12, py = 66, pr = 11;
    paint(img, coverage(img, [&](float x, float y) { return inEllipse(x, y, px, py, pr, pr); }), 1, [&](float x, float y) {
        float nx = (x - px) / pr, ny = (y - py) / pr;
        float light = std::max(0.0f, -0.6f * nx - 0.5f * ny + 0.62f * std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny)));
        Rgb band = mix(hex(0x3fbf9f), hex(0xd9c35a), 0.5f + 0.5f * std::sin(ny * 9 + nx));
        return scale(band, 0.2f + 0.9f * light);
    });
    paint(img,
          coverage(img,
                   [&](float x, float y) {
                       float dx = x - px, dy = y - py, u = dx * 0.94f + dy * 0.34f, v = -dx * 0.34f + dy * 0.94f;
                       bool ring = inEllipse(u, v, 0, 0, 19, 5) && !inEllipse(u, v, 0, 0, 14.5f, 3.2f);
                       return ring && (v > 0 || !inEllipse(x, y, px, py, pr, pr));
                   }),
          0.85f, [&](float x, float) { return mix(hex(0xf2e6c4), hex(0x8c7a5a), clamp01((x - px + 19) / 38)); });

    // Flame under the tail: a teardrop, white-hot at the nozzle.
    auto flame = [&](float x, float y) {
        if (y < 54 || y > 75)
            return false;
        float t = (y - 54) / 21;
        float half = 7.5f * std::sqrt(std::max(0.0f, 1 - t)) * (0.6f + 0.4f * (1 - t));
        return std::fabs(x - cx) <= half;
    };
    paint(img, blurred(img, coverage(img, flame), 2), 0.8f, [](float, float) { return hex(0xff5a1f); });
    paint(img, coverage(img, flame), 1, [&](float x, float y) {
        float t = clamp01((y - 54) / 21) + std::fabs(x - cx) / 14;
        return ramp({{0, hex(0xfffbe0)}, {0.35f, hex(0xffd23f)}, {0.75f, hex(0xff7b22)}, {1, hex(0xd9361b)}}, t);
    });

    // Fins: two swept triangles and a middle keel, drawn behind the body.
    auto fins = [&](float x, float y) {
        float dx = std::fabs(x - cx);
        if (y < 36 || y > 58 || dx > 22)
            return false;
        float outer = 10 + (y - 36) * 0.62f; // swept leading edge
        return dx <= std::min(outer, 22.0f) && y <= 58 - std::max(0.0f, dx - 10) * 0.35f;
    };
    paint(img, coverage(img, fins), 1, [&](float x, float y) {
        float lit = 1 - clamp01((x - cx + 22) / 44) * 0.45f;
        return scale(mix(hex(0xe8413c), hex(0x9e1f2a), clamp01((y - 36) / 22)), lit);
    });

    // Body: a cylinder with an ogive nose, lit from the upper left.
    auto bodyHalf = [](float y) {
        if (y < 6 || y > 55)
            return -1.0f;
        if (y < 27)
            return 10.5f * std::sqrt(clamp01((y - 6) / 21) * (2 - clamp01((y - 6) / 21)));
        return 10.5f - std::max(0.0f, y - 50) * 0.4f;
    };
    auto body = [&](float x, float y) { return std::fabs(x - cx) <= bodyHalf(y); };
    paint(img, coverage(img, body), 1, [&](float x, float y) {
        float half = std::max(bodyHalf(y), 1.0f);
        float u = std::clamp((x - cx) / half, -1.0f, 1.0f);
        float shade = 0.35f + 0.75f * std::max(0.0f, std::cos((u + 0.35f) * 1.35f));
        Rgb base = y < 20 ? hex(0xe23b3b) : (y > 46 && y < 49 ? hex(0xb33a3a) : hex(0xe9ecf2));
        // Slightly warmer toward the tail, where the flame lights it.
        Rgb lit = mix(scale(base, shade), scale(hex(0xffb27a), shade), clamp01((y - 20) / 35) * 0.3f);
        float shine = std::pow(std::max(0.0f, 1 - std::fabs(u + 0.45f) * 3.2f), 2) * 0.5f;
        return add(lit, Rgb{shine, shine, shine});
    });
    // The band between nose and body, and the porthole with its glint.
    paint(img, coverage(img, [&](float x, float y) { return body(x, y) && y >= 20 && y < 22; }), 0.55f,
          [](float, float) { return hex(0x3a3f55); });
    paint(img, coverage(img, [&](float x, float y) { return inEllipse(x, y, cx, 31, 5.6f, 5.6f); }), 1,
          [](float, float) { return hex(0x465066); });
    paint(img, coverage(img, [&](float x, float y) { return inEllipse(x, y, cx, 31, 4.2f, 4.2f); }), 1,
          [&](float x, float y) {
              float d = std::hypot(x - (cx - 1.5f), y - 29.5f) / 6;
              return ramp({{0, hex(0xaee8ff)}, {0.5f, hex(0x3c8fd6)}, {1, hex(0x173d7a)}}, d);
          });
    paint(img, coverage(img, [&](float x, float y) { return inEllipse(x, y, cx - 1.6f, 29.4f, 1.3f, 1.0f); }), 0.9f,
          [](float, float) { return hex(0xffffff); });
    ditherToFiveBits(img, Mask(img.pixels.size(), 1.0f));
    return img;
}

// ---- The upper screen: hills at dusk under a setting sun.

// A ridge line as a sum of sines: y of the hilltop at column x.
float ridge(float x, float base, float amp, float phase)
{
    return base - amp * (0.55f * std::sin(x * 0.021f + phase) + 0.3f * std::sin(x * 0.053f + phase * 2.1f) +
                         0.15f * std::sin(x * 0.11f + phase * 3.7f));
}

Image drawDusk()
{
    Image img(256, 192);
    const float sunX = 186, sunY = 104;
    fill(img, [&](float x, float y) {
        Rgb sky = ramp(
            {{0, hex(0x1b1446)}, {0.35f, hex(0x4a2170)}, {0.65f, hex(0xb8416e)}, {0.85f, hex(0xf08a4b)}, {1, hex(0xffd27a)}},
            y / 120);
        float glow = std::exp(-std::hypot(x - sunX, (y - sunY) * 1.4f) / 38);
        // Cooler away from the sun, across the whole width.
        sky = mix(sky, hex(0x3a3a9a), clamp01((sunX - x) / 256) * 0.5f);
        return mix(sky, hex(0xffe2a0), glow * 0.6f);
    });
    // Thin clouds in long streaks, lit pink from below.
    {
        Mask clouds(img.pixels.size());
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                float band = std::exp(-std::pow((y - 62) / 22.0f, 2.0f));
                clouds[size_t(y) * img.width + x] = smooth(0.5f, 0.75f, noise(x / 40.0f, y / 7.0f, 3)) * band;
            }
        paint(img, clouds, 0.6f,
              [&](float x, float y) { return mix(hex(0xe07aa0), hex(0xffc08a), clamp01((y - 40) / 50 + (x - 128) / 512)); });
    }
    Random rnd{0xd05c1u};
    stars(img, rnd, 40, 60);
    paint(img, coverage(img, [&](float x, float y) { return inEllipse(x, y, sunX, sunY, 19, 19); }), 1,
          [&](float, float y) { return mix(hex(0xfff4c8), hex(0xffb35a), clamp01((y - 85) / 38)); });

    // Three hill ranges, paler and bluer with distance.
    struct Range {
        float base, amp, phase;
        Rgb top, bottom;
    };
    const Range ranges[] = {
        {120, 16, 0.4f, hex(0x8a4a7a), hex(0x6b3b6e)},
        {142, 18, 2.2f, hex(0x5a2f5e), hex(0x3d2550)},
        {166, 14, 4.6f, hex(0x2f1d3e), hex(0x1a1228)},
    };
    for (const Range& r : ranges) {
        auto hill = [&](float x, float y) { return y >= ridge(x, r.base, r.amp, r.phase); };
        paint(img, coverage(img, hill), 1, [&](float x, float y) {
            float top = ridge(x, r.base, r.amp, r.phase);
            Rgb c = mix(r.top, r.bottom, clamp01((y - top) / 40));
            // Mottled slopes: light and shadow of the ground's folds.
            c = scale(c, 0.88f + 0.24f * noise(x / 14, y / 9, unsigned(r.base)));
            c = mix(c, hex(0x3d5a96), noise(x / 30 + 5, y / 12, unsigned(r.base) + 1) * 0.5f);
            // Rim light where the slope faces the sun, fading below the crest.
            float slope = ridge(x + 0.5f, r.base, r.amp, r.phase) - ridge(x - 0.5f, r.base, r.amp, r.phase);
            float nx = slope, ny = -1, lx = sunX - x, ly = sunY - top;
            float facing = (nx * lx + ny * ly) / (std::hypot(nx, ny) * std::hypot(lx, ly));
            float rim = std::pow(std::max(0.0f, facing), 4.0f) * std::exp(-(y - top) / 4) * 0.55f;
            // Haze from the low sun, thinner on the nearer ranges.
            float haze = std::exp(-std::hypot(x - sunX, y - sunY) / 60) * (200 - r.base) / 200;
            return mix(mix(c, hex(0xffb070), rim), hex(0xf2a07a), haze * 0.7f);
        });
    }
    ditherToFiveBits(img, Mask(img.pixels.size(), 1.0f));
    return img;
}

// ---- The lower screen: the program's name over bouncing balls.

// A 5 x 9 bitmap font with just the letters of the name: rows 0-1 rise
// above the lowercase height, rows 7-8 hang below the baseline.
struct Glyph {
    char letter;
    const char* rows[9];
};
const Glyph font[] = {
    {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'n', {".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."}},
};

bool glyphPixel(char letter, int gx, int gy)
{
    if (gx < 0 || gx >= 5 || gy < 0 || gy >= 9)
        return false;
    for (const Glyph& g : font)
        if (g.letter == letter)
            return g.rows[gy][gx] == '#';
    return false;
}

// Inside a glyph cell, with the outer corners rounded so the letters read
// as drawn rather than blocky.
bool inText(const std::string& text, float ox, float oy, float cell, float x, float y)
{
    int col = int(std::floor((x - ox) / cell)), row = int(std::floor((y - oy) / cell));
    int letter = col / 6, gx = col % 6;
    if (col < 0 || row < 0 || row > 8 || letter >= int(text.size()) || gx == 5)
        return false;
    auto on = [&](int gx2, int gy2) { return glyphPixel(text[letter], gx2, gy2); };
    float u = (x - ox) / cell - col, v = (y - oy) / cell - row;
    if (!on(gx, row)) {
        // Two strokes meeting only at a corner are joined by a 45-degree
        // fill across the empty cells beside them, so curves stay unbroken.
        for (int sy = -1; sy <= 1; sy += 2)
            for (int sx = -1; sx <= 1; sx += 2)
                if (on(gx + sx, row) && on(gx, row + sy) &&
                    std::fabs(u - (sx + 1) / 2.0f) + std::fabs(v - (sy + 1) / 2.0f) <= 1)
                    return true;
        return false;
    }
    int sx = u < 0.5f ? -1 : 1, sy = v < 0.5f ? -1 : 1;
    // Kept square where the stroke goes on diagonally (filled above).
    if (on(gx + sx, row) || on(gx, row + sy) || on(gx + sx, row + sy))
        return true;
    // A corner with nothing beside it is rounded off.
    const float r = 0.3f;
    float cu = std::fabs(u - 0.5f) - (0.5f - r), cv = std::fabs(v - 0.5f) - (0.5f - r);
    return cu <= 0 || cv <= 0 || std::hypot(cu, cv) <= r;
}

Image drawTitle()
{
    Image img(256, 192);
    fill(img, [](float x, float y) {
        float t = clamp01((x * 0.35f + y) / 250);
        Rgb c = ramp({{0, hex(0x1d6f8c)}, {0.5f, hex(0x2a4a86)}, {1, hex(0x3b2766)}}, t);
        // A soft light behind the name.
        float spot = std::exp(-std::hypot(x - 128, (y - 50) * 1.8f) / 70);
        return mix(c, hex(0x6fb4d8), spot * 0.35f);
    });
    // Floor: a band that darkens toward the bottom edge.
    paint(img, coverage(img, [](float, float y) { return y >= 150; }), 1,
          [](float, float y) { return mix(hex(0x3d3470), hex(0x201a3e), clamp01((y - 150) / 42)); });

    // The bounce: a dotted arc, and the balls with their shadows on the floor.
    struct Ball {
        float x, y, r;
        Rgb colour;
    };
    const Ball balls[] = {
        {34, 128, 16, hex(0xf25c54)},  {98, 156, 10, hex(0x7bd389)}, {150, 131, 13, hex(0xf7b538)},
        {214, 124, 20, hex(0x5aa9e6)}, {240, 166, 7, hex(0xe58ae0)},
    };
    for (int i = 0; i < 22; ++i) {
        float t = i / 21.0f, ax = 34 + t * 180, ay = 128 - 74 * std::sin(t * 3.14159f);
        paint(img, coverage(img, [&](float x, float y) { return inEllipse(x, y, ax, ay, 1.3f, 1.3f); }), 0.45f,
              [](float, float) { return hex(0xe8f0ff); });
    }
    for (const Ball& b : balls) {
        Mask shadow = coverage(img, [&](float x, float y) {
            return inEllipse(x, y, b.x + 3, std::max(b.y + b.r, 150.0f) + 3, b.r * 1.1f, b.r * 0.3f);
        });
        paint(img, blurred(img, shadow, 2), 0.5f, [](float, float) { return hex(0x0c0820); });
        paint(img, coverage(img, [&](float x, float y) { return inEllipse(x, y, b.x, b.y, b.r, b.r); }), 1,
              [&](float x, float y) {
                  float nx = (x - b.x) / b.r, ny = (y - b.y) / b.r;
                  float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
                  float diffuse = std::max(0.0f, -0.45f * nx - 0.55f * ny + 0.7f * nz);
                  float shine = std::pow(std::max(0.0f, -0.3f * nx - 0.4f * ny + 0.87f * nz), 24.0f);
                  Rgb c = scale(b.colour, 0.3f + 0.8f * diffuse);
                  return add(c, Rgb{shine * 0.8f, shine * 0.8f, shine * 0.8f});
              });
    }

    // The name: drop shadow, dark outline, then a warm gradient with a gloss.
    const std::string name = "dsspin";
    const float cell = 6, ox = 128 - (6 * 6 - 1) * cell / 2, oy = 22;
    auto text = [&](float x, float y) { return inText(name, ox, oy, cell, x, y); };
    auto outline = [&](float x, float y) {
        for (int k = 0; k < 12; ++k) {
            float a = k * 3.14159f / 6;
            if (text(x + 2.2f * std::cos(a), y + 2.2f * std::sin(a)))
                return true;
        }
        return text(x, y);
    };
    paint(img, blurred(img, coverage(img, [&](float x, float y) { return outline(x - 4, y - 5); }), 2), 0.55f,
          [](float, float) { return hex(0x0a0618); });
    paint(img, coverage(img, outline), 1, [](float, float) { return hex(0x241338); });
    paint(img, coverage(img, text), 1, [&](float x, float y) {
        float t = clamp01((y - oy) / (9 * cell));
        Rgb c = ramp({{0, hex(0xfff3b0)}, {0.45f, hex(0xffc445)}, {0.8f, hex(0xff7a2f)}, {1, hex(0xe0452b)}}, t);
        // A soft sheen sweeping across the word.
        float sheen = std::exp(-std::pow((x - ox) * 0.4f - (y - oy) - 30, 2.0f) / 300) * 0.25f;
        return add(c, Rgb{sheen, sheen, sheen});
    });
    ditherToFiveBits(img, Mask(img.pixels.size(), 1.0f));
    return img;
}

// ---- Output

unsigned char to8(float v) { return (unsigned char)std::lround(clamp01(v) * 255); }

size_t distinctFifteenBitColours(const Image& img)
{
    std::set<unsigned> colours;
    for (const Rgb& p : img.pixels) {
        colours.insert(tools::fifteenBitColour(to8(p.r), to8(p.g), to8(p.b)));
    }
    return colours.size();
}

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// The PNG file's bytes, made in memory so that writing them can only fail
// for a reason the system gives.
std::vector<uint8_t> encodePng(const RgbaImage& img, bool withAlpha)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png, info, img.width, img.height, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (!withAlpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // rows hold RGBA; the file gets RGB
    for (int y = 0; y < img.height; ++y)
        png_write_row(png, &img.rgba[size_t(y) * img.width * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

RgbaImage toRgba(const Image& img)
{
    RgbaImage out{img.width, img.height, std::vector<uint8_t>(img.pixels.size() * 4)};
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        const Rgb p = img.pixels[i];
        out.rgba[i * 4] = to8(p.r), out.rgba[i * 4 + 1] = to8(p.g), out.rgba[i * 4 + 2] = to8(p.b);
        out.rgba[i * 4 + 3] = 255;
    }
    return out;
}

} // namespace

// The four pictures written as the build tools write every file
// (files/whole_file.h): each whole or not at all, all checked before any
// is replaced and then replaced together; a link in a picture's place is
// refused, never written through.
int main(int argc, char** argv)
{
    files::removeTemporariesOnEndingSignals();
    if (argc != 2) {
        tools::report("mkpictures", "usage: mkpictures DIR");
        return tools::kBadUsage;
    }
    const std::string dir = argv[1];
    const std::pair<const char*, Image> pictures[] = {
        {"click1.png", drawRocket()}, {"zuvak_fun.png", drawDusk()}, {"splash_bounce.png", drawTitle()}};
    constexpr size_t COUNT = std::size(pictures) + 1;
    std::string paths[COUNT], notes[COUNT];
    std::vector<uint8_t> encoded[COUNT];
    for (size_t k = 0; k < std::size(pictures); ++k) {
        const auto& [name, img] = pictures[k];
        paths[k] = dir + "/" + name;
        encoded[k] = encodePng(toRgba(img), false);
        notes[k] = std::to_string(img.width) + " x " + std::to_string(img.height) + ", " +
                   std::to_string(distinctFifteenBitColours(img)) + " colours";
    }
    paths[COUNT - 1] = dir + "/icon.png";
    encoded[COUNT - 1] = encodePng(drawIcon(), true);
    notes[COUNT - 1] = "32 x 32, the menu icon";

    return tools::runTool("mkpictures", [&] {
        files::NewFile outputs[COUNT];
        files::NewFile* list[COUNT];
        std::string why;
        for (size_t k = 0; k < COUNT; ++k) {
            list[k] = &outputs[k];
            if (encoded[k].empty())
                why = "libpng could not encode it";
            if (!why.empty() || !outputs[k].open(paths[k].c_str(), files::Links::REFUSE, why) ||
                !files::writeAll(outputs[k].fd(), encoded[k].data(), encoded[k].size(), why))
                tools::fail("cannot write " + paths[k] + ": " + why + files::discardAll(list, k + 1));
        }
        size_t failed = 0;
        if (!files::publishTogether(list, COUNT, why, failed))
            tools::fail("cannot write " + paths[failed] + ": " + why);
        for (size_t k = 0; k < COUNT; ++k)
            std::printf("%s: %s\n", paths[k].c_str(), notes[k].c_str());
    });
}
