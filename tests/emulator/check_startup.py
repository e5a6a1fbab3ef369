#!/usr/bin/env python3
"""Stops the DS cartridge image in desmume at main and checks the machine
state that only the DS has: processor mode, stacks, the BIOS's interrupt
handler, and the program's globals still null.

The I/O registers at main are checked by the platform cases
(tests/platform), which the probe ROM runs in the emulator and
host_platform_test.cpp on the host device; their start-up is the same code
(platform/reset.cpp) as this image's.
"""
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402

# (what, gdb expression, expected value)
CHECKS = [
    ("BIOS finds our handler at DTCM+0x3FFC",
     "*(unsigned*)0x0B003FFC == (unsigned)&handleInterrupt", 1),
    ("CPU in system mode with IRQs unmasked", "$cpsr & 0x9F", 0x1F),
    ("the program's stack in main RAM past .bss (the data TCM holds the picture)",
     "$sp >= (unsigned)&__bss_end && $sp <= (unsigned)&__stack_sys_top", 1),
    ("the turning picture copied into the data TCM",
     "(unsigned)click1_img_bin == 0x0B000000 && "
     "*(unsigned*)click1_img_bin == *(unsigned*)((char*)&__dtcm_load)", 1),
    ("the drawing code copied into the instruction TCM",
     "*(unsigned*)&__itcm_start == *(unsigned*)((char*)&__itcm_load)", 1),
    ("video_buffer1 null", "(unsigned)video_buffer1", 0),
    ("video_buffer2 null", "(unsigned)video_buffer2", 0),
    ("video_buffer4 null", "(unsigned)video_buffer4", 0),
]


if __name__ == "__main__":
    sys.exit(emulator.check_main(__doc__.splitlines()[0], "main", CHECKS))
