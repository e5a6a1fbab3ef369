// Every drawing routine against its plain oracle in reference/, bit for
// bit, inside its contract, on guarded memory: every row of the case tables
// (draw_rows.cpp), the rotated renderer's once for each kernel.
#include "draw_checks.h"
#include "draw_rows.h"
#include "prep.h"
#include "reference/primitives_reference.h"
#include "reference/rotated_reference.h"
#include "support/cases.h"
#include "support/kernels.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using PictureRow = CaseRow<PictureCall>;
using LineRow = CaseRow<LineCall>;
using BallRow = CaseRow<BallCall>;

// The parameter pairs a kernel with a table row, hence row() below where the other suites use
// GetParam().
class RotatedAgainstOracle : public WithEachKernelAnd<PictureRow> {};

TEST_P(RotatedAgainstOracle, Row)
{
    // One watchdog serves the whole row. It is declared before runRow because the lambda captures
    // it by reference and hands it to the check of each case.
    guarded::Watchdog watchdog(kCallLimit);
    runRow(row(), [&](const PictureCall& c) {
        return checkPictureCall(drawRotatedBitMap, referenceRotatedBitMap, c, watchdog);
    });
}

// One test per kernel and row, not per case: all 315 turns of demoTurn are a single test for a
// given kernel.
RUN_WITH_EACH_KERNEL_AND(RotatedAgainstOracle, rotatedRows());

class BlanksAgainstOracle : public ::testing::TestWithParam<PictureRow> {};

// The same check as the rotated renderer's, given another pair of functions; both routines take a
// PictureCall. No kernel is chosen here, so each row runs once.
TEST_P(BlanksAgainstOracle, Row)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(GetParam(), [&](const PictureCall& c) {
        return checkPictureCall(drawBitmapWithBlanks, referenceBitmapWithBlanks, c, watchdog);
    });
}

// Some generators also appear in rotatedRows, but insideTheScreen has a different seed here, so
// its random cases differ.
INSTANTIATE_TEST_SUITE_P(, BlanksAgainstOracle, ::testing::ValuesIn(blanksRows()), CASE_ROW_NAMES);

class LineAgainstOracle : public ::testing::TestWithParam<LineRow> {};

TEST_P(LineAgainstOracle, Row)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(GetParam(), [&](const LineCall& c) { return checkLine(c, true, watchdog); });
}

INSTANTIATE_TEST_SUITE_P(, LineAgainstOracle, ::testing::ValuesIn(lineRows()), CASE_ROW_NAMES);

class BallsAgainstOracle : public ::testing::TestWithParam<BallRow> {};

TEST_P(BallsAgainstOracle, Row)
{
    guarded::Watchdog watchdog(kCallLimit);
    runRow(GetParam(), [&](const BallCall& c) { return checkBalls(c, true, watchdog); });
}

INSTANTIATE_TEST_SUITE_P(, BallsAgainstOracle, ::testing::ValuesIn(ballRows()), CASE_ROW_NAMES);

class DistAgainstOracle : public ::testing::TestWithParam<CaseRow<DistCall>> {};

// Needs no watchdog, as checkDist takes the case alone. Coordinates within 30000 still differ by
// up to 60000, and two such squares sum to 7.2e9, beyond 32 bits.
TEST_P(DistAgainstOracle, Row) { runRow(GetParam(), checkDist); }

INSTANTIATE_TEST_SUITE_P(, DistAgainstOracle, ::testing::ValuesIn(distRows()), CASE_ROW_NAMES);

} // namespace
