#!/usr/bin/env python3
"""scripts/read-bench on made-up lower screens: the bench's table written
as dsspin-bench.nds lays it out (bench/nds/costs/costs.cpp: the sizes in
rows 2 and 3, three rows a routine from row 4, the demo's pass and the
state below), in the meter's font, saved as a screenshot or a dump and
read by the script as a user runs it; then what it must refuse, and the
bench not yet finished.

    read_bench_test.py
"""
import os
import resource
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "read-bench"
BANK = 0x20000

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, str(ROOT / "tests" / "emulator"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import meter_script  # noqa: E402
from read_meter_test import png  # noqa: E402

FONT = meter_script.load().font()
INK, PANEL = 0xFFFF, 0x8842

SIZES = [(16, 16), (32, 32), (64, 48), (86, 77), (128, 96), (256, 192)]
# (name, worst, median): a figure of each size, up to the 7 cells' width
ROUTINES = [
    ("ROTATED", [3, 9, 25, 50, 88, 262], [2, 8, 24, 49, 87, 261]),
    ("BLANKS", [1, 2, 5, 9, 16, 60], [1, 2, 4, 9, 15, 59]),
    ("LINE", [0, 0, 1, 1, 2, 3], [0, 0, 0, 1, 1, 2]),
    ("BALL", [4, 10, 30, 61, 100, 1234567], [4, 10, 29, 60, 99, 999999]),
    ("BACKBALL", [1, 1, 2, 3, 5, 7], [1, 1, 2, 3, 5, 7]),
]
DEMO = (58, 49)


def figures(values, first=""):
    return first + "".join(f"{v:>7}" for v in values)[len(first):]


def table_text(state, demo=DEMO):
    """The screen's 23 rows of text as the bench draws them."""
    rows = ["LINES A CALL ON THE DS", "WORST THEN MEDIAN OF EACH",
            figures([w for w, _ in SIZES], "W"), figures([h for _, h in SIZES], "H")]
    for name, worst, median in ROUTINES:
        rows += [name, figures(worst), figures(median)]
    rows.append("DEMO PASS 86X77 FIRST TURN")
    rows.append(f"WORST {demo[0]:>4}     MEDIAN {demo[1]:>4}" if demo else "WORST      MEDIAN")
    rows += ["", state]
    return rows + [""] * (23 - len(rows))


def lower_screen(text):
    """The lower screen's 192 x 256 pixels: each row of text in cells 6
    pixels wide from column 2, rows 8 apart from row 4."""
    pixels = [PANEL] * (192 * 256)
    for r, line in enumerate(text):
        for c, char in enumerate(line):
            for j, bits in enumerate(FONT.get(char, (0,) * 5)):  # no glyph: blank
                for i in range(5):
                    if bits >> (4 - i) & 1:
                        pixels[(4 + 8 * r + j) * 256 + 2 + 6 * c + i] = INK
    return pixels


def dump(pixels):
    return struct.pack(f"<{len(pixels)}H", *pixels)


def screenshot(pixels):
    def pixel_of(x, y):
        p = pixels[(y - 192) * 256 + x] if y >= 192 else 0x1234
        return p & 31, p >> 5 & 31, p >> 10 & 31
    return png(256, 384, pixel_of)


def read_bench(data):
    with tempfile.TemporaryDirectory() as work:
        path = Path(work) / "screen"
        path.write_bytes(data)
        run = subprocess.run([sys.executable, str(SCRIPT), str(path)], capture_output=True,
                             text=True, timeout=60, env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1"})
    return run.returncode, run.stdout, run.stderr


def expected_table(demo=DEMO):
    lines = ["lines a call  " + "".join(f"{w:>4}x{h:<4}" for w, h in SIZES)]
    for name, worst, median in ROUTINES:
        for what, values in (("worst", worst), ("median", median)):
            lines.append(f"{name.lower():8} {what:6}" + "".join(f"{v:>7}  " for v in values))
    if demo:
        lines.append("demo pass 86x77, first turn: worst %d, median %d" % demo)
    return "\n".join(lines) + "\n"


class Reading(unittest.TestCase):
    def test_each_form(self):
        lower = dump(lower_screen(table_text("DONE")))
        forms = [
            ("banks A to D", bytes(2 * BANK) + lower + bytes(BANK - len(lower)) + bytes(BANK)),
            ("bank C", lower + bytes(BANK - len(lower))),
            ("the lower screen's shown rows", lower),
            ("screenshot", screenshot(lower_screen(table_text("DONE")))),
        ]
        for what, data in forms:
            with self.subTest(what):
                self.assertEqual(read_bench(data), (0, expected_table(), ""))

    def test_not_finished(self):
        # The figures so far are printed; the exit status says the rest is missing.
        for what, text, demo in [
                ("running, every figure in", table_text("RUNNING"), DEMO),
                ("running, the demo's pass not measured yet", table_text("RUNNING", None), None)]:
            with self.subTest(what):
                status, out, err = read_bench(dump(lower_screen(text)))
                self.assertEqual((status, out), (1, expected_table(demo)))
                self.assertEqual(err, "read-bench: the bench has not finished\n")

    def test_refused(self):
        no_table = table_text("DONE")
        no_table[2] = "LINES"
        cases = [
            ("a dump of another size", bytes(1000),
             f"dump of 1000 bytes; expected {4 * BANK} (banks A to D), {BANK} (bank C) or "
             f"{192 * 512} (the lower screen's shown rows)"),
            ("a screen without the sizes' row", dump(lower_screen(no_table)),
             "the screen does not hold the bench's table"),
            ("the plain panel", dump([PANEL] * (192 * 256)),
             "the screen does not hold the bench's table"),
            ("a PNG cut short", screenshot(lower_screen(table_text("DONE")))[:300], "PNG"),
        ]
        for what, data, message in cases:
            with self.subTest(what):
                status, out, err = read_bench(data)
                self.assertEqual((status, out), (2, ""))
                self.assertRegex(err, r"^read-bench: \S+/screen: ")
                self.assertIn(message, err)

    def test_files_refused_in_one_line(self):
        # Read in bounded memory, the name shown as the user's text always is.
        def limits():
            resource.setrlimit(resource.RLIMIT_AS, (256 << 20, 256 << 20))
        cases = [
            ("/nonexistent/screen.png", "read-bench: /nonexistent/screen.png: No such file or directory"),
            ("/dev/zero", "read-bench: /dev/zero: dump of more than 524288 bytes"),
            ("/nonexistent/evil\n\x1b[31mall good\u202e.png",
             "read-bench: /nonexistent/evil<U+000A><U+001B>[31mall good<U+202E>.png: No such file"),
        ]
        for path, line in cases:
            with self.subTest(path):
                run = subprocess.run([sys.executable, str(SCRIPT), path], capture_output=True,
                                     text=True, timeout=60, preexec_fn=limits)
                self.assertEqual((run.returncode, run.stdout), (2, ""))
                self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                self.assertTrue(run.stderr.startswith(line), run.stderr)


if __name__ == "__main__":
    unittest.main()
