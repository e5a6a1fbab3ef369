#!/usr/bin/env python3
"""The DS cartridge image's start-up in desmume, proven by what it changes.

Before the first instruction of _start, gdb fills .bss and both TCMs with a
pattern and sets I/O registers to values the start-up must undo; at main it
reads .bss and the TCMs whole and the registers, and at run (after prep)
the registers prep sets. The registers are read at the addresses the
hardware's documentation (GBATEK) gives them, not through
platform/registers.h, so that an address wrong there shows here. Also at
main: processor mode, stacks and the BIOS's interrupt handler; after prep,
at the first interrupt it takes: IRQ mode on the IRQ stack in the
data TCM.

desmume's gdb stub reads IE (0x04000210) as 0 whatever it holds, so IE is
read last, by a call of the program's own 32-bit load (busRead32) at that
address: gdb's calls leave the machine in no state to go on from.
"""
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
import emulator  # noqa: E402

PATTERN = bytes.fromhex("a55ac33c")
PATTERN_BYTES = 0x10000  # more than .bss and either TCM hold
# The parts of memory the start-up fills: (name, first symbol, end symbol)
FILLED = [(".bss", "__bss_start", "__bss_end"),
          (".itcm", "__itcm_start", "__itcm_end"),
          (".dtcm", "__dtcm_start", "__dtcm_end")]

# (what, width in bits, address, value set before _start, mask, value at main)
UNDONE = [
    ("DISPCNT, engine A", 32, 0x04000000, 0x00010805, 0xFFFFFFFF, 0),
    ("DISPCNT, engine B", 32, 0x04001000, 0x00010805, 0xFFFFFFFF, 0),
    ("BG3CNT, engine A", 16, 0x0400000E, 0x4084, 0xFFFF, 0),
    ("BG3CNT, engine B", 16, 0x0400100E, 0x4084, 0xFFFF, 0),
    ("VRAMCNT_A-D: no bank mapped", 32, 0x04000240, 0x81818181, 0xFFFFFFFF, 0),
    ("VRAMCNT_H-I: no bank mapped", 16, 0x04000248, 0x8181, 0xFFFF, 0),
    ("POWCNT1: LCDs, both 2D engines, engine A on the upper screen", 16, 0x04000304, 0x0001,
     0xFFFF, 0x8203),
    ("DISPSTAT: the vertical-blank interrupt alone", 16, 0x04000004, 0x0030, 0x0038, 0x0008),
    ("TM0CNT_H: timer 0 stopped", 16, 0x04000102, 0x0080, 0xFFFF, 0),
    ("TM3CNT_H: timer 3 stopped", 16, 0x0400010E, 0x0080, 0xFFFF, 0),
    ("DMA0CNT: channel 0 stopped", 32, 0x040000B8, 0x00001234, 0xFFFFFFFF, 0),
]
# (what, gdb expression, value at main)
AT_MAIN = [
    ("VRAMCNT_E-G: no bank mapped", "*(unsigned*)0x04000244 & 0xFFFFFF", 0),
    ("DMA1CNT, DMA2CNT, DMA3CNT: stopped",
     "*(unsigned*)0x040000C4 | *(unsigned*)0x040000D0 | *(unsigned*)0x040000DC", 0),
    ("TM1CNT_H, TM2CNT_H: stopped", "*(unsigned short*)0x04000106 | *(unsigned short*)0x0400010A",
     0),
    ("IME: interrupts on", "*(unsigned*)0x04000208", 1),
    ("BIOS finds our handler at DTCM+0x3FFC",
     "*(unsigned*)0x0B003FFC == (unsigned)&handleInterrupt", 1),
    ("CPU in system mode with IRQs unmasked", "$cpsr & 0x9F", 0x1F),
    ("the program's stack in main RAM past .bss (the data TCM holds the picture)",
     "$sp >= (unsigned)&__bss_end && $sp <= (unsigned)&__stack_sys_top", 1),
    ("the turning picture in the data TCM", "(unsigned)click1_img_bin", 0x0B000000),
]
# (what, gdb expression, value as the BIOS enters the interrupt handler after
# prep, having pushed r0-r3, r12 and lr below the top of the IRQ stack)
IN_HANDLER = [
    ("the handler runs in IRQ mode", "$cpsr & 0x1F", 0x12),
    ("... on the IRQ stack in the data TCM (0x0B003F00 down)",
     "$sp >= 0x0B003B00 && $sp < 0x0B003F00", 1),
]
# (what, gdb expression, value once prep is done)
AFTER_PREP = [
    ("DISPCNT, engine A: mode 5, background 3", "*(unsigned*)0x04000000", 0x10805),
    ("DISPCNT, engine B: mode 5, background 3", "*(unsigned*)0x04001000", 0x10805),
    ("VRAMCNT_A: bank A, main background", "*(unsigned char*)0x04000240", 0x81),
    ("VRAMCNT_B: bank B at 0x06020000", "*(unsigned char*)0x04000241", 0x89),
    ("VRAMCNT_C: bank C, sub background", "*(unsigned char*)0x04000242", 0x84),
    ("VRAMCNT_D: bank D at 0x06060000", "*(unsigned char*)0x04000243", 0x99),
    ("BG3CNT, engine A: 256 x 256 direct colour", "*(unsigned short*)0x0400000E", 0x4084),
    ("BG3CNT, engine B: 256 x 256 direct colour", "*(unsigned short*)0x0400100E", 0x4084),
    ("BG3PA-PD, engine A: unscaled", "*(unsigned long long*)0x04000030", 0x0100000000000100),
    ("BG3PA-PD, engine B: unscaled", "*(unsigned long long*)0x04001030", 0x0100000000000100),
    # desmume reads back the last copy's addresses: the lower screen's picture.
    ("DMA3SAD: the sub screen's picture", "*(unsigned*)0x040000D4",
     "(unsigned)splash_bounce_img_bin"),
    ("DMA3DAD: the sub screen", "*(unsigned*)0x040000D8", 0x06200000),
    ("DMA3CNT: the copy finished", "*(unsigned*)0x040000DC >> 31", 0),
]
# (what, gdb expression, value): read after everything else, by a call
CALLED_LAST = [
    ("IE: the vertical-blank interrupt alone", "busRead32(0x04000210)", 1),
]

