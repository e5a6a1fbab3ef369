#!/usr/bin/env python3
"""Runs the platform probe ROM in desmume to probesDone and checks each
platform case it recorded (tests/platform/platform_cases.cpp): the same
cases host_platform_test.cpp runs on the host device."""
import argparse
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402

COMMANDS = [
    "break probesDone",
    "continue",
    'printf "count=%d\\n", probeCaseCount',
    "set $i = 0",
    "while $i < probeCaseCount",
    '  printf "case=%u %u %s\\n", probeCases[$i].observed, probeCases[$i].expected, probeCases[$i].what',
    "  set $i = $i + 1",
    "end",
]


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--rom", type=Path, required=True)
    p.add_argument("--elf", type=Path, required=True)
    p.add_argument("--work", type=Path, required=True, help="directory for logs")
    emulator.Tools.add_arguments(p)
    args = p.parse_args()
    emulator.end_cleanly_on_sigterm()
    try:
        out = emulator.run(emulator.Tools.from_arguments(args), args.rom, args.elf, COMMANDS, args.work)
    except (emulator.Failure, OSError) as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1

    count = re.search(r"^count=(\d+)$", out, re.M)
    cases = re.findall(r"^case=(\d+) (\d+) (.*)$", out, re.M)
    if not count or int(count[1]) == 0 or len(cases) != int(count[1]):
        print(f"FAIL: the probe's cases were not read; see {args.work / 'gdb.log'}", file=sys.stderr)
        return 1
    failed = [(what, int(got), int(want)) for got, want, what in cases if got != want]
    for what, got, want in failed:
        print(f"FAIL: {what}: {got:#x}, expected {want:#x}", file=sys.stderr)
    if failed:
        return 1
    print(f"all {len(cases)} platform cases hold on the DS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
