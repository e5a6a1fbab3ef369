// Where a pass ended: the scan line and the vertical blanks counted, read
// as one reading, for the meter and the bench image.
#pragma once

#include "ds.h"

struct PassEnd {
    u32 line; // VCOUNT, 0-262
    u32 blanks; // vertical blanks counted, that one included if it has begun
};

PassEnd readPassEnd();
