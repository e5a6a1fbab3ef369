#!/usr/bin/env python3
"""Runs the DS cartridge image in desmume and compares its video memory
with the host device's after the same number of frames.

The ROM runs under a private Xvfb with desmume's ARM9 gdb stub; gdb stops
it at the N-th call of swiWaitForVBlank, which is where the host device's
`--frames N` run ends too, and dumps the banks the program uses. The host
program's --save-vram file holds banks A, B, C and D, 128 KB each.

A screenshot of the emulator's window is kept in the work directory for a
person to look at. Every process started here is ended by its pid on every
path (desmume ignores SIGTERM, so it gets SIGKILL).
"""
import argparse
import os
import select
import signal
import socket
import subprocess
import sys
from pathlib import Path

BANK = 0x20000
# (name, DS address, length, offset in the host's dump)
RANGES = [
    ("bank A", 0x06000000, 0x20000, 0 * BANK),
    ("bank B, used half", 0x06020000, 0x10000, 1 * BANK),
    ("bank C, shown rows", 0x06200000, 0x18000, 2 * BANK),
]
HOST_DUMP_SIZE = 4 * BANK


class Failure(Exception):
    pass


def free_tcp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_xvfb(xvfb, log):
    """Starts Xvfb on a display number it picks itself (-displayfd), which
    cannot clash with another server: X's own lock files decide."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=log, stderr=log, start_new_session=True)
    os.close(write_end)
    try:
        ready, _, _ = select.select([read_end], [], [], 20)
        number = os.read(read_end, 32).decode().strip() if ready else ""
    finally:
        os.close(read_end)
    if not number.isdigit():
        stop(proc, signal.SIGKILL)
        raise Failure("Xvfb did not report a display number")
    return proc, ":" + number


def stop(proc, sig):
    if proc is None or proc.poll() is not None:
        return
    try:
        os.kill(proc.pid, sig)
    except ProcessLookupError:
        return
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait()


def run_host(args, work):
    dump = work / "host-vram.bin"
    dump.unlink(missing_ok=True)
    subprocess.run([args.host, "--headless", "--unpaced", "--frames", str(args.frames),
                    "--save-vram", str(dump)], check=True, timeout=args.timeout)
    data = dump.read_bytes()
    if len(data) != HOST_DUMP_SIZE:
        raise Failure(f"host dump is {len(data)} bytes, expected {HOST_DUMP_SIZE}")
    return data


def gdb_script(args, work, port):
    lines = [
        "set pagination off",
        "set confirm off",
        "set tcp connect-timeout 30",
        "set architecture armv5te",
        f"file {args.elf}",
        f"target remote 127.0.0.1:{port}",
        "break swiWaitForVBlank",
    ]
    if args.frames > 1:
        lines.append(f"ignore 1 {args.frames - 1}")
    lines += ["continue",
              "if $pc == &swiWaitForVBlank",
              "echo stopped at swiWaitForVBlank\\n",
              "end"]
    for i, (_, start, length, _) in enumerate(RANGES):
        lines.append(f"dump binary memory {work / f'ds-range{i}.bin'} {start:#x} {start + length:#x}")
    lines.append("echo dumped\\n")
    path = work / "dump.gdb"
    path.write_text("\n".join(lines) + "\n")
    return path


def run_rom(args, work):
    log = open(work / "emulator.log", "w")
    xvfb_proc = desmume = None
    try:
        xvfb_proc, display = start_xvfb(args.xvfb, log)
        port = free_tcp_port()
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        desmume = subprocess.Popen(
            [args.desmume, "--disable-sound", f"--arm9gdb={port}", str(args.rom)],
            env=env, stdout=log, stderr=log, start_new_session=True)
        script = gdb_script(args, work, port)
        try:
            gdb = subprocess.run([args.gdb, "-nx", "-batch", "-x", str(script)],
                                 capture_output=True, text=True, timeout=args.timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"gdb did not finish within {args.timeout} s (see {log.name})")
        (work / "gdb.log").write_text(gdb.stdout + gdb.stderr)
        if "stopped at swiWaitForVBlank" not in gdb.stdout or "dumped" not in gdb.stdout:
            raise Failure(f"gdb did not stop the ROM and dump memory; see {work / 'gdb.log'}")
        subprocess.run([args.importer, "-display", display, "-window", "root",
                        str(work / f"desmume-frame{args.frames}.png")],
                       stdout=log, stderr=log, timeout=30)
        return [(work / f"ds-range{i}.bin").read_bytes() for i in range(len(RANGES))]
    finally:
        stop(desmume, signal.SIGKILL)
        stop(xvfb_proc, signal.SIGTERM)
        log.close()


def compare(host, ds_ranges):
    problems = []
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


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--rom", type=Path, required=True)
    p.add_argument("--elf", type=Path, required=True)
    p.add_argument("--host", required=True, help="the host build's dsspin")
    p.add_argument("--frames", type=int, required=True)
    p.add_argument("--work", type=Path, required=True, help="directory for dumps, logs, screenshot")
    p.add_argument("--desmume", default="desmume-cli")
    p.add_argument("--gdb", default="gdb-multiarch")
    p.add_argument("--xvfb", default="Xvfb")
    p.add_argument("--importer", default="import", help="ImageMagick's import")
    p.add_argument("--timeout", type=int, default=90, help="seconds for each step")
    args = p.parse_args()
    if args.frames < 1:
        p.error("--frames must be at least 1")

    # ctest ends a test that runs too long with a signal: clean up first.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    args.work.mkdir(parents=True, exist_ok=True)
    try:
        host = run_host(args, args.work)
        ds_ranges = run_rom(args, args.work)
    except (Failure, subprocess.SubprocessError, OSError) as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    problems = compare(host, ds_ranges)
    for line in problems:
        print(f"FAIL: {line}", file=sys.stderr)
    print(f"screenshot: {args.work / f'desmume-frame{args.frames}.png'}")
    if problems:
        return 1
    print(f"DS and host video memory agree after {args.frames} frame(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
