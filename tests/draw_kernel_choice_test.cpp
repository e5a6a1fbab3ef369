// Which kernel the rotated renderer picks on its first call: by default the
// fastest this build holds that the processor runs, else the one that
// DSSPIN_ROTATED_KERNEL names, if it runs here. The tables of the other
// tests switch kernels themselves, so only a first call in a process of its
// own shows the choice: each row runs in a death test's child, started
// afresh.
#include "rotated/choice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ChoiceRow {
    const char* name;
    const char* named; // DSSPIN_ROTATED_KERNEL, or null for unset
    const char* expected; // null: the fastest that runs here
};

const ChoiceRow kChoiceRows[] = {
    {"unset", nullptr, nullptr},
    {"empty", "", nullptr},
    {"unknownName", "no-such-kernel", nullptr},
    {"portable", "portable", "portable"},
    {"stepped", "stepped", "stepped"},
};

// The fastest kernel this processor runs, from its own features and in
// the order of speed: AVX2, then SSE2 on x86-64, else the DS's stepped one.
std::string fastestHere()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") ? "avx2" : "sse2";
#else
    return "stepped";
#endif
}

class KernelChoice : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(KernelChoice, FirstCallPicksTheNamedOrTheFastest)
{
    const ChoiceRow& row = GetParam();
    const std::string expected = row.expected ? row.expected : fastestHere();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (row.named)
                setenv("DSSPIN_ROTATED_KERNEL", row.named, 1);
            else
                unsetenv("DSSPIN_ROTATED_KERNEL");
            const char* chosen = dsspin::detail::rotatedKernelInUse();
            std::fprintf(stderr, "chose %s\n", chosen);
            std::exit(expected == chosen ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "expected " << expected;
}

INSTANTIATE_TEST_SUITE_P(, KernelChoice, ::testing::ValuesIn(kChoiceRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
