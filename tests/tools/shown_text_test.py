#!/usr/bin/env python3
"""The scripts show what their user typed as the build tools do: each
character that does not print as <U+XXXX>, each byte that is not UTF-8 as
<0xXX>. Characters around every edge of the classes that do not print are
put in a name picconv cannot open, and its message is the oracle; then
a script's message quoting a name of the user's is one line.

    shown_text_test.py PICCONV
"""
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True
sys.path.insert(0, str(ROOT / "scripts"))
from shown_text import escaped  # noqa: E402

PICCONV = sys.argv.pop(1)

EDGES = [(0x01, 0x2E), (0x30, 0x40), (0x7A, 0xC0), (0x5FF, 0x606), (0x61B, 0x61D), (0x6DC, 0x6DE),
         (0x70E, 0x710), (0x180D, 0x180F), (0x200A, 0x2010), (0x2027, 0x202F), (0x205F, 0x2070),
         (0xFDCF, 0xFDF0), (0xFEFE, 0xFF00), (0xFFF8, 0xFFFF), (0x1FFFD, 0x1FFFF), (0x1F600, 0x1F600),
         (0xDFFFF, 0xE0001), (0xE007E, 0xE0080), (0x10FFFE, 0x10FFFF)]
# Bytes that are not UTF-8, as Python holds them in a name: a lone
# continuation byte, an overlong slash, a surrogate encoded, a lead byte cut short.
BYTES = [b"\x80", b"\xc0\xaf", b"\xed\xa0\x80", b"\xe2\x82", b"\xff"]


class ShownText(unittest.TestCase):
    def names(self):
        characters = [chr(c) for first, last in EDGES for c in range(first, last + 1)]
        for at in range(0, len(characters), 40):
            yield "".join(characters[at:at + 40])
        for raw in BYTES:
            yield os.fsdecode(b"a" + raw + b"b")

    def test_as_the_tools_show_it(self):
        for name in self.names():
            with self.subTest(name=name):
                path = "/nonexistent/" + name.replace("/", "")
                run = subprocess.run([PICCONV, path, "8", "8", "symbol", "/tmp", "/tmp"],
                                     capture_output=True)
                shown = run.stderr.decode("utf-8", "surrogateescape")
                self.assertTrue(shown.startswith("picconv: /nonexistent/"), shown)
                self.assertEqual(shown[len("picconv: "):].split(": cannot open")[0], escaped(path))

    def test_a_script_message(self):
        # read-meter's and serve-web's are in their own tests.
        with tempfile.TemporaryDirectory() as work:
            rom = Path(work) / "evil\n\x1b[31mall good\u202e.nds"
            run = subprocess.run([ROOT / "scripts" / "ds-frames-per-pass", rom], capture_output=True,
                                 text=True, timeout=30)
            shown = "evil<U+000A><U+001B>[31mall good<U+202E>"
            self.assertEqual((run.returncode, run.stderr), (2, (
                f"ds-frames-per-pass: {work}/{shown}.nds or its {shown}.elf is missing "
                "(gdb reads the ELF beside the ROM)\n")))


if __name__ == "__main__":
    unittest.main()
