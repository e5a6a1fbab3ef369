#!/usr/bin/env python3
"""scripts/ds-frames-per-pass holds its work folder for one run: a second
run given a folder another run holds ends at once and says so (naming the
holder's pid), rather than overwriting that run's gdb script, which names
its emulator's port; once the holder ends, the folder is free again. And
the frames and lines of each pass it works out from the stops gdb reads
(the vertical blanks counted, the scan line), with what it reports."""
import contextlib
import importlib.machinery
import io
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "ds-frames-per-pass"
loader = importlib.machinery.SourceFileLoader("ds_frames_per_pass", str(SCRIPT))
module_loading = importlib.util.spec_from_loader(loader.name, loader)
script = importlib.util.module_from_spec(module_loading)
loader.exec_module(script)


def second_run(work, rom):
    # No X server can start: a run that gets past its folder fails soon after.
    return subprocess.run([sys.executable, str(SCRIPT), "--work", str(work), "--xvfb", "false",
                           str(rom)], capture_output=True, text=True, timeout=120)


class WorkFolder(unittest.TestCase):
    def test_a_held_folder_turns_the_second_run_away(self):
        with tempfile.TemporaryDirectory() as tmp:
            work = Path(tmp) / "frames-per-pass"
            # A ROM and its ELF, so that the run gets past its up-front checks.
            rom = Path(tmp) / "none.nds"
            for image in (rom, rom.with_suffix(".elf")):
                image.write_bytes(b"")
            held = script.hold(work)
            run = second_run(work, rom)
            self.assertEqual(run.returncode, 1)
            self.assertIn(f"another ds-frames-per-pass run (pid {os.getpid()}) holds {work}",
                          run.stderr)
            self.assertNotIn("angle", run.stderr)
            self.assertFalse((work / "none").exists(), "the second run wrote into the folder")
            held.close()
            run = second_run(work, rom)
            self.assertNotIn("another ds-frames-per-pass run", run.stderr)
            self.assertTrue((work / "none").exists(), "the run did not start once free")


class Passes(unittest.TestCase):
    # (the stop before, the pass's own stop, (frames, lines) of the pass): a
    # pass starts as the blank after the stop before begins, at line 192.
    CASES = [
        ((5, 200), (6, 230), (1, 38)),
        ((5, 10), (6, 192), (1, 0)),
        ((5, 200), (6, 262), (1, 70)),   # the last line of the blank
        ((5, 200), (6, 0), (1, 71)),     # the next frame's first line, no blank counted yet
        ((5, 200), (6, 191), (1, 262)),
        ((5, 200), (7, 200), (2, 271)),
        ((62, 100), (64, 193), (2, 264)),
    ]

    def test_frames_and_lines_of_each_pass(self):
        for before, end, want in self.CASES:
            with self.subTest(before=before, end=end):
                self.assertEqual(script.passes_between([before, end]), [want])

    def test_report(self):
        shown = io.StringIO()
        with contextlib.redirect_stdout(shown):
            script.report(Path("x.nds"), [(1, 38), (1, 70), (1, 71), (2, 271)], 2)
        lines = shown.getvalue().splitlines()
        self.assertEqual(lines[:3], [
            "x.nds, passes 2 to 5:",
            "  frames per pass 1.25 (3 of 1 frame, 1 of 2 frames)",
            "  lines per pass: worst 271 (pass 5), median 70.5, fewest 38; 2 of 4 end inside their "
            "vertical blank (at most 70 lines)"])


if __name__ == "__main__":
    unittest.main()
