#!/usr/bin/env python3
"""The demo with its pass meter (dsspin-meter.nds) in melonDS, from its
screenshots alone (tests/melonds/run.mjs), beside the demo (dsspin.nds).

At a first frame count the meter's data row is not yet full: the columns
that differ from the demo's title picture are the passes so far, 1 to P.
At a second, later by enough to reach pass 320, the row is full and read
whole. Checked: every pass read, 2 to 320, takes one vertical blank and ends
at most 70 lines into it; at both frame counts the upper screen, and the
lower screen above the meter's panel, equal the demo's.
Exits 77 where the harness skips (no chromium or npm packages).
"""
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402
import meter_script  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
PANEL_TOP = 96
LAST_PASS = 320  # past the first turn's 315


class Skipped(Exception):
    pass


def shot(node, rom, frames, work, timeout):
    out = work / f"{rom.stem}-{frames}.png"
    run = subprocess.run([node, str(ROOT / "tests" / "melonds" / "run.mjs"), str(rom),
                          "--frames", str(frames), "--out", str(out)],
                         capture_output=True, text=True, timeout=timeout)
    if run.returncode == emulator.SKIP:
        raise Skipped(run.stderr.strip() or run.stdout.strip())
    if run.returncode != 0:
        raise RuntimeError(f"melonDS run of {rom.name} for {frames} frames failed: "
                           f"{run.stderr.strip()}")
    return out.read_bytes()


def compare_screens(meter, demo_rows, meter_rows, frames, problems):
    for y in range(192 + PANEL_TOP):
        if demo_rows[y] != meter_rows[y]:
            x = next(x for x in range(256) if demo_rows[y][x] != meter_rows[y][x])
            where = "upper screen" if y < 192 else "lower screen above the panel"
            problems.append(f"frame {frames}: the {where} differs from the demo's, first at "
                            f"column {x} of row {y % 192}")
            return


def check_passes(meter, row, passes, problems):
    read = meter.passes_of(row, passes)
    for column, blanks, lines in read:
        if blanks != 1 or lines > 70:
            problems.append(f"column {column}: {blanks} blanks, ended {lines} lines into the last")
    return read


def add_arguments(p):
    p.add_argument("--meter-rom", type=Path, required=True)
    p.add_argument("--demo-rom", type=Path, required=True)
    p.add_argument("--node", default="node")
    p.add_argument("--first-frames", type=int, default=250,
                   help="frames of the first look, before the data row is full (default 250)")


def check(args, tools):
    meter = meter_script.load()
    problems = []

    def both(frames):
        demo = meter.png_pixels(shot(args.node, args.demo_rom, frames, args.work, args.timeout))
        metered = shot(args.node, args.meter_rom, frames, args.work, args.timeout)
        compare_screens(meter, demo[2], meter.png_pixels(metered)[2], frames, problems)
        title = [0x8000 | r | g << 5 | b << 10 for r, g, b in demo[2][192 + 191]]
        return title, metered

    try:
        title, metered_first = both(args.first_frames)
        row = meter.data_row(metered_first)
        written = [c for c in range(256) if row[c] != title[c]]
        passes = max(written, default=0)
        if written != list(range(1, passes + 1)) or passes < 2:
            problems.append(f"after {args.first_frames} frames the data row holds columns "
                            f"{written[:3]}...{written[-3:]}, not passes 1 to some P under 256")
        else:
            meter.check_meter(meter.lower_screen(metered_first)[0], False, passes)
            first = check_passes(meter, row, passes, problems)
            later = args.first_frames + LAST_PASS - passes
            _, metered = both(later)
            # Full now: read whole, its newest pass taken as LAST_PASS, which
            # it is exactly when each pass since P took one frame.
            meter.check_meter(meter.lower_screen(metered)[0], False)
            second = check_passes(meter, meter.data_row(metered), None, problems)
            print(f"passes 2-{passes} after {args.first_frames} frames: "
                  f"{meter.summary(first).splitlines()[0]}")
            print(f"passes {LAST_PASS - 255}-{LAST_PASS} after {later} frames: "
                  f"{meter.summary(second).splitlines()[0]}")
    except Skipped as e:
        raise emulator.Skip(e) from None
    except meter.Unreadable as e:
        raise emulator.Failure(e) from None
    return problems, (f"passes 2-{LAST_PASS}: one blank each, at most 70 lines in; both screens "
                      "as the demo's")


if __name__ == "__main__":
    sys.exit(emulator.main(__doc__, check, add_arguments, one_image=False,
                           failures=(RuntimeError,)))
