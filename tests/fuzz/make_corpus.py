#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus into corpus/<target>/: the demo's own
calls, the figures worth keeping an eye on, and small PNG files of every
encoding the converter meets. Run it again after changing an input layout."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def picture_call(bufferX, bufferY, bitmapX, bitmapY, width, height, angle):
    return struct.pack("<HHBBHBf", bufferX, bufferY, bitmapX, bitmapY, width, height, angle)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, colour_type, bit_depth, rows, extra=b"", interlace=0):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, interlace)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


for target in ("rotated", "blanks"):
    put(target, "demo_upright", picture_call(50, 80, 0, 0, 86, 77, 0.0))
    put(target, "demo_half_radian", picture_call(50, 80, 0, 0, 86, 77, 0.5))
    put(target, "demo_saturated", picture_call(50, 80, 0, 0, 86, 77, 524288.0))
    put(target, "top_left_edge", picture_call(0, 0, 3, 4, 40, 30, 0.3))
    put(target, "wide_and_far", picture_call(65500, 100, 255, 255, 65535, 255, math.pi / 4))
    put(target, "not_a_number", picture_call(50, 80, 0, 0, 86, 77, float("nan")))
    put(target, "empty_picture", picture_call(50, 80, 7, 7, 0, 77, 1.0))

for name, ends in {
    "diagonal": (0, 0, 4, 4), "shallow": (0, 0, 4, 2), "leftward": (20, 20, 10, 25),
    "point": (10, 10, 10, 10), "across_every_edge": (-2**31, -2**31, 2**31 - 1, 2**31 - 1),
    "far_off": (1000, -5000, 300000, 7),
}.items():
    put("line", name, struct.pack("<iiiiI", *ends, 1))

for name, (x, y, radius) in {
    "disc": (100, 100, 2.7), "corner": (0, 0, 3.0), "bottom_right": (255, 191, 2.0),
    "huge": (100, 100, 1e30), "not_a_number": (100, 100, float("nan")),
    "far_centre": (-2**31, 2**31 - 1, 1e9),
}.items():
    put("balls", name, struct.pack("<iifH", x, y, radius, 0x8123))

for name, points in {
    "three_four_five": (3, 4, 0, 0), "root_two": (0, 0, 1, 1),
    "extremes": (-2**31, -2**31, 2**31 - 1, 2**31 - 1),
}.items():
    put("dist", name, struct.pack("<iiii", *points))

def row(pixels):
    return bytes(value for pixel in pixels for value in pixel)


rgb = [row((x * 60, y * 100, 200) for x in range(4)) for y in range(2)]
put("picconv", "rgb", png(4, 2, 2, 8, rgb))
put("picconv", "rgba", png(4, 2, 6, 8, [row((x * 60, y, 9, 255) for x in range(4)) for y in range(2)]))
put("picconv", "grey16", png(4, 2, 0, 16, [row((x * 70, 0) for x in range(4))] * 2))
palette = chunk(b"PLTE", bytes((10, 20, 30, 200, 100, 0)))
put("picconv", "palette", png(4, 2, 3, 8, [bytes((0, 1, 1, 0))] * 2, palette))
put("picconv", "palette_transparent",
    png(4, 2, 3, 8, [bytes((0, 1, 1, 0))] * 2, palette + chunk(b"tRNS", bytes((255, 0)))))
put("picconv", "interlaced", png(9, 7, 2, 8, [bytes(27)] * 7, interlace=1))
for name, words in {
    "every_option": ["--headless", "--frames", "60", "--unpaced", "--save-vram", "v.bin",
                     "--screenshot=s.png", "--record", "out", "--scale", "3"],
    "bad_values": ["--frames", "0", "--scale=17", "--record="],
    "help": ["--help"],
}.items():
    put("options", name, "\0".join(words).encode())

good = png(4, 2, 2, 8, rgb)
put("picconv", "truncated", good[:len(good) // 2])

# Files that once made the converter take gigabytes: a text, compressed
# text, international text or suggested-palette chunk declaring 2 GiB (44
# bytes each), and a 20000 x 20000 header with no pixels. With them in the
# corpus, the fuzz pass's memory limit fails on the next such bomb.
start = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 2, 8, 2, 0, 0, 0))
for kind in (b"tEXt", b"zTXt", b"iTXt", b"sPLT"):
    put("picconv", kind.decode() + "_bomb", start + struct.pack(">I", 0x7FFFFFFF) + kind + b"abc")
put("picconv", "huge_header", png(20000, 20000, 2, 8, []))
put("picconv", "past_palette", png(4, 2, 3, 8, [bytes((0, 1, 2, 0))] * 2, palette))

# Image data that runs on past the last row (a megabyte of zeros in the
# stream) or stops short of it, and a gamma the converter must not apply.
raw = b"".join(b"\0" + r for r in rgb)
put("picconv", "rows_run_on", start + chunk(b"IDAT", zlib.compress(raw + bytes(1 << 20))) + chunk(b"IEND", b""))
put("picconv", "rows_short", start + chunk(b"IDAT", zlib.compress(raw[:13])) + chunk(b"IEND", b""))
put("picconv", "gamma", png(4, 2, 2, 8, rgb, chunk(b"gAMA", struct.pack(">I", 100000))))
