// drawLine takes its colour from the C library's rand. A test program that
// links support/scripted_rand.cpp as one of its own sources defines rand
// itself: the linker resolves the drawing library's call to that definition
// before it looks at the C library, so tests choose the results without the
// routine changing. Scripted results come first; once they run out a fixed
// sequence keeps every run the same.
#pragma once

#include <initializer_list>

void scriptRand(std::initializer_list<int> results);
long randCallCount();
