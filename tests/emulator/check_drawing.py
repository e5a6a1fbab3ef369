#!/usr/bin/env python3
"""Runs the drawing tables' cases on the ARM9 (the drawing probe ROM in
desmume) and on the host (drawing_digests), and compares each case's
digests. --tables names the tables by the start of their names (e.g.
rotated/stepped/); DSSPIN_CASE=i runs case i of each of them alone."""
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402

DS_FRAMES_PER_SECOND = 59.8261
ROW_STACK = "'dsspin::detail::(anonymous namespace)::rowStack'"
ROW_STACK_BYTES = 1024  # sizeof rowStack, stepped_kernel.cpp
ROW_STACK_SPARE = 128
PATTERN = 0xA5


def tables_named(host, prefix):
    listing = subprocess.run([host, "--list"], capture_output=True, text=True, check=True).stdout
    rows = [line.split() for line in listing.splitlines()]
    chosen = [(int(number), name, int(cases), int(sample))
              for number, name, cases, sample in rows if name.startswith(prefix)]
    numbers = [number for number, *_ in chosen]
    if not chosen or numbers != list(range(numbers[0], numbers[-1] + 1)):
        raise emulator.Failure(f"no run of tables named {prefix}*: {numbers}")
    return chosen


def add_arguments(p):
    p.add_argument("--host", required=True, help="the host's drawing_digests")
    p.add_argument("--tables", required=True, help="the start of the tables' names")


def check(args, tools):
    chosen = tables_named(args.host, args.tables)
    only = os.environ.get("DSSPIN_CASE")
    case = int(only) if only is not None else -1
    digests = args.work / "ds-digests.bin"
    digests.unlink(missing_ok=True)
    stack = args.work / "row-stack.bin"
    stack.unlink(missing_ok=True)
    watch_stack = args.tables.startswith("rotated/stepped/") and case < 0
    painted = [f"set $rowStack = (unsigned char*)&{ROW_STACK}", "set $i = 0",
               f"while $i < {ROW_STACK_BYTES}", f"set *($rowStack + $i) = {PATTERN}",
               "set $i = $i + 1", "end"] if watch_stack else []
    commands = [
        "break main",
        "continue",
        *painted,
        f"set var selectedFirst = {chosen[0][0]}",
        f"set var selectedLast = {chosen[-1][0]}",
        f"set var selectedCase = {case}",
        "break drawingProbeDone",
        "continue",
        'printf "digests=%d frames=%u\\n", drawingDigestCount, drawingFrames',
        f"dump binary memory {digests} (char*)drawingDigests "
        "(char*)(drawingDigests + drawingDigestCount)",
    ]
    if watch_stack:
        commands.append(f"dump binary memory {stack} $rowStack $rowStack + {ROW_STACK_BYTES}")
    started = time.monotonic()
    out = emulator.run(tools, args.rom, args.elf, commands, args.work)
    seconds = time.monotonic() - started
    counted = re.search(r"^digests=(\d+) frames=(\d+)$", out, re.M)
    if not counted or not digests.exists() or digests.stat().st_size != 16 * int(counted[1]):
        raise emulator.Failure(f"the probe's digests were not read; see {args.work / 'gdb.log'}")
    expected = sum(1 if case >= 0 else sample for _, _, _, sample in chosen)
    if case < 0 and int(counted[1]) != expected:
        return [f"the DS ran {counted[1]} cases, not {expected}"], ""
    frames = int(counted[2])
    print(f"{counted[1]} cases on the DS in {frames} frames "
          f"({frames / DS_FRAMES_PER_SECOND:.1f} s of the DS's time, {seconds:.0f} s in desmume)")
    for _, name, cases, sample in chosen:
        if case >= 0:
            print(f"  {name}: case {case} alone")
        else:
            print(f"  {name}: {sample} of {cases} cases" +
                  ("" if sample == cases else " (a fixed sample)"))
    compared = subprocess.run([args.host, "--compare", str(digests)], capture_output=True,
                              text=True)
    print(compared.stdout, end="")
    if compared.returncode != 0:
        return [f"the DS and the host differ {compared.stderr.strip()}"], ""
    if watch_stack:
        problem = row_stack_problem(stack)
        if problem:
            return [problem], ""
    return [], f"the DS and the host agree on all {counted[1]} cases"


def row_stack_problem(stack):
    """None when the rows' stack kept its spare bytes untouched (it grows
    down, from its end), else what went wrong."""
    if not stack.exists() or stack.stat().st_size != ROW_STACK_BYTES:
        return f"the rows' stack was not read; see {stack.parent / 'gdb.log'}"
    untouched = 0
    for byte in stack.read_bytes():
        if byte != PATTERN:
            break
        untouched += 1
    print(f"rows' stack: at most {ROW_STACK_BYTES - untouched} of its {ROW_STACK_BYTES} "
          f"bytes used")
    if untouched < ROW_STACK_SPARE:
        return (f"the rows' stack kept {untouched} of its {ROW_STACK_BYTES} bytes untouched, "
                f"fewer than {ROW_STACK_SPARE}: it may overrun what lies below it")
    return None


if __name__ == "__main__":
    sys.exit(emulator.main(__doc__, check, add_arguments))
