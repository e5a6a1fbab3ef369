"""One run of a DS cartridge image in desmume, driven by a gdb script.

desmume runs under a private Xvfb with its ARM9 gdb stub on a free port and
waits for gdb before it starts the program. Every process started here is
ended by its pid on every path; desmume ignores SIGTERM, so it gets SIGKILL.
"""
import argparse
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

import listeners
import xserver


class Failure(Exception):
    pass


class StartupFailure(Failure):
    """The machine let the run down before the program ran: no X server, or
    no gdb stub of our own desmume. Nothing was checked yet, so the run may
    start over."""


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
    the finally blocks below end the emulator and the X server. A second
    signal is ignored, or it would cut that clean-up short."""
    def leave(*_):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        sys.exit("terminated")
    signal.signal(signal.SIGTERM, leave)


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


def _wait_for_stub(desmume, port, deadline):
    """Waits until desmume itself listens on `port`. Another program may
    have taken the port after it was found free; gdb would then talk to
    that program, so the run starts over instead."""
    while True:
        if desmume.poll() is not None:
            raise StartupFailure(
                f"desmume exited with status {desmume.returncode} before its gdb stub listened")
        listening = listeners.listening_inodes(port)
        if listening and listening <= listeners.socket_inodes_of(desmume.pid):
            return
        if listening:
            raise StartupFailure(f"another program listens on port {port}")
        if time.monotonic() > deadline:
            raise StartupFailure(f"desmume's gdb stub did not listen on port {port}")
        time.sleep(0.05)


def _keep_failed_attempt(work, attempt):
    """Keeps a failed start-up's logs from being overwritten by the next run."""
    for name in ("emulator.log", "gdb.log"):
        if (work / name).exists():
            (work / name).replace(work / f"attempt{attempt}-{name}")


def run(tools, rom, elf, commands, work, screenshot=None, attempts=3):
    """Runs `rom` with gdb executing `commands` (after loading `elf` and
    connecting) and returns gdb's standard output. Logs go to `work`;
    `screenshot`, if given as (path, geometry), is taken of that part of the
    X screen (ImageMagick's WxH+X+Y) once gdb is done.

    A run that fails before the program runs (StartupFailure) starts over,
    up to `attempts` runs in all; each such failure is reported on stderr
    and its logs are kept as attemptN-*.log."""
    work.mkdir(parents=True, exist_ok=True)
    for attempt in range(1, attempts + 1):
        try:
            return _run_once(tools, rom, elf, commands, work, screenshot)
        except StartupFailure as e:
            if attempt == attempts:
                raise
            _keep_failed_attempt(work, attempt)
            print(f"attempt {attempt} of {attempts} did not start: {e}; starting over",
                  file=sys.stderr)


def _run_once(tools, rom, elf, commands, work, screenshot):
    log = open(work / "emulator.log", "w")
    xvfb = desmume = None
    try:
        try:
            xvfb, display = xserver.start(tools.xvfb, log)
        except xserver.NotStarted as e:
            raise StartupFailure(f"{e}; see {log.name}") from None
        port = _free_tcp_port()
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        # Without the 60 fps limiter the run ends sooner; the emulated
        # machine's own timing, and so every frame, stays the same.
        desmume = subprocess.Popen(
            [tools.desmume, "--disable-sound", "--disable-limiter", f"--arm9gdb={port}", str(rom)],
            env=env, stdout=log, stderr=log, start_new_session=True)
        _wait_for_stub(desmume, port, time.monotonic() + tools.timeout)
        script = work / "commands.gdb"
        script.write_text("\n".join([
            "set pagination off",
            "set confirm off",
            "set tcp connect-timeout 30",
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
        # desmume holds the program until gdb is connected: without the
        # connection nothing ran, and the run may start over.
        if "connected to desmume" not in gdb.stdout:
            raise StartupFailure(f"gdb could not connect to desmume; see {work / 'gdb.log'}")
        if desmume.poll() is not None:
            raise Failure(f"desmume exited early with status {desmume.returncode}; see {log.name}")
        if screenshot is not None:
            path, geometry = screenshot
            subprocess.run([tools.importer, "-display", display, "-window", "root",
                            "-crop", geometry, "+repage", str(path)],
                           stdout=log, stderr=log, timeout=30)
        return gdb.stdout
    finally:
        _stop(desmume, signal.SIGKILL)
        _stop(xvfb, signal.SIGTERM)
        log.close()


class Usage(Exception):
    """A command line the check cannot run with: reported as argparse does."""


class Skip(Exception):
    """What the check needs is not on this machine: exit status 77, which
    the tests' CMake takes for a skip."""


SKIP = 77


def main(description, check, add_arguments=None, one_image=True, failures=()):
    """The command line every emulator check shares. Parses --work and the
    tools' options, --rom and --elf when the check runs one image, and the
    check's own through add_arguments(parser); makes the work folder; ends
    cleanly on SIGTERM; then runs check(args, tools), which returns
    (problems, summary), or raises Failure or one of `failures` (the check
    failed), Usage (arguments it refuses) or Skip. Prints each problem as a
    FAIL line, or the summary; returns the exit status."""
    p = argparse.ArgumentParser(description=description.splitlines()[0])
    if one_image:
        p.add_argument("--rom", type=Path, required=True)
        p.add_argument("--elf", type=Path, required=True)
    p.add_argument("--work", type=Path, required=True, help="directory for dumps and logs")
    Tools.add_arguments(p)
    if add_arguments is not None:
        add_arguments(p)
    args = p.parse_args()
    end_cleanly_on_sigterm()
    args.work.mkdir(parents=True, exist_ok=True)
    try:
        problems, summary = check(args, Tools.from_arguments(args))
    except Usage as e:
        p.error(str(e))
    except Skip as e:
        print(f"skipped: {e}")
        return SKIP
    except (Failure, subprocess.SubprocessError, OSError, *failures) as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    for line in problems[:20]:
        print(f"FAIL: {line}", file=sys.stderr)
    if problems:
        print(f"FAIL: {len(problems)} problem(s); logs and dumps in {args.work}", file=sys.stderr)
        return 1
    print(summary)
    return 0


def read_values(out, name):
    """The values a gdb script printed as NAMEi=VALUE lines, by i."""
    return {int(m[1]): int(m[2]) for m in re.finditer(rf"^{name}(\d+)=(\d+)$", out, re.M)}


def elf_section(elf, name):
    """The contents of the ELF32 file's section `name`, as the linker wrote it."""
    data = Path(elf).read_bytes()
    shoff, = struct.unpack_from("<I", data, 0x20)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x2E)

    def header(i):
        return struct.unpack_from("<IIIIII", data, shoff + i * shentsize)

    names = header(shstrndx)[4]
    for i in range(shnum):
        name_at, _, _, _, offset, size = header(i)
        end = data.index(b"\0", names + name_at)
        if data[names + name_at:end].decode() == name:
            return data[offset:offset + size]
    raise Failure(f"{elf} has no section {name}")
