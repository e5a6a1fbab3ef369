#!/usr/bin/env python3
"""Stops the DS cartridge image in desmume at main and checks the machine
state that the start-up code and initSystem promise the program.

IE is not checked here: desmume's gdb stub reads it as 0 whatever it holds.
That the vertical-blank interrupt is enabled, acknowledged and posted to the
BIOS shows in the video memory comparison, whose swiWaitForVBlank calls
would never return otherwise.
"""
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402

# (what, gdb expression, expected value)
CHECKS = [
    ("power: LCDs, both 2D engines, engine A on the upper screen",
     "*(unsigned short*)0x04000304", 0x8203),
    ("main engine display control", "*(unsigned*)0x04000000", 0),
    ("sub engine display control", "*(unsigned*)0x04001000", 0),
    ("main engine BG3 control", "*(unsigned short*)0x0400000E", 0),
    ("sub engine BG3 control", "*(unsigned short*)0x0400100E", 0),
    ("VRAM banks A-D unmapped", "*(unsigned*)0x04000240", 0),
    ("VRAM banks E-G unmapped", "*(unsigned*)0x04000244 & 0xFFFFFF", 0),
    ("VRAM banks H-I unmapped", "*(unsigned short*)0x04000248", 0),
    *[(f"DMA channel {n} stopped", f"*(unsigned*){0x040000B8 + 12 * n:#x}", 0) for n in range(4)],
    *[(f"timer {n} stopped", f"*(unsigned short*){0x04000102 + 4 * n:#x}", 0) for n in range(4)],
    ("vertical-blank interrupt requested by the display", "*(unsigned short*)0x04000004 & 8", 8),
    ("interrupts enabled (IME)", "*(unsigned*)0x04000208", 1),
    ("BIOS finds our handler at DTCM+0x3FFC",
     "*(unsigned*)0x0B003FFC == (unsigned)&handleInterrupt", 1),
    ("CPU in system mode with IRQs unmasked", "$cpsr & 0x9F", 0x1F),
    ("stack in the data TCM", "$sp > 0x0B000000 && $sp <= 0x0B004000", 1),
    ("video_buffer1 null", "(unsigned)video_buffer1", 0),
    ("video_buffer2 null", "(unsigned)video_buffer2", 0),
    ("video_buffer4 null", "(unsigned)video_buffer4", 0),
]


if __name__ == "__main__":
    sys.exit(emulator.check_main(__doc__.splitlines()[0], "main", CHECKS))
