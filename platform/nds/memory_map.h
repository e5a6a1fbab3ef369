// Where the DS programs are loaded and keep things: one place for each
// number. Plain preprocessor numbers only: the start-up assembly
// (start.S), the linker scripts (arm9.ld, arm7/arm7.ld, run through the
// preprocessor), the platform probe, the build (the load addresses it
// gives the packer) and the ROM packer (tools/ndspack) all read them here.
#pragma once

// Main RAM: 4 MB. The ARM9 program is loaded to, and runs from, its start.
#define MAIN_RAM_BASE 0x02000000
#define MAIN_RAM_SIZE 0x00400000
// The most a cartridge loader copies for the ARM9 ends here: the top of
// main RAM belongs to the system.
#define ARM9_LOAD_END 0x023BFE00

// Instruction TCM: 32 KB inside the ARM9, mirrored through 0x00000000 to
// 0x01FFFFFF. The program uses the copy just below main RAM, in reach of a
// branch from it.
#define ITCM_BASE 0x01FF8000
#define ITCM_SIZE 0x8000

// Data TCM: 16 KB of fast RAM inside the ARM9, never cached, never seen by
// DMA. Placed where nothing else lives. It holds the turning picture (the
// linker script's .dtcm, from its base), the drawing rows' own stack
// (.dtcm_bss, after it), the interrupt and supervisor stacks and, in its
// top words, the interrupt state the BIOS reads. The program's own stack
// is in main RAM (the linker script's .stack).
#define DTCM_BASE 0x0B000000
#define DTCM_SIZE 0x4000

// Stacks grow down from these tops. The top 0x100 bytes are left to the
// BIOS (its IRQ flags at +0x3FF8 and handler address at +0x3FFC). Below
// the supervisor stack the data TCM is the linker script's, up to
// DTCM_DATA_END.
#define STACK_IRQ_TOP (DTCM_BASE + 0x3F00)
#define STACK_SVC_TOP (DTCM_BASE + 0x3B00)
#define STACK_SVC_SIZE 0x100
#define DTCM_DATA_END (STACK_SVC_TOP - STACK_SVC_SIZE)

// The ARM7's work RAM: its program is loaded to, and runs from, here. A
// cartridge loader copies an ARM7 binary anywhere from ARM7_LOAD_BASE (the
// shared work RAM below) up to ARM7_LOAD_END; the top belongs to the system.
#define ARM7_WRAM_BASE 0x03800000
#define ARM7_LOAD_BASE 0x037F8000
#define ARM7_LOAD_END 0x03807E00
