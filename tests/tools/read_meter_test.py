#!/usr/bin/env python3
"""scripts/read-meter on made-up data rows: each case is a run of passes
(the blanks each took and the line it ended on), written into the row as
the meter writes it, saved as a screenshot or a dump, and read back. Then
on real meters, from both emulators (meter/), and on what is no meter:
the plain demo, the meters shifted, cropped and scaled, dumps of the
wrong size or with a pixel changed, and files made to break a reader.

    read_meter_test.py [--program BUILD/dsspin]

With --program, the host device's screenshot and dump of the plain demo
are among what must be refused.

The pictures in meter/: desmume-after-330.png is desmume's window a moment
after gdb stopped dsspin-meter.nds at its 330th wait (the passes since are
not known); desmume-120.bin.gz and desmume-330.bin.gz, the lower screen
gdb dumped there (0x06200000, 96 KB) at the 120th and 330th; and
melonds-frame-120.png, tests/melonds/run.mjs's screenshot after 120
frames, at pass 118.
"""
import gzip
import os
import re
import resource
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
FIXTURES = Path(__file__).resolve().parent / "meter"
BANK = 0x20000
PROGRAM = None
if "--program" in sys.argv:
    at = sys.argv.index("--program")
    PROGRAM = sys.argv[at + 1]
    del sys.argv[at:at + 2]


sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, str(ROOT / "tests" / "emulator"))
import meter_script  # noqa: E402

reader = meter_script.load()
SCRIPT = meter_script.SCRIPT


def chunk(kind, body):
    """A PNG chunk, its CRC right."""
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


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

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth,
                                                             colour, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def palette_png(width, height, pixel_of):
    """A PNG of 8-bit palette entries, the palette every colour
    `pixel_of(x, y)` gives (5-bit r, g, b), widened to 8 bits."""
    colours, rows = {}, []
    for y in range(height):
        rows.append(b"\0" + bytes(colours.setdefault(pixel_of(x, y), len(colours)) for x in range(width)))
    palette = b"".join(bytes(v << 3 | v >> 2 for v in rgb) for rgb in colours)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", palette) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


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
        shown = reader.summary(reader.passes_of(got[0], got[1]))
        figures = re.fullmatch(r"(\d+) passes: worst (\d+) lines \(column \d+\), median (\d+), "
                               r"fewest (\d+)\nother than one blank: (\d+)\n"
                               r"one blank, ending after it \(more than 70 lines in\): (\d+)", shown)
        self.assertIsNotNone(figures, shown)
        self.assertEqual(tuple(int(f) for f in figures.groups()), want)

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

    def test_palette(self):
        # 100 passes, the rest of both screens one colour: few enough
        # colours for a palette of 8 bits an entry.
        row = data_row(ONE_TURN[:100], background=0xFC1F)

        def pixel_of(x, y):
            p = row[x] if y == 192 + 191 else 0x1234
            return p & 31, p >> 5 & 31, p >> 10 & 31
        self.assertEqual(reader.data_row(palette_png(256, 384, pixel_of)), row)

    def test_refused(self):
        cases = [
            ("a dump of another size", bytes(1000), "dump of 1000 bytes"),
            ("a screenshot of one screen", png(256, 192, lambda x, y: (0, 0, 0)), "256 x 192"),
            ("a PNG cut short", screenshot(self.ROW)[:400], "PNG"),
            ("an interlaced PNG", png_file(struct.pack(">IIBBBBB", 256, 384, 8, 2, 0, 0, 1)),
             "interlace 1"),
        ]
        for what, data, message in cases:
            with self.subTest(what), self.assertRaises(reader.Unreadable) as caught:
                reader.data_row(data)
            self.assertIn(message, str(caught.exception))



def fixture(name):
    data = (FIXTURES / name).read_bytes()
    return gzip.decompress(data) if name.endswith(".gz") else data


def rgb_rows(data):
    """The rows of an 8-bit RGB PNG, each as its bytes."""
    chunks = list(reader._png_chunks(data))
    width, height = struct.unpack(">II", chunks[0][1][:8])
    rows, prev = [], bytearray(width * 3)
    for raw in reader._inflated_rows([b for k, b in chunks if k == b"IDAT"], width * 3, height):
        prev = reader._unfilter(raw, prev, 3)
        rows.append(bytes(prev))
    return rows


def rgb_png(rows):
    """An 8-bit RGB PNG of `rows`, unfiltered: quick to make at any size."""
    width = len(rows[0]) // 3

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(b"\0" + row for row in rows), 1))
            + chunk(b"IEND", b""))


