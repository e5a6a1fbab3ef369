// Tables of generated cases for the drawing tests. A row names a generator
// and how many cases it makes; case i of a row is drawn from a random
// engine seeded with the row's seed and i alone, so that a failing case can
// be rerun by itself: the failure prints both, and DSSPIN_CASE=i runs only
// case i of every row.
#pragma once

#include "ds.h"
#include "support/guarded.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

class Random {
public:
    Random(unsigned seed, int index) : engine(seeded(seed, index)) {}
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }
    bool oneIn(int n) { return between(1, n) == 1; }
    float uniform(float low, float high)
    {
        return std::uniform_real_distribution<float>(low, high)(engine);
    }
    // Any 32-bit pattern as a float: NaNs, infinities, subnormals, huge.
    float anyFloat()
    {
        u32 bits = (u32)engine();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    int anyInt() { return (int)(u32)engine(); }

private:
    static std::mt19937 seeded(unsigned seed, int index)
    {
        std::seed_seq sequence{seed, (unsigned)index};
        return std::mt19937(sequence);
    }
    std::mt19937 engine;
};

template <typename Call> struct CaseRow {
    const char* name; // an identifier: it names the test instance
    unsigned seed;
    int count;
    Call (*make)(Random& random, int index);
};

// Printed by name, so test listings do not show the pointers' bytes.
template <typename Call> void PrintTo(const CaseRow<Call>& row, std::ostream* out)
{
    *out << row.name;
}

// The cases of a row to run: all, or the one DSSPIN_CASE names.
inline std::vector<int> caseIndices(int count)
{
    std::vector<int> indices;
    if (const char* only = std::getenv("DSSPIN_CASE")) {
        int index = std::atoi(only);
        if (index >= 0 && index < count)
            indices.push_back(index);
        return indices;
    }
    for (int index = 0; index < count; ++index)
        indices.push_back(index);
    return indices;
}

// Runs `check` on every case of the row; stops at the first failure, which
// names the row, its seed and the case with the check's own message. A
// fault on guarded memory names them too.
template <typename Call, typename Check> void runRow(const CaseRow<Call>& row, Check check)
{
    for (int index : caseIndices(row.count)) {
        const std::string where = "row " + std::string(row.name) + ", seed " +
                                  std::to_string(row.seed) + ", case " + std::to_string(index) +
                                  " (rerun it alone with DSSPIN_CASE=" + std::to_string(index) +
                                  ")";
        guarded::nameCurrentCase(where);
        Random random(row.seed, index);
        const Call call = row.make(random, index);
        ::testing::AssertionResult result = check(call);
        ASSERT_TRUE(result) << where;
    }
    guarded::nameCurrentCase("");
}

// Instance names from the rows.
#define CASE_ROW_NAMES [](const auto& info) { return std::string(info.param.name); }
