// The animation loop's angle step, as the tests and benchmarks follow it:
// 0.02 added in double precision and rounded to float, once per pass.
#pragma once

inline float nextAngle(float angle) { return (float)((double)angle + 0.02); }

// The angle the loop draws at in pass `pass`, the first being pass 0.
inline float angleOfPass(long pass)
{
    float angle = 0;
    for (long k = 0; k < pass; ++k)
        angle = nextAngle(angle);
    return angle;
}
