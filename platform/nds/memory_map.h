// Where the ARM9 program keeps things. Plain numbers only: the start-up
// assembly and the linker script read these too.
#pragma once

// Main RAM: 4 MB. The program is loaded to, and runs from, its start.
#define MAIN_RAM_BASE 0x02000000
#define MAIN_RAM_SIZE 0x00400000

// Data TCM: 16 KB of fast RAM inside the ARM9, never cached, never seen by
// DMA. Placed where nothing else lives. It holds the turning picture (the
// linker script's .dtcm, from its base), the drawing rows' own stack
// (.dtcm_bss, after it), the interrupt and supervisor stacks and, in its
// top words, the interrupt state the BIOS reads. The program's own stack
// is in main RAM (the linker script's .stack).
#define DTCM_BASE 0x0B000000
#define DTCM_SIZE 0x4000

// Stacks grow down from these tops. The top 0x100 bytes are left to the
// BIOS (its IRQ flags at +0x3FF8 and handler address at +0x3FFC); the
// supervisor stack ends at +0x3A00, where the linker script's data TCM ends.
#define STACK_IRQ_TOP (DTCM_BASE + 0x3F00)
#define STACK_SVC_TOP (DTCM_BASE + 0x3B00)
