// Time per call of the forward-mapped rotation: the demo's picture, and a
// 65535 x 255 picture on the screen and far off it, whose cost is bounded
// by the part of it that can land on the screen.
#include "prep.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void drawBlanks(benchmark::State& state, u16 bufferX, u16 bufferY, u16 width, u8 height,
                float angle)
{
    std::vector<u16> screen(256 * 192);
    std::vector<u16> picture(65536, 0x1234);
    for (auto _ : state) {
        drawBitmapWithBlanks(nullptr, screen.data(), bufferX, bufferY, picture.data(), 0, 0, width,
                             height, angle);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(drawBlanks, demo_half_radian, 50, 80, 86, 77, 0.5f)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawBlanks, wide_on_screen, 0, 0, 65535, 255, 0.0f)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawBlanks, wide_far_off, 60000, 60000, 65535, 255, 0.0f)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
