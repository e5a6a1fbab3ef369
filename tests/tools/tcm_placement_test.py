#!/usr/bin/env python3
"""What each linked DS image keeps in its TCMs, read from the image itself:
its ELF (the routines' and the picture's addresses, by nm) and the linker's
map beside it (which file each section came from).

The rotated renderer's entry and its turn, the kernel choice, its spans and the stepped
kernel with its quick way in assembly, which make a pass's time, must run from the instruction TCM whole,
with every other routine of draw.cpp; the turning picture must lie in the
data TCM.
A file renamed, a routine given a section of its own or a picture left to
main RAM fails here by name, not silently in the timing.

    tcm_placement_test.py NDS_BUILD_DIR NM
"""
import re
import subprocess
import sys
from pathlib import Path

# The files whose code a pass of the demo runs, and the one that holds the
# other routines the examples call every frame.
RENDERER = ["draw.cpp", "choice.cpp", "spans.cpp", "turn.cpp", "stepped_kernel.cpp", "stepped_pixels.S",
            "stepped_rows.S"]
# Each image: its ELF in the DS build, the files whose every routine it
# links runs from the instruction TCM, the routines (by name, in any
# namespace) that must be linked and lie there, and whether the turning
# picture lies in the data TCM. The plain renderer's image has its own
# drawRotatedBitMap, in main RAM, and no kernel.
DEMO = (RENDERER, ["drawRotatedBitMap"], True)
IMAGES = {
    "dsspin": DEMO,
    "dsspin-meter": DEMO,
    "bench/nds/dsspin-meter-from-100000": DEMO,
    "bench/nds/dsspin-meter-from-5000000": DEMO,
    "bench/nds/dsspin-meter-from-22918700": DEMO,
    "bench/nds/dsspin-reference": ([], [], True),
    "drawing_probe/drawing_probe": (RENDERER, ["drawRotatedBitMap", "drawBitmapWithBlanks",
                                               "drawLine", "drawBall", "drawBackBall"], False),
    "dsspin-bench": (RENDERER, ["drawRotatedBitMap", "drawBitmapWithBlanks", "drawLine", "drawBall",
                                "drawBackBall"], True),
    "examples/dsspin-blanks": (RENDERER, ["drawBitmapWithBlanks", "drawRotatedBitMap"], True),
    "examples/dsspin-lines": (["draw.cpp"], ["drawLine"], False),
    "examples/dsspin-balls": (["draw.cpp"], ["drawBall", "drawBackBall"], False),
}
PICTURE = "click1_img_bin"

# Input sections that hold no code: constants, data, unwinding tables and
# what is not loaded. Any other section a file brings holds code.
NOT_CODE = re.compile(r"\.(rodata|data|bss|dtcm_bss|ARM\.ex|ARM\.attributes|debug|comment)")


def symbols(nm, elf):
    """name -> address of every symbol, demangled, and the routines' names."""
    out = subprocess.run([nm, "-C", str(elf)], capture_output=True, text=True, check=True).stdout
    table, routines = {}, []
    for line in out.splitlines():
        m = re.match(r"([0-9a-f]+) (\w) (.+)$", line)
        if m:
            table[m[3]] = int(m[1], 16)
            if m[2] in "TtW":
                routines.append((m[3], int(m[1], 16)))
    return table, routines


def input_sections(map_file):
    """(section, address, size, file) of every section the linker placed."""
    text = map_file.read_text()
    text = text[text.index("Linker script and memory map"):]
    for m in re.finditer(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+) (\S.*)$", text, re.M):
        origin = m[4].strip()
        inner = re.search(r"\(([^()]+)\)$", origin)
        name = inner[1] if inner else Path(origin).name
        yield m[1], int(m[2], 16), int(m[3], 16), name


def check(build, nm, image, itcm_files, routines, picture_in_dtcm):
    elf = build / f"{image}.elf"
    table, linked = symbols(nm, elf)
    regions = ["__itcm_region_start", "__itcm_region_end", "__dtcm_region_start",
               "__dtcm_region_end"]
    if not all(r in table for r in regions):
        return [f"{elf.name}: has no {' or '.join(regions)}: not linked with arm9.ld"]
    itcm = range(table["__itcm_region_start"], table["__itcm_region_end"])
    dtcm = range(table["__dtcm_region_start"], table["__dtcm_region_end"])
    problems = []
    sections = list(input_sections(Path(f"{elf}.map")))
    for source in itcm_files:
        code = [(s, a, n) for s, a, n, f in sections
                if f.startswith(source + ".") and n > 0 and not NOT_CODE.match(s)]
        if not code:
            problems.append(f"links no code of {source}")
        for section, address, size in code:
            if address not in itcm or address + size - 1 not in itcm:
                problems.append(f"{section} of {source} lies at {address:#x}, "
                                "outside the instruction TCM")
    for routine in routines:
        found = [(n, a) for n, a in linked if re.search(rf"(^|::){routine}\(", n)]
        if not found:
            problems.append(f"links no routine named {routine}")
        problems += [f"{n} lies at {a:#x}, outside the instruction TCM"
                     for n, a in found if a not in itcm]
    if picture_in_dtcm:
        start, end = table.get(PICTURE), table.get(f"{PICTURE}_end")
        if start is None or end is None:
            problems.append(f"links no {PICTURE}")
        elif start not in dtcm or end - 1 not in dtcm:
            problems.append(f"{PICTURE} lies at {start:#x}-{end:#x}, outside the data TCM")
    return [f"{elf.name}: {p}" for p in problems]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    build, nm = Path(sys.argv[1]), sys.argv[2]
    problems = []
    for image, expected in IMAGES.items():
        try:
            problems += check(build, nm, image, *expected)
        except (OSError, subprocess.CalledProcessError) as e:
            problems.append(f"{image}: cannot be read: {e}")
    for line in problems:
        print(f"FAIL: {line}", file=sys.stderr)
    if problems:
        return 1
    print(f"PASS: {len(IMAGES)} images keep their hot code and picture in the TCMs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
