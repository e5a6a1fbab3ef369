// Test suites that run once for every kernel of the rotated renderer this
// build holds and this processor runs, each instance with that kernel in use.
#pragma once

#include "rotated/choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<std::string> rotatedKernelNames()
{
    std::vector<std::string> names;
    for (int k = 0; k < rotatedKernelCount(); k++)
        names.push_back(rotatedKernelName(k));
    return names;
}

// The kernel a test instance runs with; the default one comes back after.
class WithEachKernel : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        previous = rotatedKernelInUse();
        ASSERT_TRUE(useRotatedKernel(GetParam().c_str())) << GetParam();
    }
    void TearDown() override { useRotatedKernel(previous.c_str()); }

private:
    std::string previous;
};

// Instances named after their kernel: Kernels/Suite.Case/avx2.
#define RUN_WITH_EACH_KERNEL(Suite)                                                      \
    INSTANTIATE_TEST_SUITE_P(Kernels, Suite, ::testing::ValuesIn(rotatedKernelNames()), \
                             [](const auto& info) { return info.param; })
