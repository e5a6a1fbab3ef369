// Which kernel draws the rotated picture. By default the fastest one this
// build holds that the processor can run, chosen on the first call; the
// environment variable DSSPIN_ROTATED_KERNEL, read then, or
// useRotatedKernel() can name another, so that tests and benchmarks reach
// every kernel from one program.
#pragma once

namespace dsspin::detail {

// The kernels of this build that run on this processor, fastest first.
int rotatedKernelCount();
const char* rotatedKernelName(int k);

// Switches to the named kernel; false, and no change, when this build has no
// such kernel or the processor cannot run it.
bool useRotatedKernel(const char* name);

// The name of the kernel in use.
const char* rotatedKernelInUse();

} // namespace dsspin::detail
