#!/usr/bin/env python3
"""The emulator harness's start-up on a busy machine: the X server's display
number, the gdb stub's port, the start-over and that nothing is left running."""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402
import listeners  # noqa: E402
import xserver  # noqa: E402

XVFB = os.environ.get("XVFB", "Xvfb")


def children():
    """Pids of the processes whose parent is this one (none once all are reaped)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = Path(f"/proc/{entry}/stat").read_text()
            except OSError:
                continue
            if int(stat.rsplit(")", 1)[1].split()[1]) == os.getpid():
                found.append(int(entry))
    return found


def script(folder, name, body):
    path = Path(folder) / name
    path.write_text(f"#!{sys.executable}\n{body}")
    path.chmod(0o755)
    return str(path)


class DisplayNumber(unittest.TestCase):
    def test_waits_for_the_newline_that_xvfb_writes_apart(self):
        read_end, write_end = os.pipe()
        errors = []

        def xvfb_like():
            try:
                os.write(write_end, b"12")
                time.sleep(0.3)
                os.write(write_end, b"\n")  # fails if the reader has gone
            except OSError as e:
                errors.append(e)
            finally:
                os.close(write_end)

        writer = threading.Thread(target=xvfb_like)
        writer.start()
        try:
            number = xserver.read_display_number(read_end, time.monotonic() + 10)
        finally:
            os.close(read_end)
            writer.join()
        self.assertEqual(number, "12")
        self.assertEqual(errors, [])

    def test_a_server_that_dies_before_the_newline_did_not_start(self):
        read_end, write_end = os.pipe()
        os.write(write_end, b"3")
        os.close(write_end)
        with self.assertRaises(xserver.NotStarted):
            xserver.read_display_number(read_end, time.monotonic() + 10)
        os.close(read_end)

    def test_a_server_that_says_nothing_did_not_start(self):
        read_end, write_end = os.pipe()
        with self.assertRaises(xserver.NotStarted):
            xserver.read_display_number(read_end, time.monotonic() + 0.2)
        os.close(read_end)
        os.close(write_end)


class XServer(unittest.TestCase):
    def test_servers_started_together_all_answer_on_numbers_of_their_own(self):
        started, failures = [], []

        def one():
            try:
                started.append(xserver.start(XVFB, subprocess.DEVNULL))
            except xserver.NotStarted as e:
                failures.append(e)

        threads = [threading.Thread(target=one) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        try:
            self.assertEqual(failures, [])
            displays = [display for _, display in started]
            self.assertEqual(len(set(displays)), 8, displays)
            for proc, display in started:
                self.assertIsNone(proc.poll(), display)
                self.assertTrue(xserver.answers(display[1:]), display)
        finally:
            for proc, _ in started:
                proc.terminate()
                proc.wait()

    def test_only_a_setup_success_counts_as_answering(self):
        for reply, answering in ((b"\x01", True), (b"\x00", False), (b"\x02", False), (b"", False)):
            with tempfile.TemporaryDirectory() as folder, socket.socket(socket.AF_UNIX) as server:
                address = str(Path(folder) / "X")
                server.bind(address)
                server.listen()
                requests = []

                def reply_once():
                    connection, _ = server.accept()
                    with connection:
                        requests.append(connection.recv(12))
                        connection.sendall(reply)

                replier = threading.Thread(target=reply_once)
                replier.start()
                self.assertEqual(xserver.answers_at(address, timeout=10), answering, reply)
                replier.join()
                # byte order "l", protocol 11.0, no authorisation
                self.assertEqual(requests, [b"l\0\x0b\0\0\0\0\0\0\0\0\0"])
        with tempfile.TemporaryDirectory() as folder:
            self.assertFalse(xserver.answers_at(str(Path(folder) / "nobody"), timeout=2))

    def test_a_server_that_never_reports_is_killed(self):
        with tempfile.TemporaryDirectory() as folder:
            silent = script(folder, "silent-xvfb", "import time\ntime.sleep(60)\n")
            with self.assertRaises(xserver.NotStarted):
                xserver.start(silent, subprocess.DEVNULL, timeout=0.5)
        self.assertEqual(children(), [])


class StubPort(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def start(self, body):
        proc = subprocess.Popen([script(self.folder.name, "fake-desmume", body)])
        self.addCleanup(lambda: (proc.kill(), proc.wait()))
        return proc

    def test_a_stub_of_its_own_is_waited_for(self):
        port = emulator._free_tcp_port()
        desmume = self.start(
            f"import socket, time\ntime.sleep(0.3)\ns = socket.socket()\n"
            f"s.bind(('0.0.0.0', {port}))\ns.listen()\ntime.sleep(60)\n")
        emulator._wait_for_stub(desmume, port, time.monotonic() + 30)
        self.assertTrue(listeners.listening_inodes(port) <= listeners.socket_inodes_of(desmume.pid))

    def test_a_port_that_another_program_took_is_refused(self):
        with socket.socket() as other:
            other.bind(("127.0.0.1", 0))
            other.listen()
            desmume = self.start("import time\ntime.sleep(60)\n")
            with self.assertRaisesRegex(emulator.StartupFailure, "another program"):
                emulator._wait_for_stub(desmume, other.getsockname()[1], time.monotonic() + 30)

    def test_a_desmume_that_exits_before_listening_did_not_start(self):
        desmume = self.start("raise SystemExit(4)\n")
        with self.assertRaisesRegex(emulator.StartupFailure, "status 4"):
            emulator._wait_for_stub(desmume, emulator._free_tcp_port(), time.monotonic() + 30)


class StartOver(unittest.TestCase):
    def test_runs_that_never_connect_start_over_and_leave_nothing_running(self):
        with tempfile.TemporaryDirectory() as folder:
            pids = Path(folder) / "desmume-pids"
            # Like desmume: deaf to SIGTERM, its stub listening on the port.
            desmume = script(folder, "fake-desmume", (
                "import signal, socket, sys, time\n"
                "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                "port = int(next(a for a in sys.argv if a.startswith('--arm9gdb='))[10:])\n"
                "s = socket.socket()\ns.bind(('0.0.0.0', port))\ns.listen()\n"
                f"open({str(pids)!r}, 'a').write(f'{{__import__(\"os\").getpid()}}\\n')\n"
                "time.sleep(60)\n"))
            gdb = script(folder, "unconnected-gdb", "print('Connection timed out.')\n")
            tools = emulator.Tools(desmume=desmume, gdb=gdb, xvfb=XVFB, timeout=30)
            work = Path(folder) / "work"
            with self.assertRaisesRegex(emulator.StartupFailure, "could not connect"):
                emulator.run(tools, "rom.nds", "rom.elf", [], work)
            started = pids.read_text().split()
            kept = sorted(p.name for p in work.iterdir())
        self.assertEqual(len(started), 3)
        self.assertEqual(children(), [])
        for pid in started:
            with self.assertRaises(ProcessLookupError):
                os.kill(int(pid), 0)
        self.assertIn("attempt2-gdb.log", kept)


if __name__ == "__main__":
    unittest.main()
