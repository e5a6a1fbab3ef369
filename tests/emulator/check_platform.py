#!/usr/bin/env python3
"""Runs the platform probe ROM in desmume to probesDone and checks each
platform case it recorded (tests/platform/platform_cases.cpp): the same
cases host_platform_test.cpp runs on the host device."""
import re
import sys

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


def check(args, tools):
    out = emulator.run(tools, args.rom, args.elf, COMMANDS, args.work)
    count = re.search(r"^count=(\d+)$", out, re.M)
    cases = re.findall(r"^case=(\d+) (\d+) (.*)$", out, re.M)
    if not count or int(count[1]) == 0 or len(cases) != int(count[1]):
        raise emulator.Failure(f"the probe's cases were not read; see {args.work / 'gdb.log'}")
    problems = [f"{what}: {int(got):#x}, expected {int(want):#x}"
                for got, want, what in cases if got != want]
    return problems, f"all {len(cases)} platform cases hold on the DS"


if __name__ == "__main__":
    sys.exit(emulator.main(__doc__, check))
