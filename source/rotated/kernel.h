// A kernel of the rotated renderer: the loops that draw the rows of the
// box once their picture spans are known. Every kernel gives the same
// pixels as the plain algorithm, bit for bit; they differ in how they get
// there on a given processor. A new kernel is one file that defines a
// RotatedKernel, its line in cmake/drawing.cmake and its entry in the table of
// choice.cpp.
#pragma once

#include "rotated/call.h"
#include "rotated/spans.h"

namespace dsspin::detail {

struct RotatedKernel {
    const char* name;
    bool (*runsHere)(); // whether this processor has what the kernel needs
    // A convex outline: spans[r] is the one picture span of row top + r,
    // empty for rows above and below the outline.
    void (*drawConvexRows)(const RotatedCall& c, const Span* spans);
    // Any outline: each row in turn as alternating background and picture
    // runs, its spans from `rows`.
    void (*drawRowsInRuns)(const RotatedCall& c, RowSpans& rows);
};

extern const RotatedKernel steppedKernel; // stepped_kernel.cpp: 32-bit stepped values, the DS's
extern const RotatedKernel portableKernel; // portable_kernel.cpp: exact 64-bit fixed point
extern const RotatedKernel sse2Kernel; // x86_kernels.cpp
extern const RotatedKernel avx2Kernel; // x86_kernels.cpp

// The kernel drawRotatedBitMap uses (choice.h says which).
const RotatedKernel& rotatedKernel();

} // namespace dsspin::detail