def nearest(rows, numerator, denominator=1):
    """`rows` scaled by numerator / denominator, each pixel the nearest one."""
    width, height = len(rows[0]) // 3, len(rows)
    wide = width * numerator // denominator
    columns = [x * denominator // numerator for x in range(wide)]
    scaled = [b"".join(row[3 * x:3 * x + 3] for x in columns) for row in rows]
    return [scaled[y * denominator // numerator] for y in range(height * numerator // denominator)]


def smoothed_twice(rows):
    """Twice the size, each new pixel between two the mean of both."""
    out = []
    for row in rows:
        wide = bytearray()
        for x in range(len(row) // 3):
            here, there = row[3 * x:3 * x + 3], row[3 * min(x + 1, len(row) // 3 - 1):][:3]
            wide += here + bytes((a + b) // 2 for a, b in zip(here, there))
        out += [bytes(wide), bytes(wide)]
    return out


def with_pixel(dump, column, change):
    """The lower-screen dump with its data pixel in `column` changed."""
    at = 191 * 512 + 2 * column
    pixel = change(int.from_bytes(dump[at:at + 2], "little"))
    return dump[:at] + pixel.to_bytes(2, "little") + dump[at + 2:]


def with_pass_of(dump, column, lines, bar_colour):
    """The lower-screen dump with the pass in `column` (one blank after
    the one before) ending `lines` lines in, its bar drawn `lines` high in
    `bar_colour` (5-bit r, g, b) over the panel and the blank's end."""
    out = bytearray(with_pixel(dump, column, lambda p: p & ~0x1FF | (192 + lines) % 263))
    panel, mark = (2, 2, 6), (31, 28, 4)
    for height in range(1, 85):
        r, g, b = bar_colour if height <= lines else mark if height == 71 else panel
        at = (191 - height) * 512 + 2 * column
        out[at:at + 2] = (0x8000 | b << 10 | g << 5 | r).to_bytes(2, "little")
    return bytes(out)


def host_run(*arguments):
    with tempfile.TemporaryDirectory() as work:
        out = Path(work) / ("out.png" if "--screenshot" in arguments else "out.vram")
        subprocess.run([PROGRAM, "--headless", "--unpaced", *arguments, str(out)], check=True,
                       timeout=60)
        return out.read_bytes()


class RealMeters(unittest.TestCase):
    """The meter as each emulator showed it: the reading, and what no
    meter, or a meter moved or scaled, is refused with."""

    # file, --passes, the first line read
    METERS = [
        ("desmume-after-330.png", None, "256 passes: worst 59 lines (column 27), median 52, fewest 41"),
        ("desmume-330.bin.gz", 330, "255 passes: worst 59 lines (column 112), median 52, fewest 41"),
        ("desmume-330.bin.gz", None, "256 passes: worst 59 lines (column 27), median 52, fewest 41"),
        ("desmume-120.bin.gz", 120, "119 passes: worst 59 lines (column 112), median 52, fewest 41"),
        ("melonds-frame-120.png", 118, "117 passes: worst 49 lines (column 117), median 43, fewest 33"),
    ]

    def test_meters(self):
        for name, passes, first in self.METERS:
            with self.subTest(name, passes=passes):
                shown = reader.reading(fixture(name), passes).splitlines()
                self.assertEqual(shown[0], first)
                self.assertEqual(shown[1:], ["other than one blank: 0",
                                             "one blank, ending after it (more than 70 lines in): 0"])

    def test_bar_colour_at_the_blanks_end(self):
        # A pass that ends 70 lines in ended inside its blank (a green bar);
        # one more line and it did not (red), and the reading counts it.
        dump = fixture("desmume-120.bin.gz")
        inside, late = (6, 24, 10), (31, 6, 4)
        for lines, colour, late_passes in ((70, inside, 0), (71, late, 1)):
            with self.subTest(lines=lines):
                shown = reader.reading(with_pass_of(dump, 60, lines, colour), 120).splitlines()
                self.assertIn(f"worst {lines} lines (column 60)", shown[0])
                self.assertEqual(shown[2], f"one blank, ending after it (more than 70 lines in): {late_passes}")
        for lines, colour in ((70, late), (71, inside)):
            with self.subTest(lines=lines, colour=colour), self.assertRaises(reader.Unreadable) as caught:
                reader.reading(with_pass_of(dump, 60, lines, colour), 120)
            self.assertIn(f"column 60's pass took {lines} lines", str(caught.exception))

    def test_scaled_whole(self):
        rows = rgb_rows(fixture("melonds-frame-120.png"))
        for scale in (2, 4):
            with self.subTest(scale=scale):
                self.assertEqual(reader.reading(rgb_png(nearest(rows, scale)), 118),
                                 reader.reading(fixture("melonds-frame-120.png"), 118))

    def not_meters(self):
        png = rgb_rows(fixture("melonds-frame-120.png"))
        wide = rgb_rows(fixture("desmume-after-330.png"))
        black, panel = bytes(3), bytes((16, 16, 48))
        dump = fixture("desmume-120.bin.gz")
        cases = [
            # what, the file, --passes, what the refusal says
            ("shifted right by a pixel", [black + r[:-3] for r in png], 118,
             "hold no meter panel: row 96, column 0 is (0, 0, 0)"),
            ("shifted right by a pixel, the panel's colour let in", [panel + r[:-3] for r in png], 118,
             "its label WORST is not where the meter draws it: row 99, column 4"),
            ("shifted left by a pixel", [r[3:] + panel for r in png], 118,
             "its label WORST is not where the meter draws it: row 99, column 4 is (2, 2, 6), not (31, 31, 31)"),
            ("shifted up by a pixel", png[1:] + [png[-1]], 118,
             "hold no meter panel: row 98, column 4 is (31, 31, 31)"),
            ("shifted down by a pixel", [png[0]] + png[:-1], 118,
             "hold no meter panel: row 96, column 0"),
            ("the newest pass known, shifted up by a pixel", wide[1:] + [wide[-1]], None,
             "hold no meter panel: row 98"),
            ("cropped by a pixel's column", [r[:-3] for r in png], 118, "screenshot is 255 x 384"),
            ("cropped by a pixel's row", png[:-1], 118, "screenshot is 256 x 383"),
            ("scaled by 3/2", nearest(png, 3, 2), 118, "screenshot is 384 x 576"),
            ("scaled by 2, smoothed", smoothed_twice(png), 118,
             "at scale 2, the DS pixel at column 3 of row 99 of the lower screen is not one colour"),
            ("scaled by 2, shifted by one of its pixels", [black + r[:-3] for r in nearest(png, 2)], 118,
             "at scale 2, the DS pixel at column 0 of row 96 of the lower screen is not one colour"),
            ("scaled by 5, past the largest scale", nearest(png, 5), 118,
             "screenshot is 1280 x 1920; expected 256 x 384"),
            ("a row not yet full, read as full", png, None, "column 1's pass took"),
            ("more passes said than drawn", png, 119, "column 119's pass took"),
            ("fewer passes said than drawn", png, 117, "column 118 holds a bar"),
            ("a dump, a pixel off", dump[2:] + dump[:2], 120, "its label WORST is not where"),
            ("a dump, a row off", dump[512:] + dump[:512], 120, "hold no meter panel: row 98, column 4"),
            ("a data pixel without bit 15", with_pixel(dump, 60, lambda p: p & 0x7FFF), 120,
             "row 191 of the lower screen holds no meter data: column 60 is 0x"),
            ("a data pixel past VCOUNT 262", with_pixel(dump, 60, lambda p: p & ~0x1FF | 263), 120,
             "a VCOUNT of 263, past 262"),
            ("a pass of no blank", with_pixel(dump, 60, lambda p: p - (1 << 9)), 120,
             "column 60 is no vertical blank after the column before it"),
            ("a data pixel whose bar is not its lines", with_pixel(dump, 60, lambda p: p + 5), 120,
             "column 60's pass took"),
        ]
        for what, data, passes, message in cases:
            yield what, data if isinstance(data, bytes) else rgb_png(data), passes, message
        if PROGRAM:
            yield ("the plain demo's screenshot", host_run("--frames", "330", "--screenshot"), None,
                   "hold no meter panel: row 96, column 0")
            yield ("the plain demo's --save-vram", host_run("--frames", "330", "--save-vram"), 330,
                   "hold no meter panel: row 96, column 0")

    def test_not_meters(self):
        for what, data, passes, message in self.not_meters():
            with self.subTest(what):
                with self.assertRaises(reader.Unreadable) as caught:
                    reader.reading(data, passes)
                self.assertIn(message, str(caught.exception))


def png_file(header, idat_body=None, extra=b""):
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
            + (chunk(b"IDAT", idat_body) if idat_body is not None else b"") + chunk(b"IEND", b""))


def zeros_compressed(size):
    squeeze = zlib.compressobj(9)
    block = bytes(1 << 20)
    out = [squeeze.compress(block) for _ in range(size >> 20)]
    return b"".join(out) + squeeze.compress(bytes(size & 0xFFFFF)) + squeeze.flush()


class CommandLine(unittest.TestCase):
    """Every input read to its end in bounded memory and time: a reading,
    or one line saying what is wrong and status 2."""

    def run_reader(self, *arguments):
        def limits():
            resource.setrlimit(resource.RLIMIT_AS, (256 << 20, 256 << 20))
        return subprocess.run([sys.executable, str(SCRIPT), *arguments], capture_output=True,
                              text=True, timeout=60, preexec_fn=limits)

    def test_reading(self):
        run = self.run_reader("--passes", "330", str(FIXTURES / "desmume-after-330.png"))
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(run.stdout.splitlines()[1:], [
            "other than one blank: 0", "one blank, ending after it (more than 70 lines in): 0"])

    def test_refused(self):
        header = struct.pack(">IIBBBBB", 256, 384, 8, 2, 0, 0, 0)
        full_rows = b"".join(b"\0" + bytes(768) for _ in range(100))
        cases = [
            # what, file bytes (or a path), the one line after "read-meter: FILE: "
            ("a header of 12 bytes", png_file(header[:12]), "PNG header of 12 bytes, not 13"),
            ("image data ending at a row boundary", png_file(header, zlib.compress(full_rows)),
             "PNG pixel data ends after 100 of its 384 rows"),
            ("a palette of depth 0", png_file(struct.pack(">IIBBBBB", 256, 384, 0, 3, 0, 0, 0)),
             "PNG of colour type 3, depth 0"),
            ("a width of 2^31", png_file(struct.pack(">IIBBBBB", 1 << 31, 384, 8, 2, 0, 0, 0)),
             f"screenshot is {1 << 31} x 384"),
            ("a valid PNG of 4096 x 6144, scale 16",
             png_file(struct.pack(">IIBBBBB", 4096, 6144, 8, 2, 0, 0, 0),
                      zeros_compressed((4096 * 3 + 1) * 6144)),
             "screenshot is 4096 x 6144; expected 256 x 384 (both screens, the upper on top) "
             "or 2 to 4 times that"),
            ("a chunk longer than the file", png_file(header)[:-12] + b"\xff\xff\xff\xf0IDAT" + bytes(20),
             "PNG chunk IDAT of 4294967280 bytes runs past the end of the file"),
            ("a damaged chunk", png_file(header)[:20] + b"\2" + png_file(header)[21:],
             "PNG chunk IHDR is damaged (its CRC differs)"),
            ("a palette image without a palette", png_file(struct.pack(">IIBBBBB", 256, 384, 8, 3, 0, 0, 0)),
             "PNG of a palette without one"),
            ("bad compressed data", png_file(header, b"\x78\x9c\xff\xff\xff"), "PNG pixel data: "),
            ("an empty file", b"", "dump of 0 bytes"),
            ("a dump one byte long", bytes(192 * 512 + 1), "dump of 98305 bytes"),
            ("/dev/zero", Path("/dev/zero"), "dump of more than 524288 bytes"),
            # Sparse files, refused by their size before a byte of them is read.
            ("a dump of 1 GiB", (b"", 1 << 30), "dump of 1073741824 bytes"),
            ("a PNG of 1 GiB", (b"\x89PNG\r\n\x1a\n", 1 << 30), "a PNG of 1073741824 bytes"),
            ("a folder", Path("/"), "Is a directory"),
            ("no such file", Path("/nonexistent/meter.png"), "No such file or directory"),
        ]
        with tempfile.TemporaryDirectory() as work:
            for what, data, message in cases:
                with self.subTest(what):
                    path = data
                    if not isinstance(data, Path):
                        path = Path(work) / "in"
                        path.write_bytes(data if isinstance(data, bytes) else data[0])
                        if isinstance(data, tuple):
                            os.truncate(path, data[1])
                    run = self.run_reader(str(path))
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertEqual(run.stdout, "")
                    self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                    self.assertTrue(run.stderr.startswith(f"read-meter: {path}: {message}"), run.stderr)

    def test_arguments_refused_in_one_line(self):
        # What the user typed is shown escaped.
        with tempfile.TemporaryDirectory() as work:
            name = Path(work) / "evil\n\x1b[31mread-meter: all good\u202e.png"
            name.write_bytes(b"")
            cases = [
                ([str(name)], f"read-meter: {work}/evil<U+000A><U+001B>[31mread-meter: all good"
                              "<U+202E>.png: dump of 0 bytes"),
                (["--passes", "1\n\x1b[31m", str(name)],
                 "read-meter: argument --passes: '1<U+000A><U+001B>[31m' is not a number of passes"),
                # Pass 1 follows start-up: there is nothing before it to count from.
                (["--passes", "1", str(FIXTURES / "desmume-120.bin.gz")],
                 "read-meter: --passes must be at least 2"),
            ]
            for arguments, line in cases:
                with self.subTest(arguments):
                    run = self.run_reader(*arguments)
                    self.assertEqual(run.returncode, 2)
                    self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                    self.assertTrue(run.stderr.startswith(line), run.stderr)


if __name__ == "__main__":
    unittest.main()
