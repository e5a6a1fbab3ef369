#!/usr/bin/env python3
"""The bench image (dsspin-bench.nds) in desmume or melonDS, read from its
lower screen as a person would read it (scripts/read-bench), beside the
pass meter (dsspin-meter.nds) in the same emulator.

Checked: the bench finished and shows every routine at every size of
bench/sizes.h, each worst at least its median, and no figure smaller than
the one at the size before it (the sizes grow); and its demo pass, the
meter's own case, agrees with the meter's first turn within a line, worst
and median: a figure counts whole lines, so a pass near a line's end may be
pushed over it in one image and not in the other.

desmume: gdb stops the bench where it has finished (benchFinished) and the
meter after 315 passes, and dumps the lower screen. melonDS: screenshots
after enough frames (tests/melonds/run.mjs). Exits 77 where melonDS's
harness skips (no chromium or npm packages).
"""
import re
import statistics
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402
import meter_script  # noqa: E402
from check_meter_melonds import Skipped, shot  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
LOWER, SHOWN = 0x06200000, 192 * 512
METER_PASSES = 315  # the first turn
MELONDS_METER_FRAMES = 320  # the row then holds passes 65-320
MELONDS_BENCH_FRAMES = 1800  # the bench finishes in about 1,400


def bench_sizes():
    text = (ROOT / "bench" / "sizes.h").read_text()
    table = re.search(r"kSizes\[\] = \{(.*?)\};", text)[1]
    return [(int(w), int(h)) for w, h in re.findall(r"\{(\d+), (\d+)\}", table)]


def bench_routines():
    text = (ROOT / "bench" / "sizes.h").read_text()
    table = re.search(r"kRoutines\[\] = \{(.*?)\};", text, re.S)[1]
    return [name.upper() for name in re.findall(r'\{"(\w+)"', table)]


def check_table(found, problems):
    sizes = bench_sizes()
    if found["sizes"] != sizes:
        problems.append(f"the screen's sizes are {found['sizes']}, sizes.h's {sizes}")
    if not found["done"]:
        problems.append("the bench had not finished")
    if list(found["routines"]) != bench_routines():
        problems.append(f"the screen shows the routines {list(found['routines'])}, "
                        f"sizes.h has {bench_routines()}")
    for name, (worst, median) in found["routines"].items():
        if len(worst) != len(sizes) or len(median) != len(sizes):
            problems.append(f"{name}: {len(worst)} and {len(median)} figures for {len(sizes)} sizes")
            continue
        for k, size in enumerate(sizes):
            if worst[k] < median[k]:
                problems.append(f"{name} at {size}: worst {worst[k]} below median {median[k]}")
            if k and worst[k] < worst[k - 1]:
                problems.append(f"{name}: worst {worst[k]} at {size} below {worst[k - 1]} at "
                                f"{sizes[k - 1]}")
    if found["demo"] is None:
        problems.append("the screen shows no demo pass")


def compare(found, meter_lines, where, problems):
    worst, median = max(meter_lines), statistics.median_low(meter_lines)
    shown = found["demo"]
    print(f"{where}: bench's demo pass worst {shown[0]}, median {shown[1]}; "
          f"meter's {len(meter_lines)} passes worst {worst}, median {median}")
    for what, got, want in (("worst", shown[0], worst), ("median", shown[1], median)):
        if abs(got - want) > 1:
            problems.append(f"{where}: the demo pass's {what} is {got} lines, the meter's {want}")


def desmume_screens(args, meter):
    tools = emulator.Tools.from_arguments(args)
    dump = args.work / "bench-lower.bin"
    emulator.run(tools, args.bench_rom, args.bench_elf,
                 ["break benchFinished", "continue",
                  f"dump binary memory {dump} {LOWER:#x} {LOWER + SHOWN:#x}"], args.work / "bench")
    bench = dump.read_bytes()
    dump = args.work / "meter-lower.bin"
    emulator.run(tools, args.meter_rom, args.meter_elf,
                 ["break swiWaitForVBlank", f"ignore 1 {METER_PASSES - 1}", "continue",
                  f"dump binary memory {dump} {LOWER:#x} {LOWER + SHOWN:#x}"], args.work / "meter")
    row = meter.data_row(dump.read_bytes())
    return bench, [lines for _, _, lines in meter.passes_of(row, METER_PASSES)]


def melonds_screens(args, meter):
    bench = shot(args.node, args.bench_rom, MELONDS_BENCH_FRAMES, args.work, args.timeout)
    row = meter.data_row(shot(args.node, args.meter_rom, MELONDS_METER_FRAMES, args.work,
                              args.timeout))
    return bench, [lines for _, _, lines in meter.passes_of(row)]


def add_arguments(p):
    p.add_argument("emulator", choices=["desmume", "melonds"])
    p.add_argument("--bench-rom", type=Path, required=True)
    p.add_argument("--bench-elf", type=Path)
    p.add_argument("--meter-rom", type=Path, required=True)
    p.add_argument("--meter-elf", type=Path)
    p.add_argument("--node", default="node")


def check(args, tools):
    if args.emulator == "desmume" and not (args.bench_elf and args.meter_elf):
        raise emulator.Usage("desmume needs --bench-elf and --meter-elf")
    reader, meter = meter_script.load("read-bench"), meter_script.load()
    problems = []
    screens = desmume_screens if args.emulator == "desmume" else melonds_screens
    try:
        bench, meter_lines = screens(args, meter)
        found = reader.read(bench)
    except Skipped as e:
        raise emulator.Skip(e) from None
    except meter.Unreadable as e:
        raise emulator.Failure(e) from None
    check_table(found, problems)
    if found["demo"] is not None:
        compare(found, meter_lines, args.emulator, problems)
    return problems, (f"{args.emulator}: the bench's table is whole and its demo pass agrees "
                      "with the meter")


if __name__ == "__main__":
    sys.exit(emulator.main(__doc__, check, add_arguments, one_image=False,
                           failures=(RuntimeError,)))
