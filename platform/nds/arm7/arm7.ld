/* ARM7 program: loaded to and run from the ARM7's own 64 KB work RAM, up
   to where the loader stops copying. The numbers are memory_map.h's: the
   build runs this script through the preprocessor. */
#include "memory_map.h"

OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY
{
    wram (rwx) : ORIGIN = ARM7_WRAM_BASE, LENGTH = ARM7_LOAD_END - ARM7_WRAM_BASE
}

SECTIONS
{
    .text : {
        KEEP(*(.crt0))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > wram
}

ASSERT(_start == ORIGIN(wram), "_start must open the image")
