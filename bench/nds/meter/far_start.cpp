// For the benchmark: the meter image started far on in the loop's angle
// course. The loop's call of the renderer is wrapped (--wrap with the
// renderer's mangled name), and each call draws the angle of pass
// kFirstPass + k of the course, stepped here as the loop steps its own, from
// the angle the loop reaches after kFirstPass - 1 steps (worked out on the
// host by tests/emulator/angle_course.py). The step costs the pass a few
// hundred cycles more than the loop's own, under a tenth of a line.
#include "prep.h"

extern "C" void __real__Z17drawRotatedBitMapPtS_ttS_hhthf(u16*, u16*, u16, u16, u16*, u8, u8, u16,
                                                          u8, float);

extern "C" void __wrap__Z17drawRotatedBitMapPtS_ttS_hhthf(u16* source, u16* dest, u16 x, u16 y,
                                                          u16* bitmap, u8 bitmapX, u8 bitmapY,
                                                          u16 width, u8 height, float)
{
    static float angle = DSSPIN_FIRST_ANGLE;
    __real__Z17drawRotatedBitMapPtS_ttS_hhthf(source, dest, x, y, bitmap, bitmapX, bitmapY, width,
                                              height, angle);
    angle = (float)((double)angle + 0.02);
}
