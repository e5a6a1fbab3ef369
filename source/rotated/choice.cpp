#include "rotated/choice.h"
#include "rotated/kernel.h"

#include <cstdlib>
#include <cstring>

namespace dsspin::detail {

namespace {

// Fastest first. Which of them this build holds is set per target in
// cmake/drawing.cmake.
const RotatedKernel* const kKernels[] = {
#ifdef DSSPIN_KERNEL_X86
    &avx2Kernel,
    &sse2Kernel,
#endif
    &steppedKernel,
    &portableKernel,
};
constexpr int kKernelCount = sizeof kKernels / sizeof kKernels[0];

// Single thread, as the whole module: no lock, and no guard variable a
// function-local static would need.
const RotatedKernel* chosen = nullptr;

const RotatedKernel* runnable(const char* name)
{
    for (const RotatedKernel* kernel : kKernels)
        if (std::strcmp(kernel->name, name) == 0)
            return kernel->runsHere() ? kernel : nullptr;
    return nullptr;
}

// A name the build does not hold, or one the processor cannot run, is
// passed over: the default then stands.
const RotatedKernel* firstChoice()
{
    if (const char* named = std::getenv("DSSPIN_ROTATED_KERNEL"))
        if (const RotatedKernel* kernel = runnable(named))
            return kernel;
    for (const RotatedKernel* kernel : kKernels)
        if (kernel->runsHere())
            return kernel;
    return kKernels[kKernelCount - 1];
}

} // namespace

const RotatedKernel& rotatedKernel()
{
    if (!chosen)
        chosen = firstChoice();
    return *chosen;
}

int rotatedKernelCount()
{
    int count = 0;
    for (const RotatedKernel* kernel : kKernels)
        count += kernel->runsHere();
    return count;
}

const char* rotatedKernelName(int k)
{
    for (const RotatedKernel* kernel : kKernels)
        if (kernel->runsHere() && k-- == 0)
            return kernel->name;
    return nullptr;
}

bool useRotatedKernel(const char* name)
{
    const RotatedKernel* kernel = runnable(name);
    if (kernel)
        chosen = kernel;
    return kernel != nullptr;
}

const char* rotatedKernelInUse() { return rotatedKernel().name; }

} // namespace dsspin::detail
