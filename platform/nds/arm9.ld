/* ARM9 program: loaded to and run from main RAM. Everything the loader
   copies (code, constants, initialised data) is one contiguous image from
   0x02000000; .bss follows it and is zeroed by the start-up code.

   Two parts live in the TCMs instead, loaded with the rest (after .data)
   and copied in by the start-up code: the drawing module's code runs from
   the instruction TCM, where its loops never wait on a code fetch, and the
   small turning picture, which the per-frame renderer reads at every pixel,
   sits in the data TCM, the one memory the ARM9 reads in a single cycle
   (from main RAM it misses the 4 KB data cache most of the time). The
   picture takes most of the data TCM, so the program's own stack is in
   main RAM, after .bss; the drawing rows' small stack of their own
   (.dtcm_bss) takes part of the rest. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY
{
    /* 0x3BFE00 bytes is the most a cartridge loader copies for the ARM9;
       the top of main RAM belongs to the system. */
    ram (rwx) : ORIGIN = 0x02000000, LENGTH = 0x3BFE00
    /* 32 KB, mirrored through 0x00000000-0x01FFFFFF; this copy lies just
       below main RAM, in reach of a branch from it. */
    itcm (rwx) : ORIGIN = 0x01FF8000, LENGTH = 0x8000
    /* The data TCM below the interrupt and supervisor stacks and the BIOS
       words (memory_map.h: DTCM_BASE, STACK_SVC_TOP less their 0x100). */
    dtcm (rw) : ORIGIN = 0x0B000000, LENGTH = 0x3A00
}


SECTIONS
{
    .text : {
        KEEP(*(.crt0))                  /* _start first: it is the entry */
        /* The drawing module goes to the instruction TCM (.itcm). */
        *(EXCLUDE_FILE(*libdrawing.a:*) .text EXCLUDE_FILE(*libdrawing.a:*) .text.*)
        *(.gnu.linkonce.t.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        KEEP(*(.init))
        KEEP(*(.fini))
    } > ram

    .rodata : ALIGN(4) {
        /* The turning picture goes to the data TCM (.dtcm). */
        *(EXCLUDE_FILE(*libpictures.a:click1_img_bin.s.obj) .rodata)
        *(.rodata.* .gnu.linkonce.r.*)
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

    /* Copied from their load addresses to the TCMs by the start-up code,
       before anything in them runs or is read. The drawing module's
       constant tables stay in .rodata, in main RAM. */
    .itcm : ALIGN(4) {
        __itcm_start = .;
        *libdrawing.a:*(.text .text.*)
        . = ALIGN(4);
        __itcm_end = .;
    } > itcm AT > ram
    __itcm_load = LOADADDR(.itcm);
    .dtcm : ALIGN(4) {
        __dtcm_start = .;
        *libpictures.a:click1_img_bin.s.obj(.rodata)
        . = ALIGN(4);
        __dtcm_end = .;
    } > dtcm AT > ram
    __dtcm_load = LOADADDR(.dtcm);
    /* Uninitialised data in the data TCM (the drawing rows' own stack). */
    .dtcm_bss (NOLOAD) : ALIGN(8) {
        *(.dtcm_bss .dtcm_bss.*)
    } > dtcm

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.* .gnu.linkonce.b.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > ram

    /* The program's stack (system mode), 16 KB, growing down to .bss. */
    .stack (NOLOAD) : ALIGN(8) {
        . = . + 0x4000;
        __stack_sys_top = .;
    } > ram

    /* Start of the (unused) heap, for newlib's sbrk. */
    . = ALIGN(8);
    PROVIDE(end = .);
    PROVIDE(__end__ = .);
}

/* The card header gives the load address as the entry point. */
ASSERT(_start == ORIGIN(ram), "_start must open the image")
