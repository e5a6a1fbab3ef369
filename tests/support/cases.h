// Tables of generated cases for the drawing tests. A row names a generator
// and how many cases it makes; case i of a row is drawn from a random
// engine seeded with the row's seed and i alone, so that a failing case can
// be rerun by itself: the failure prints both, and DSSPIN_CASE=i runs only
// case i of every row.
#pragma once

#include "ds.h"
#include "support/guarded.h"
#include "support/random_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Printed by name, so test listings do not show the pointers' bytes.
template <typename Call>
void PrintTo(const CaseRow<Call>& row, std::ostream* out)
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
template <typename Call, typename Check>
void runRow(const CaseRow<Call>& row, Check check)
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
