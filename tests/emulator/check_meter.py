#!/usr/bin/env python3
"""The demo with its pass meter (dsspin-meter.nds) in desmume.

gdb stops the image at every call of swiWaitForVBlank, after the meter has
recorded the pass, and dumps the upper screen; at two of those stops it
dumps the lower screen too, whose row 191 then holds passes 2-255 and
61-315 of the first turn. Checked:
- by the meter's data row, every pass from 2 on (pass 1 follows start-up)
  takes one vertical blank and ends at most 70 lines into it;
- the graph's column of each of those passes is as tall as its lines, and
  scripts/read-meter takes the lower screen for the meter;
- the upper screen after every pass equals the host device's --save-vram
  after as many frames, and the lower screen's rows above the meter's
  panel equal the host's too: the meter changes nothing else.
"""
import concurrent.futures
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402
import meter_script  # noqa: E402

BANK = 0x20000
SHOWN = 192 * 512  # bytes of a screen's 192 shown rows
UPPER, LOWER = 0x06000000, 0x06200000
PANEL_TOP, GRAPH_BOTTOM, GRAPH_HEIGHT = 96, 190, 84


def run_rom(tools, rom, elf, passes, lower_at, work):
    commands = [
        "set $stops = 0",
        "break swiWaitForVBlank",
        "commands",
        "silent",
        "set $stops = $stops + 1",
        f'eval "dump binary memory {work}/upper-%u.bin {UPPER:#x} {UPPER + SHOWN:#x}", $stops',
    ]
    for stop in lower_at:
        commands += [f"if $stops == {stop}",
                     f"dump binary memory {work}/lower-{stop}.bin {LOWER:#x} {LOWER + SHOWN:#x}",
                     "end"]
    commands += [f"if $stops < {passes}", "continue", "end", "end", "continue",
                 'printf "stops=%u\\n", $stops']
    for path in work.glob("*-*.bin"):
        path.unlink()
    out = emulator.run(tools, rom, elf, commands, work)
    if f"stops={passes}" not in out:
        raise emulator.Failure(f"gdb did not stop the image {passes} times; see {work / 'gdb.log'}")


def host_vram(host, frames, work, timeout):
    dump = work / f"host-{frames}.vram"
    subprocess.run([host, "--headless", "--unpaced", "--frames", str(frames),
                    "--save-vram", str(dump)], check=True, timeout=timeout)
    data = dump.read_bytes()
    dump.unlink()
    return data


def first_difference(got, want):
    for i in range(0, min(len(got), len(want)), 2):
        if got[i:i + 2] != want[i:i + 2]:
            return i
    return None if len(got) == len(want) else min(len(got), len(want))


def check_passes(meter, lower, stop, problems):
    """The passes the data row at `stop` holds, and their graph columns."""
    pixels = [int.from_bytes(lower[i:i + 2], "little") for i in range(0, SHOWN, 2)]
    seen = {}
    for column, blanks, lines in meter.passes_of(pixels[191 * 256:192 * 256], stop):
        number = stop - (stop - column) % 256
        seen[number] = (blanks, lines)
        if blanks != 1 or lines > 70:
            problems.append(f"pass {number}: {blanks} blanks, ended {lines} lines into the last")
        bar = [pixels[(GRAPH_BOTTOM - h) * 256 + column] for h in range(GRAPH_HEIGHT)]
        height = next((h for h in range(1, GRAPH_HEIGHT) if bar[h] != bar[0]), GRAPH_HEIGHT)
        if height != min(lines, GRAPH_HEIGHT):
            problems.append(f"pass {number}: the graph's column {column} is {height} high, "
                            f"its lines are {lines}")
    return seen


def add_arguments(p):
    p.add_argument("--host", required=True, help="the host build's dsspin")
    p.add_argument("--passes", type=int, default=315, help="passes to check (default: one turn)")


def check(args, tools):
    if not 256 <= args.passes <= 509:
        raise emulator.Usage("--passes must be 256 to 509: the data row is read after pass 255 "
                             "and at the end")
    tools.timeout = max(tools.timeout, 60 + args.passes)
    lower_at = [255, args.passes]
    meter = meter_script.load()
    problems, covered = [], set()
    run_rom(tools, args.rom, args.elf, args.passes, lower_at, args.work)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        hosts = pool.map(lambda n: host_vram(args.host, n, args.work, tools.timeout),
                         range(1, args.passes + 1))
        for frames, host in enumerate(hosts, start=1):
            got = (args.work / f"upper-{frames}.bin").read_bytes()
            at = first_difference(got, host[:SHOWN])
            if at is not None:
                problems.append(f"frame {frames}: the upper screen differs from the host's "
                                f"first at {UPPER + at:#010x}")
            if frames in lower_at:
                lower = (args.work / f"lower-{frames}.bin").read_bytes()
                above = PANEL_TOP * 512
                at = first_difference(lower[:above], host[2 * BANK:2 * BANK + above])
                if at is not None:
                    problems.append(f"frame {frames}: the lower screen above the meter "
                                    f"differs from the host's first at {LOWER + at:#010x}")
                try:
                    meter.check_meter(meter.lower_screen(lower)[0], True, frames)
                except meter.Unreadable as e:
                    problems.append(f"frame {frames}: scripts/read-meter refuses the lower "
                                    f"screen: {e}")
                covered |= check_passes(meter, lower, frames, problems).keys()
    missing = sorted(set(range(2, args.passes + 1)) - covered)
    if missing:
        problems.append(f"{len(missing)} passes not in either data row, the first {missing[0]}")
    return problems, (f"passes 2-{args.passes}: one blank each, at most 70 lines in; upper "
                      f"screen as the host's after each of {args.passes} frames")


if __name__ == "__main__":
    sys.exit(emulator.main(__doc__, check, add_arguments))
