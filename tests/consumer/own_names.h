// The consumer's own rotatedKernelName and rotatedKernelCount (own_names.cpp).
#pragma once

inline const char* rotatedKernelName(int) { return "the consumer's"; }
int rotatedKernelCount();
extern const char* (*const ownKernelName)(int);
