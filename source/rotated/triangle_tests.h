// The rotated picture by the plain triangle tests at every visible position
// of the box, for boxes whose edge functions the spans cannot follow.
#pragma once

#include "rotated/call.h"

// In the wrapping arithmetic the tests are defined in. Used where an edge
// function could leave the 32-bit range inside the box.
void drawByTriangleTests(const RotatedCall& c);
