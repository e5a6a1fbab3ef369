// Time per call of each drawing routine at the picture sizes of sizes.h,
// from 16 x 16 to 256 x 192, on a frame buffer laid out as on the DS (the
// clean background right below the shown rows). The turning routines'
// figures are averaged over the angles of sizes.h.
#include "repetitions.h"
#include "sizes.h"

#include "rotated/choice.h"
#include "zuvak_fun_img_bin.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Scene {
    std::vector<u16> frame = std::vector<u16>(384 * 256);
    std::vector<u16> picture = std::vector<u16>(256 * 192);

    Scene()
    {
        std::memcpy(frame.data(), zuvak_fun_img_bin, 256 * 192 * 2);
        std::memcpy(frame.data() + 256 * 192, zuvak_fun_img_bin, 256 * 192 * 2);
        std::memcpy(picture.data(), zuvak_fun_img_bin, 256 * 192 * 2);
    }
};

void drawCase(benchmark::State& state, Scene* scene, const sizes::Routine* routine,
              sizes::Size size)
{
    u16* screen = scene->frame.data();
    for (auto _ : state) {
        for (int k = 0; k < routine->calls; k++)
            routine->draw(screen + 256 * 192, screen, scene->picture.data(), size,
                          sizes::angle(k));
        benchmark::DoNotOptimize(screen[96 * 256 + 128]);
        benchmark::ClobberMemory();
    }
    // Seconds per call, shown as `call`.
    state.counters["call"] =
        benchmark::Counter(routine->calls, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    if (!initializeRepeated(argc, argv))
        return 1;
    static Scene scene;
    for (const sizes::Routine& routine : sizes::kRoutines)
        for (sizes::Size size : sizes::kSizes) {
            std::string name = std::string(routine.name) + "/" + std::to_string(size.width) + "x" +
                               std::to_string(size.height);
            benchmark::RegisterBenchmark(name.c_str(), drawCase, &scene, &routine, size)
                ->Unit(benchmark::kMicrosecond)
                ->ComputeStatistics("min", fastest);
        }
    std::printf("drawRotatedBitMap's kernel: %s\n", dsspin::detail::rotatedKernelInUse());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
