// Time the host device takes to compose one frame of both screens, VRAM as
// the demo's prep() leaves it, through the model's page map beside a
// search of the four banks for every pixel. Each is
// repeated ten times, interleaved, and the fastest repetition ("_min")
// is the figure: on a shared machine other work only ever adds time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/compose.h"
#include "host/device.h"
#include "model/io.h"
#include "model/vram.h"
#include "prep.h"
#include "registers.h"
#include "repetitions.h"

namespace {

// The plain reader the page map is timed against: out of line, searching
// the banks for the one mapped at the address.
[[gnu::noinline]] uint16_t searchBanks(uint32_t dsAddress)
{
    for (int bank = 0; bank < model::BANK_COUNT; ++bank) {
        const uint32_t address = model::vramBankAddress(bank);
        if (address && dsAddress - address < model::BANK_SIZE)
            return model::vramBankContents(bank)[(dsAddress - address) / 2];
    }
    return 0;
}

// The 256 x 256 bitmap of either engine drawn the plain way, each pixel
// turned through the affine registers and read by the bank search.
void composeBySearch(uint16_t* screens)
{
    const uint32_t engines[2] = {0, ENGINE_B_OFFSET};
    const uint32_t bases[2] = {0x06000000, 0x06200000};
    for (int e = 0; e < 2; ++e) {
        const int32_t pa = static_cast<int16_t>(model::ioValue(REG_BG3PA + engines[e]));
        const int32_t pb = static_cast<int16_t>(model::ioValue(REG_BG3PB + engines[e]));
        const int32_t pc = static_cast<int16_t>(model::ioValue(REG_BG3PC + engines[e]));
        const int32_t pd = static_cast<int16_t>(model::ioValue(REG_BG3PD + engines[e]));
        const int32_t x0 = static_cast<int32_t>(model::ioValue(REG_BG3X + engines[e]));
        const int32_t y0 = static_cast<int32_t>(model::ioValue(REG_BG3Y + engines[e]));
        uint16_t* screen = screens + e * model::SCREEN_PIXELS;
        for (int y = 0; y < model::SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < model::SCREEN_WIDTH; ++x) {
                const int u = (x0 + pa * x + pb * y) >> 8;
                const int v = (y0 + pc * x + pd * y) >> 8;
                uint16_t colour = model::BACKDROP;
                if (u >= 0 && u < 256 && v >= 0 && v < 256) {
                    const uint16_t pixel =
                        searchBanks(bases[e] + 2u * static_cast<uint32_t>(v * 256 + u));
                    if (pixel & 0x8000)
                        colour = pixel & 0x7FFF;
                }
                screen[y * model::SCREEN_WIDTH + x] = colour;
            }
        }
    }
}

class DemoScreens {
public:
    DemoScreens()
    {
        host::start(host::Options{});
        prep();
    }
    ~DemoScreens() { host::stop(); }
};

void composeFrame(benchmark::State& state, void (*compose)(uint16_t*))
{
    static DemoScreens demo;
    std::vector<uint16_t> screens(2 * model::SCREEN_PIXELS);
    for (auto _ : state) {
        compose(screens.data());
        benchmark::DoNotOptimize(screens.data());
        benchmark::ClobberMemory();
    }
}

double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK_CAPTURE(composeFrame, page_map, model::composeScreens)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(composeFrame, bank_search, composeBySearch)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeRepeated(argc, argv))
        return 1;
    {
        // The baseline must draw what the model draws, or the times compare nothing.
        DemoScreens demo;
        std::vector<uint16_t> modelled(2 * model::SCREEN_PIXELS), baseline(modelled.size());
        model::composeScreens(modelled.data());
        composeBySearch(baseline.data());
        if (modelled != baseline) {
            std::fprintf(stderr, "compose_bench: the bank-search baseline draws other screens\n");
            return 1;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
