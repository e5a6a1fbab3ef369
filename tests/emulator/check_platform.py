#!/usr/bin/env python3
"""Runs the platform probe ROM in desmume to probesDone and checks what it
observed of the DS platform operations at their edges."""
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402

# (what it shows, field of `observations`, expected value)
OBSERVATIONS = [
    ("dmaCopy of 0 bytes copies nothing (a DMA count of 0 means 4 MB)",
     "observations.zeroSizeCopyKept", 0x1111),
    ("dmaCopy of 1 byte copies no unit",
     "observations.oneByteCopyKept", 0x1111),
    ("dmaCopy of 6 bytes copies its third unit",
     "observations.sixByteCopyLast", 0xA003),
    ("dmaCopy of 6 bytes stops after three units",
     "observations.sixByteCopyNext", 0x1111),
    ("bgInit on layer 0, which has no bitmap, gives no id (-1)",
     "observations.layer0Id", 0xFFFFFFFF),
    ("bgInit on layer 0 leaves display control alone",
     "observations.dispcntAfterLayer0", 0x10805),
    ("bgInit on layer 0 leaves BG0CNT alone",
     "observations.bg0cntAfterLayer0", 0x1234),
    ("bgInit returns 3 for main background 3",
     "observations.layer3Id", 3),
    ("bgInitSub returns 7 for sub background 3",
     "observations.layer3SubId", 7),
    ("main BG3CNT: 256 x 256 direct-colour bitmap from base 0",
     "observations.bg3cnt", 0x4084),
    ("sub BG3CNT likewise",
     "observations.bg3cntSub", 0x4084),
    ("ten swiWaitForVBlank calls take exactly ten vertical blanks",
     "observations.vblanksIn10Waits", 10),
    ("swiWaitForVBlank returns inside the vertical blank",
     "observations.inVblankAfterWait", 1),
]


if __name__ == "__main__":
    sys.exit(emulator.check_main(__doc__.splitlines()[0], "probesDone", OBSERVATIONS))
