// Tests that run once for every kernel of the rotated renderer this build
// holds and this processor runs, each instance with that kernel in use.
#pragma once

#include "rotated/choice.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

inline std::vector<std::string> rotatedKernelNames()
{
    std::vector<std::string> names;
    for (int k = 0; k < dsspin::detail::rotatedKernelCount(); k++)
        names.push_back(dsspin::detail::rotatedKernelName(k));
    return names;
}

// Uses `kernel` while it lives; the kernel in use before comes back after.
class KernelInUse {
public:
    explicit KernelInUse(const std::string& kernel)
        : previous(dsspin::detail::rotatedKernelInUse())
    {
        EXPECT_TRUE(dsspin::detail::useRotatedKernel(kernel.c_str())) << kernel;
        // Else every instance would quietly test the same kernel.
        EXPECT_EQ(dsspin::detail::rotatedKernelInUse(), kernel) << "the kernel in use";
    }
    ~KernelInUse() { dsspin::detail::useRotatedKernel(previous.c_str()); }
    KernelInUse(const KernelInUse&) = delete;
    KernelInUse& operator=(const KernelInUse&) = delete;

private:
    std::string previous;
};

// A suite over the kernels alone.
class WithEachKernel : public ::testing::TestWithParam<std::string> {
    KernelInUse kernel{GetParam()};
};

#define RUN_WITH_EACH_KERNEL(Suite)                                                               \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::ValuesIn(rotatedKernelNames()),                  \
                             [](const auto& info) { return info.param; })

// A suite over every kernel and every row of a table: Suite.Case/avx2_row.
template <typename Row>
class WithEachKernelAnd : public ::testing::TestWithParam<std::tuple<std::string, Row>> {
protected:
    const Row& row() const { return std::get<1>(this->GetParam()); }

private:
    KernelInUse kernel{std::get<0>(this->GetParam())};
};

#define RUN_WITH_EACH_KERNEL_AND(Suite, rows)                                                     \
    INSTANTIATE_TEST_SUITE_P(                                                                     \
        , Suite,                                                                                  \
        ::testing::Combine(::testing::ValuesIn(rotatedKernelNames()), ::testing::ValuesIn(rows)), \
        [](const auto& info) {                                                                    \
            return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;                  \
        })
