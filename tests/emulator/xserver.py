"""A private Xvfb for one emulator run, known to answer before it is used.

Xvfb chooses its own display number (-displayfd). It writes no lock file
then; what keeps two servers off one number is that only one of them can
bind the number's abstract socket, the next one moving on to the next number.
"""
import os
import select
import socket
import struct
import subprocess
import time


class NotStarted(Exception):
    """The X server did not come up: a fault of the machine, not the program."""


def read_display_number(fd, deadline):
    """Reads Xvfb's "N\\n" from `fd` to its end. Xvfb writes the number and
    the newline in two writes and dies if the second one fails, so the pipe
    must stay open until the newline is in: one read is not enough."""
    got = b""
    while not got.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(fd, 32) if ready else b""
        if not chunk:
            break
        got += chunk
    number = got.decode(errors="replace").strip()
    if not got.endswith(b"\n") or not number.isdigit():
        raise NotStarted(f"Xvfb did not report a display number (got {got!r})")
    return number


def answers(number, timeout=10.0):
    """True if the server on display `number` accepts an X connection, on
    its abstract socket or on its file as the X library tries them."""
    return any(answers_at(address, timeout)
               for address in ("\0/tmp/.X11-unix/X" + number, "/tmp/.X11-unix/X" + number))


def answers_at(address, timeout):
    """True if the setup request of X protocol 11.0, without authorisation,
    sent to the Unix socket `address` gets "success"."""
    request = struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0)
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(timeout)
            s.connect(address)
            s.sendall(request)
            return s.recv(1) == b"\x01"
    except OSError:
        return False


def start(xvfb, log, timeout=20.0):
    """Starts Xvfb and returns (process, ":N") once the server answers.
    On any failure, also an interruption, the server is killed."""
    read_end, write_end = os.pipe()
    proc = None
    try:
        proc = subprocess.Popen(
            # -noreset: the check that the server answers is its first
            # client, and it must not start a server reset on leaving.
            [xvfb, "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=log, stderr=log, start_new_session=True)
        os.close(write_end)
        write_end = None
        number = read_display_number(read_end, time.monotonic() + timeout)
        if proc.poll() is not None or not answers(number):
            raise NotStarted(f"Xvfb on :{number} does not answer (exit status {proc.poll()})")
        return proc, ":" + number
    except BaseException:
        if proc is not None:
            proc.kill()
            proc.wait()
        raise
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)