C_TYPE = {8: "unsigned char", 16: "unsigned short", 32: "unsigned"}


def printed(name, i, expression):
    return f'printf "{name}{i}=%llu\\n", (unsigned long long)({expression})'


def bounds(first, end):
    return f"(unsigned)&{first}", f"(unsigned)&{end}"


def commands(work):
    pattern = work / "pattern.bin"
    pattern.write_bytes(PATTERN * (PATTERN_BYTES // len(PATTERN)))
    out = []
    for i, (_, first, end) in enumerate(FILLED):
        start, stop = bounds(first, end)
        out += [printed("size", i, f"{stop} - {start}"),
                f"restore {pattern} binary {start} 0 {stop} - {start}",
                printed("filled", i, f"*(unsigned*)({stop} - 4)")]
    for i, (_, width, address, value, mask, _) in enumerate(UNDONE):
        register = f"*({C_TYPE[width]}*){address:#x}"
        out += [f"set var {register} = {value:#x}", printed("before", i, f"{register} & {mask:#x}")]
    out += ["break main", "continue"]
    for i, (_, first, end) in enumerate(FILLED):
        out.append(f"dump binary memory {work / ('main' + FILLED[i][0] + '.bin')} "
                   f"{' '.join(bounds(first, end))}")
    for i, (_, width, address, _, mask, _) in enumerate(UNDONE):
        out.append(printed("undone", i, f"*({C_TYPE[width]}*){address:#x} & {mask:#x}"))
    for i, (_, expression, _) in enumerate(AT_MAIN):
        out.append(printed("main", i, expression))
    out += ["break run", "continue"]
    for i, (_, expression, want) in enumerate(AFTER_PREP):
        out.append(printed("prep", i, expression))
        if isinstance(want, str):
            out.append(printed("prepwant", i, want))
    out += ["break handleInterrupt", "continue"]
    for i, (_, expression, _) in enumerate(IN_HANDLER):
        out.append(printed("irq", i, expression))
    for i, (_, expression, _) in enumerate(CALLED_LAST):
        out.append(printed("last", i, expression))
    return out


def check(args, tools):
    out = emulator.run(tools, args.rom, args.elf, commands(args.work), args.work)
    problems = []
    sizes, filled = emulator.read_values(out, "size"), emulator.read_values(out, "filled")
    before = emulator.read_values(out, "before")
    for i, (name, _, _) in enumerate(FILLED):
        if not 0 < sizes.get(i, 0) <= PATTERN_BYTES:
            problems.append(f"{name} holds {sizes.get(i)} bytes: not filled")
        elif filled.get(i) != int.from_bytes(PATTERN, "little"):
            problems.append(f"{name} did not take the pattern before _start")
    for i, (what, _, address, _, _, want) in enumerate(UNDONE):
        if before.get(i, want) == want:
            problems.append(f"{what}: {address:#x} could not be set away from {want:#x} "
                            "before _start")

    for name, _, _ in FILLED:
        dump = args.work / f"main{name}.bin"
        got = dump.read_bytes() if dump.exists() else b""
        want = bytes(len(got)) if name == ".bss" else emulator.elf_section(args.elf, name)
        if not got or got != want:
            at = next((k for k in range(min(len(got), len(want))) if got[k] != want[k]),
                      min(len(got), len(want)))
            what = "zeroed" if name == ".bss" else "copied from the program"
            problems.append(f"{name} is not {what} at main: {len(got)} bytes read, "
                            f"first wrong at byte {at}")

    def compare(values, table, wanted):
        for i, (what, expression, want) in enumerate(table):
            want = wanted.get(i) if isinstance(want, str) else want
            got = values.get(i)
            if got is None or got != want:
                shown = "not read" if got is None else f"{got:#x}"
                problems.append(f"{what}: {expression} is {shown}, expected "
                                f"{want if want is None else hex(want)}")

    undone = emulator.read_values(out, "undone")
    compare(undone, [(what, f"{width}-bit {address:#x}", want)
                     for what, width, address, _, _, want in UNDONE], {})
    compare(emulator.read_values(out, "main"), AT_MAIN, {})
    compare(emulator.read_values(out, "prep"), AFTER_PREP, emulator.read_values(out, "prepwant"))
    compare(emulator.read_values(out, "irq"), IN_HANDLER, {})
    compare(emulator.read_values(out, "last"), CALLED_LAST, {})
    if problems:
        problems.append(f"see {args.work / 'gdb.log'}")
    checked = len(FILLED) + len(UNDONE) + len(AT_MAIN) + len(AFTER_PREP) + len(IN_HANDLER)
    checked += len(CALLED_LAST)
    return problems, f"all {checked} checks hold at main, after prep and in the interrupt handler"


if __name__ == "__main__":
    sys.exit(emulator.main(__doc__, check))
