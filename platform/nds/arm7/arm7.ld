/* ARM7 program: loaded to and run from the ARM7's own 64 KB work RAM. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY
{
    wram (rwx) : ORIGIN = 0x03800000, LENGTH = 0x7E00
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
