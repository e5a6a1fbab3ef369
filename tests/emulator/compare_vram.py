#!/usr/bin/env python3
"""Runs the DS cartridge image in desmume and compares its video memory
with the host device's after the same number of frames.

gdb stops the ROM at the N-th call of swiWaitForVBlank, which is where the
host device's `--frames N` run ends too, and dumps banks A, B, C and D
whole, each at the address the program maps it to: all the video memory the
program can write and all that either engine can show (the main engine's
background in A, B and D, the sub engine's in C). The host program's
--save-vram file holds the same four banks, 128 KB each. Beside them, the
backdrop colour of each engine (palette entry 0, which shows where a pixel
is transparent): the host device shows black there, so the DS's entries
must hold 0. The two screens as desmume shows them are kept in the work
directory, 256 x 384, for a person to look at.

--preload runs the host program with that library in LD_PRELOAD: newlib's
rand, for a program that draws in rand's colours.
"""
import os
import re
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402

BANK = 0x20000
# (name, DS address, length, offset in the host's dump)
RANGES = [
    ("bank A", 0x06000000, BANK, 0 * BANK),
    ("bank B", 0x06020000, BANK, 1 * BANK),
    ("bank C", 0x06200000, BANK, 2 * BANK),
    ("bank D", 0x06060000, BANK, 3 * BANK),
]
HOST_DUMP_SIZE = 4 * BANK
# (name, DS address of the palette entry)
BACKDROPS = [("the main engine's backdrop", 0x05000000), ("the sub engine's backdrop", 0x05000400)]
# Where desmume draws the two screens in its window, which is the X screen's
# top-left corner.
SCREENS = "256x384+0+0"


def run_host(host, frames, work, timeout, preload):
    dump = work / "host-vram.bin"
    dump.unlink(missing_ok=True)
    env = {**os.environ, "LD_PRELOAD": str(preload)} if preload else None
    subprocess.run([host, "--headless", "--unpaced", "--frames", str(frames),
                    "--save-vram", str(dump)], check=True, timeout=timeout, env=env)
    data = dump.read_bytes()
    if len(data) != HOST_DUMP_SIZE:
        raise emulator.Failure(f"host dump is {len(data)} bytes, expected {HOST_DUMP_SIZE}")
    return data


def run_rom(tools, rom, elf, frames, work):
    commands = ["break swiWaitForVBlank"]
    if frames > 1:
        commands.append(f"ignore 1 {frames - 1}")
    commands += ["continue",
                 "if $pc == &swiWaitForVBlank",
                 "echo stopped at swiWaitForVBlank\\n",
                 "end"]
    dumps = [work / f"ds-range{i}.bin" for i in range(len(RANGES))]
    for path, (_, start, length, _) in zip(dumps, RANGES):
        path.unlink(missing_ok=True)
        commands.append(f"dump binary memory {path} {start:#x} {start + length:#x}")
    for i, (_, address) in enumerate(BACKDROPS):
        commands.append(f'printf "backdrop{i}=%u\\n", *(unsigned short*){address:#x}')
    commands.append("echo dumped\\n")

    out = emulator.run(tools, rom, elf, commands, work,
                       screenshot=(work / f"desmume-frame{frames}.png", SCREENS))
    if "stopped at swiWaitForVBlank" not in out or "dumped" not in out:
        raise emulator.Failure(f"gdb did not stop the ROM and dump memory; see {work / 'gdb.log'}")
    backdrops = [re.search(rf"^backdrop{i}=(\d+)$", out, re.M) for i in range(len(BACKDROPS))]
    if not all(backdrops):
        raise emulator.Failure(f"gdb did not read the palette; see {work / 'gdb.log'}")
    return [path.read_bytes() for path in dumps], [int(found[1]) for found in backdrops]


def compare(host, ds_ranges, backdrops):
    problems = [f"{name} is {colour:#06x}, not black as the host device shows it"
                for (name, _), colour in zip(BACKDROPS, backdrops) if colour != 0]
    for (name, start, length, offset), got in zip(RANGES, ds_ranges):
        want = host[offset:offset + length]
        if len(got) != length:
            problems.append(f"{name}: dumped {len(got)} bytes, expected {length}")
            continue
        diffs = [i for i in range(0, length, 2) if got[i:i + 2] != want[i:i + 2]]
        if diffs:
            first = diffs[0]
            problems.append(
                f"{name}: {len(diffs)} of {length // 2} pixels differ; first at "
                f"{start + first:#010x}: DS {int.from_bytes(got[first:first + 2], 'little'):#06x}, "
                f"host {int.from_bytes(want[first:first + 2], 'little'):#06x}")
    return problems


def add_arguments(p):
    p.add_argument("--host", required=True, help="the host build's dsspin")
    p.add_argument("--frames", type=int, required=True)
    p.add_argument("--preload", type=Path, help="a library the host program runs with preloaded")


def check(args, tools):
    if args.frames < 1:
        raise emulator.Usage("--frames must be at least 1")
    host = run_host(args.host, args.frames, args.work, tools.timeout, args.preload)
    ds_ranges, backdrops = run_rom(tools, args.rom, args.elf, args.frames, args.work)
    print(f"screenshot: {args.work / f'desmume-frame{args.frames}.png'}")
    return (compare(host, ds_ranges, backdrops),
            f"DS and host video memory agree after {args.frames} frame(s)")


if __name__ == "__main__":
    sys.exit(emulator.main(__doc__, check, add_arguments))
