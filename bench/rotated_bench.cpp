// Time per call of the rotated-picture renderer beside the algorithm written
// step by step (the baseline), the plain oracle and pixman, each doing the
// demo's pass over one full turn (the 315 angles the loop draws, every
// iteration), then the ratios from this same run.
#include "turn.h"
#include "repetitions.h"

#include "rotated/choice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

void drawTurn(benchmark::State& state, void (*draw)(float))
{
    const float* angles = turnAngles();
    for (auto _ : state) {
        for (int pass = 0; pass < kTurnPasses; pass++)
            draw(angles[pass]);
        benchmark::DoNotOptimize(shownScreen()[118 * 256 + 93]);
        benchmark::ClobberMemory();
    }
    // Seconds per call, shown as `call`.
    state.counters["call"] = benchmark::Counter(
        kTurnPasses, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(drawTurn, renderer, drawWithRenderer)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(drawTurn, literal, drawWithLiteral)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(drawTurn, reference, drawWithReference)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(drawTurn, pixman, drawWithPixman)->ComputeStatistics("min", fastest);

// Keeps the time per turn of each benchmark (the fastest repetition, or the
// one run when not repeated) so that the ratios come from the run just shown.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanosPerTurn;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            bool least = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (least || single)
                nanosPerTurn[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * nanosPerUnit(run.time_unit);
        }
    }

private:
    static double nanosPerUnit(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        default:
            return 1;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (!initializeRepeated(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto perCall = [&](const char* name) {
        auto found = reporter.nanosPerTurn.find(std::string("drawTurn/") + name);
        return found == reporter.nanosPerTurn.end() ? 0.0 : found->second / kTurnPasses;
    };
    double renderer = perCall("renderer");
    if (renderer <= 0)
        return 0;
    std::printf("\nPer call, averaged over one turn (fastest repetition): renderer (%s kernel) "
                "%.2f us",
                dsspin::detail::rotatedKernelInUse(), renderer / 1e3);
    for (const char* other : {"literal", "reference", "pixman"}) {
        double time = perCall(other);
        if (time > 0)
            std::printf(", %s %.2f us (%.1f times the renderer)", other, time / 1e3,
                        time / renderer);
    }
    std::printf("\n");
    return 0;
}
