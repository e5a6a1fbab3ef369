#!/usr/bin/env python3
"""scripts/ds-frames-per-pass holds its work folder for one run: a second
run given a folder another run holds ends at once and says so (naming the
holder's pid), rather than overwriting that run's gdb script, which names
its emulator's port; once the holder ends, the folder is free again."""
import importlib.machinery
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


if __name__ == "__main__":
    unittest.main()
