#!/usr/bin/env python3
"""The jumping angle course against the loop's own step taken one at a time,
and against the known crossings of the angle's course."""
import sys
import unittest

sys.dont_write_bytecode = True
import angle_course  # noqa: E402


def walked(steps):
    angle = 0.0
    for _ in range(steps):
        angle = angle_course.step(angle)
    return angle


class AngleCourse(unittest.TestCase):
    def test_matches_single_steps_across_binades(self):
        # 450,000 steps pass 2^-6 up to 8192 (reached after 409,232 steps);
        # every few thousand steps, and around each crossing, must agree.
        angle, marks = 0.0, {1, 2, 3, 50, 51, 409231, 409232, 409233}
        marks |= set(range(0, 450001, 4999))
        for taken in range(1, 450001):
            angle = angle_course.step(angle)
            if taken in marks:
                with self.subTest(steps=taken):
                    self.assertEqual(angle_course.angle_after(taken), (angle, taken))

    def test_crossings_of_the_course(self):
        # (steps, the angle they first reach)
        for steps, reached in [(409232, 8192.0), (3345245, 65536.0), (6141447, 131072.0),
                               (14530055, 262144.0), (22918663, 524288.0)]:
            with self.subTest(steps=steps):
                before, _ = angle_course.angle_after(steps - 1)
                at, _ = angle_course.angle_after(steps)
                self.assertLess(before, reached)
                self.assertGreaterEqual(at, reached)

    def test_stops_at_two_to_the_nineteenth(self):
        self.assertEqual(angle_course.angle_after(30_000_000), (524288.0, 22918663))
        self.assertEqual(angle_course.step(524288.0), 524288.0)

    def test_jumps_stay_on_the_float_grid(self):
        for steps in (100_000, 1_000_000, 5_000_000, 20_000_000):
            angle, _ = angle_course.angle_after(steps)
            self.assertEqual(angle_course.to_float(angle), angle)
            self.assertEqual(angle_course.angle_after(steps + 1)[0], angle_course.step(angle))


if __name__ == "__main__":
    unittest.main()
