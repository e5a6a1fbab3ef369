"""One run of a DS cartridge image in desmume, driven by a gdb script.

desmume runs under a private Xvfb with its ARM9 gdb stub on a free port and
waits for gdb before it starts the program. Every process started here is
ended by its pid on every path; desmume ignores SIGTERM, so it gets SIGKILL.
"""
import os
import select
import signal
import socket
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path


class Failure(Exception):
    pass


@dataclass
class Tools:
    desmume: str = "desmume-cli"
    gdb: str = "gdb-multiarch"
    xvfb: str = "Xvfb"
    importer: str = "import"  # ImageMagick's
    timeout: int = 90  # seconds for each step

    @staticmethod
    def add_arguments(parser):
        defaults = Tools()
        parser.add_argument("--desmume", default=defaults.desmume)
        parser.add_argument("--gdb", default=defaults.gdb)
        parser.add_argument("--xvfb", default=defaults.xvfb)
        parser.add_argument("--importer", default=defaults.importer)
        parser.add_argument("--timeout", type=int, default=defaults.timeout)

    @staticmethod
    def from_arguments(args):
        return Tools(args.desmume, args.gdb, args.xvfb, args.importer, args.timeout)


def end_cleanly_on_sigterm():
    """ctest ends a test that runs too long with a signal: unwind, so that
    the finally blocks below end the emulator and the X server."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))


def _free_tcp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _stop(proc, sig):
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


def _text(output):
    if output is None:
        return ""
    return output.decode(errors="replace") if isinstance(output, bytes) else output


def _start_xvfb(xvfb, log):
    """Xvfb picks its own display number (-displayfd): X's lock files make
    that choice safe against any other server starting at the same time."""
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
        _stop(proc, signal.SIGKILL)
        raise Failure("Xvfb did not report a display number")
    return proc, ":" + number


class _NotConnected(Failure):
    pass


def run(tools, rom, elf, commands, work, screenshot=None, attempts=3):
    """Runs `rom` with gdb executing `commands` (after loading `elf` and
    connecting) and returns gdb's standard output. Logs go to `work`;
    `screenshot`, if given, is taken of the X screen once gdb is done.

    The free port is found before desmume binds it, so another program may
    take it in between; then gdb cannot connect and the run starts over."""
    work.mkdir(parents=True, exist_ok=True)
    for attempt in range(1, attempts + 1):
        try:
            return _run_once(tools, rom, elf, commands, work, screenshot)
        except _NotConnected:
            if attempt == attempts:
                raise


def _run_once(tools, rom, elf, commands, work, screenshot):
    log = open(work / "emulator.log", "w")
    xvfb = desmume = None
    try:
        xvfb, display = _start_xvfb(tools.xvfb, log)
        port = _free_tcp_port()
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        # Without the 60 fps limiter the run ends sooner; the emulated
        # machine's own timing, and so every frame, stays the same.
        desmume = subprocess.Popen(
            [tools.desmume, "--disable-sound", "--disable-limiter", f"--arm9gdb={port}", str(rom)],
            env=env, stdout=log, stderr=log, start_new_session=True)
        script = work / "commands.gdb"
        script.write_text("\n".join([
            "set pagination off",
            "set confirm off",
            "set tcp connect-timeout 30",  # gdb retries until desmume listens
            "set architecture armv5te",
            f"file {elf}",
            f"target remote 127.0.0.1:{port}",
            "echo connected to desmume\\n",
            *commands,
        ]) + "\n")
        try:
            gdb = subprocess.run([tools.gdb, "-nx", "-batch", "-x", str(script)],
                                 capture_output=True, text=True, timeout=tools.timeout)
        except subprocess.TimeoutExpired as e:
            (work / "gdb.log").write_text(_text(e.stdout) + _text(e.stderr))
            raise Failure(f"gdb did not finish within {tools.timeout} s; see {work / 'gdb.log'}")
        (work / "gdb.log").write_text(gdb.stdout + gdb.stderr)
        if desmume.poll() is not None:
            raise Failure(f"desmume exited early with status {desmume.returncode}; see {log.name}")
        if "connected to desmume" not in gdb.stdout:
            raise _NotConnected(f"gdb could not connect to desmume; see {work / 'gdb.log'}")
        if screenshot is not None:
            subprocess.run([tools.importer, "-display", display, "-window", "root", str(screenshot)],
                           stdout=log, stderr=log, timeout=30)
        return gdb.stdout
    finally:
        _stop(desmume, signal.SIGKILL)
        _stop(xvfb, signal.SIGTERM)
        log.close()


def check_main(description, stop_at, checks):
    """Command-line entry of a state check: runs the ROM to the function
    `stop_at`, evaluates each check's gdb expression there and compares it
    with the expected value. `checks` holds (what, expression, expected)."""
    import argparse
    import re

    p = argparse.ArgumentParser(description=description)
    p.add_argument("--rom", type=Path, required=True)
    p.add_argument("--elf", type=Path, required=True)
    p.add_argument("--work", type=Path, required=True, help="directory for logs")
    Tools.add_arguments(p)
    args = p.parse_args()

    commands = [f"break {stop_at}", "continue"]
    commands += [f'printf "check{i}=%u\\n", (unsigned)({expr})' for i, (_, expr, _) in enumerate(checks)]
    end_cleanly_on_sigterm()
    try:
        out = run(Tools.from_arguments(args), args.rom, args.elf, commands, args.work)
    except (Failure, OSError) as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1

    values = {int(m[1]): int(m[2]) for m in re.finditer(r"^check(\d+)=(\d+)$", out, re.M)}
    failed = 0
    for i, (what, expr, want) in enumerate(checks):
        got = values.get(i)
        if got != want:
            failed += 1
            shown = "not read" if got is None else f"{got:#x}"
            print(f"FAIL: {what}: {expr} is {shown}, expected {want:#x}", file=sys.stderr)
    if failed:
        print(f"see {args.work / 'gdb.log'}", file=sys.stderr)
        return 1
    print(f"all {len(checks)} checks hold at {stop_at}")
    return 0
