// The platform cases' verdicts as GoogleTest expectations, for the
// backends that run them in-process.
#pragma once

#include <gtest/gtest.h>

#include "platform_cases.h"

inline void expectAllCases(const PlatformCase* cases, int count)
{
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(cases[i].observed, cases[i].expected) << cases[i].what;
}
