/* ARM9 program: loaded to and run from main RAM. Everything the loader
   copies (code, constants, initialised data) is one contiguous image from
   0x02000000; .bss follows it and is zeroed by the start-up code. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY
{
    /* 0x3BFE00 bytes is the most a cartridge loader copies for the ARM9;
       the top of main RAM belongs to the system. */
    ram (rwx) : ORIGIN = 0x02000000, LENGTH = 0x3BFE00
}

SECTIONS
{
    .text : {
        KEEP(*(.crt0))                  /* _start first: it is the entry */
        *(.text .text.* .gnu.linkonce.t.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        KEEP(*(.init))
        KEEP(*(.fini))
    } > ram

    .rodata : ALIGN(4) {
        *(.rodata .rodata.* .gnu.linkonce.r.*)
    } > ram

    .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > ram
    .ARM.exidx : {
        __exidx_start = .;
        *(.ARM.exidx* .gnu.linkonce.armexidx.*)
        __exidx_end = .;
    } > ram

    .preinit_array : ALIGN(4) {
        PROVIDE_HIDDEN(__preinit_array_start = .);
        KEEP(*(.preinit_array))
        PROVIDE_HIDDEN(__preinit_array_end = .);
    } > ram
    .init_array : ALIGN(4) {
        PROVIDE_HIDDEN(__init_array_start = .);
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        PROVIDE_HIDDEN(__init_array_end = .);
    } > ram
    .fini_array : ALIGN(4) {
        PROVIDE_HIDDEN(__fini_array_start = .);
        KEEP(*(SORT(.fini_array.*)))
        KEEP(*(.fini_array))
        PROVIDE_HIDDEN(__fini_array_end = .);
    } > ram

    .data : ALIGN(4) {
        *(.data .data.* .gnu.linkonce.d.*)
        . = ALIGN(4);
    } > ram

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.* .gnu.linkonce.b.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > ram

    /* Start of the (unused) heap, for newlib's sbrk. */
    . = ALIGN(8);
    PROVIDE(end = .);
    PROVIDE(__end__ = .);
}

/* The card header gives the load address as the entry point. */
ASSERT(_start == ORIGIN(ram), "_start must open the image")
