// The drawing tests' case tables (draw_rows.cpp), shared by the host's
// draw_test and the DS's drawing probe.
#pragma once

#include "draw_calls.h"
#include "rotated/call.h"
#include "support/random_cases.h"

#include <span>
#include <vector>

std::span<const CaseRow<PictureCall>> rotatedRows();
std::span<const CaseRow<PictureCall>> blanksRows();
std::span<const CaseRow<LineCall>> lineRows();
std::span<const CaseRow<BallCall>> ballRows();
std::span<const CaseRow<DistCall>> distRows();

// Four corners of an outline, as the rotated renderer's span geometry takes them.
struct Corners {
    int xN[4], yN[4];
};
std::span<const CaseRow<Corners>> cornerRows();

// The box one position wider than the corners, as the renderer makes it.
dsspin::detail::RotatedCall boxedCall(const Corners& corners);

// Floats the kernels multiply by whole numbers (the fixed-point sums').
std::vector<float> fixedSumMultiplicands();
