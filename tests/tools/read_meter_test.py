#!/usr/bin/env python3
"""scripts/read-meter on made-up data rows: each case is a run of passes
(the blanks each took and the line it ended on), written into the row as
the meter writes it, saved as a screenshot or a dump, and read back."""
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BANK = 0x20000


sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, str(ROOT / "tests" / "emulator"))
import meter_script  # noqa: E402

reader = meter_script.load()
SCRIPT = meter_script.SCRIPT


def data_row(ends, background=0x7C1F):
    """The row after passes 1, 2, ... ending as `ends` says: (blanks the
    pass took, VCOUNT at its end). Pass 1 counts from 0, as after start-up.
    Columns no pass reached keep `background`."""
    row = [background] * 256
    blanks = 0
    for number, (taken, line) in enumerate(ends, start=1):
        blanks += taken
        row[number % 256] = 0x8000 | (blanks % 64) << 9 | line
    return row


def lower_screen(row):
    """The lower screen's 192 rows of a title picture (any pixels) and the row."""
    pixels = [(0x8000 | i * 37) & 0xFFFF for i in range(191 * 256)] + row
    return struct.pack(f"<{len(pixels)}H", *pixels)


def png(width, height, pixel_of, depth=8, colour=2, filters=(0, 1, 2, 3, 4)):
    """A PNG of `pixel_of(x, y)` (5-bit r, g, b), each channel widened to
    `depth` bits by repeating its bits, rows filtered in turn by `filters`."""
    channels = {2: 3, 6: 4}[colour]
    size = depth // 8
    rows, previous = [], bytes(width * channels * size)
    for y in range(height):
        line = bytearray()
        for x in range(width):
            values = [(v << 3 | v >> 2) if depth == 8 else (v << 11 | v << 6 | v << 1 | v >> 4)
                      for v in pixel_of(x, y)]
            if colour == 6:
                values.append((1 << depth) - 1)
            for v in values:
                line += v.to_bytes(size, "big")
        kind = filters[y % len(filters)]
        bpp = channels * size
        out = bytearray(line)
        for i in range(len(line)):
            a = line[i - bpp] if i >= bpp else 0
            b, c = previous[i], previous[i - bpp] if i >= bpp else 0
            predictor = {0: 0, 1: a, 2: b, 3: (a + b) // 2}.get(kind)
            if kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else b if pb <= pc else c
            out[i] = (line[i] - predictor) & 255
        rows.append(bytes([kind]) + bytes(out))
        previous = bytes(line)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth,
                                                             colour, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def screenshot(row, scale=1, **options):
    lower = struct.unpack(f"<{192 * 256}H", lower_screen(row))

    def pixel_of(x, y):
        x, y = x // scale, y // scale
        p = lower[(y - 192) * 256 + x] if y >= 192 else 0x1234
        return p & 31, p >> 5 & 31, p >> 10 & 31
    return png(256 * scale, 384 * scale, pixel_of, **options)


ONE_TURN = [(0, 100)] + [(1, 192 + 40 + n % 20) for n in range(2, 316)]


class Rows(unittest.TestCase):
    # (what, passes drawn and how each ended, --passes, expected
    # (passes read, worst, median, fewest, other than one blank, late))
    CASES = [
        ("full row, every pass one blank", ONE_TURN, None, (256, 59, 49, 40, 0, 0)),
        ("the same, the newest known", ONE_TURN, 315, (255, 59, 49, 40, 0, 0)),
        ("row not yet full: pass 1 and the untouched columns left out",
         ONE_TURN[:100], 100, (99, 59, 50, 40, 0, 0)),
        ("a pass ending on line 262, the last of the blank", ONE_TURN[:299] + [(1, 262)],
         300, (255, 70, 50, 40, 0, 0)),
        ("a pass ending after the blank, before the next: one blank, late",
         ONE_TURN[:299] + [(1, 10)], 300, (255, 81, 50, 40, 0, 1)),
        ("a pass of two blanks", ONE_TURN[:299] + [(2, 200)], 300, (255, 271, 50, 40, 1, 0)),
        ("a pass of 65 blanks: the count wraps at 64, so it reads as one",
         ONE_TURN[:299] + [(65, 200)], 300, (255, 59, 50, 8, 0, 0)),
        ("two blanks, newest unknown: the oldest column's step shows it too",
         ONE_TURN[:299] + [(2, 200)], None, (256, 271, 50, 40, 2, 0)),
        ("a pass ending at line 0 of the next frame", ONE_TURN[:299] + [(1, 0)], 300,
         (255, 71, 50, 40, 0, 1)),
    ]

    def check(self, got, want):
        read = reader.passes_of(got[0], got[1])
        lines = [n for _, _, n in read]
        summary = (len(read), max(lines), sorted(lines)[(len(lines) - 1) // 2], min(lines),
                   sum(1 for _, b, _ in read if b != 1),
                   sum(1 for _, b, n in read if b == 1 and n > 70))
        self.assertEqual(summary, want)

    def test_rows(self):
        for what, ends, passes, want in self.CASES:
            with self.subTest(what):
                self.check((data_row(ends), passes), want)

    def test_median_is_the_lower_one(self):
        ends = [(0, 0)] + [(1, 192 + n) for n in (10, 20, 30, 40)]
        read = reader.passes_of(data_row(ends), 5)
        self.assertIn("median 20,", reader.summary(read))


class Files(unittest.TestCase):
    """Every form of file gives the row the meter wrote."""

    ROW = data_row(ONE_TURN)

    def forms(self):
        lower = lower_screen(self.ROW)
        host_dump = bytes(2 * BANK) + lower + bytes(BANK - len(lower)) + bytes(BANK)
        return [
            ("host --save-vram, banks A to D", host_dump),
            ("bank C", lower + bytes(BANK - len(lower))),
            ("the lower screen's shown rows", lower),
            ("screenshot, 8-bit RGB", screenshot(self.ROW)),
            ("screenshot, 16-bit RGBA", screenshot(self.ROW, depth=16, colour=6)),
            ("screenshot, twice the size", screenshot(self.ROW, scale=2, filters=(4, 1))),
        ]

    def test_each_form(self):
        for what, data in self.forms():
            with self.subTest(what):
                self.assertEqual(reader.data_row(data), self.ROW)

    def test_refused(self):
        cases = [
            ("a dump of another size", bytes(1000), "dump of 1000 bytes"),
            ("a screenshot of one screen", png(256, 192, lambda x, y: (0, 0, 0)), "256 x 192"),
            ("a PNG cut short", screenshot(self.ROW)[:400], "PNG"),
            ("an interlaced PNG", screenshot(self.ROW)[:28] + b"\x01"
             + screenshot(self.ROW)[29:], "interlace 1"),
        ]
        for what, data, message in cases:
            with self.subTest(what), self.assertRaises(reader.Unreadable) as caught:
                reader.data_row(data)
            self.assertIn(message, str(caught.exception))

    def test_command_line(self):
        with tempfile.TemporaryDirectory() as work:
            shot = Path(work) / "shot.png"
            shot.write_bytes(screenshot(self.ROW))
            run = subprocess.run([sys.executable, str(SCRIPT), "--passes", "315", str(shot)],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(run.stdout.splitlines(), [
                "255 passes: worst 59 lines (column 79), median 49, fewest 40",
                "other than one blank: 0",
                "one blank, ending after it (more than 70 lines in): 0"])
            (Path(work) / "short.bin").write_bytes(bytes(10))
            run = subprocess.run([sys.executable, str(SCRIPT), str(Path(work) / "short.bin")],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 2)
            self.assertIn("dump of 10 bytes", run.stderr)


if __name__ == "__main__":
    unittest.main()
