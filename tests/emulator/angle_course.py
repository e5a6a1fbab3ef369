"""The demo loop's angle after any number of steps, without taking them all.

Each step is angle = float(double(angle) + 0.02). While the angle and the
sum stay in one binade (between two powers of two), both the float grid and
the double rounding of the sum are the same for every angle on that grid,
so the step is one fixed multiple of the float spacing; only the steps that
cross a power of two differ. So the course can jump from one crossing to the
next, which takes microseconds even for the 22,918,663 steps to 2^19.
"""
import math
import struct

STEP = 0.02  # the double nearest 0.02, as the loop adds it


def to_float(value):
    """The float nearest to a double, ties to even, as a Python float."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def step(angle):
    return to_float(angle + STEP)


def angle_after(steps):
    """The angle after `steps` steps from 0, and how many of those steps
    still changed it (fewer once the angle has stopped at 2^19)."""
    angle, taken = 0.0, 0
    while taken < steps:
        following = step(angle)
        if following == angle:
            return angle, taken
        if angle > 0:
            stride = following - angle
            top = 2.0 ** (math.floor(math.log2(angle)) + 1)
            # Stay two steps clear of the binade's top, where the stride changes.
            jump = min(steps - taken, int((top - STEP - angle) / stride) - 2)
            if jump > 0:
                angle += jump * stride  # exact: whole float spacings in one binade
                taken += jump
                continue
        angle = following
        taken += 1
    return angle, taken


def float_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]
