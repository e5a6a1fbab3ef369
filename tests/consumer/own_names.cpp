// Functions of the consumer's own under names the library uses inside its
// namespace: the library must neither take their place nor clash with them.
#include "own_names.h"

int rotatedKernelCount() { return 7; }

// Called through a pointer from another file, so that the call is not
// inlined and the linker chooses which definition it reaches.
const char* (*const ownKernelName)(int) = rotatedKernelName;
