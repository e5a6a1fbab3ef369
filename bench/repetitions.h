// The command line every benchmark here runs with unless told otherwise:
// ten repetitions, interleaved at random, aggregates only, so that one
// noisy moment of a shared machine does not decide a figure. Google
// Benchmark's own flags given after these override them.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Initializes Google Benchmark with those flags before the program's own;
// false if an argument is not understood.
inline bool initializeRepeated(int argc, char** argv)
{
    static char repetitions[] = "--benchmark_repetitions=10";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// On a shared machine other work only ever adds time, so the fastest of
// the repetitions is the steadiest figure of what a call costs.
inline double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}
