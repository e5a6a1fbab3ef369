/* ARM9 program: loaded to and run from main RAM. Everything the loader
   copies (code, constants, initialised data) is one contiguous image from
   the start of main RAM; .bss follows it and is zeroed by the start-up code.

   Two parts live in the TCMs instead, loaded with the rest and copied in
   by the start-up code, each chosen by the name the build gives its
   sections (dsspin_in_tcm in platform/nds/CMakeLists.txt): code marked
   .itcm.text* runs from the instruction TCM, where its loops never wait on
   a code fetch, and constants marked .dtcm.* sit in the data TCM, the one
   memory the ARM9 reads in a single cycle. The build marks the rotated
   renderer's hot code and the small turning picture, which the renderer
   reads at every pixel. The picture takes most of the data TCM, so the
   program's own stack is in main RAM, after .bss; the drawing rows' small
   stack of their own (.dtcm_bss) takes part of the rest of the data TCM.
   The ASSERTs at the end bound both; tests/tools/tcm_placement_test.py
   checks, from each linked image, that what is meant for a TCM is there.

   The numbers are memory_map.h's: the build runs this script through the
   preprocessor. */
#include "memory_map.h"

OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY
{
    /* As much of main RAM as a cartridge loader copies for the ARM9. */
    ram (rwx) : ORIGIN = MAIN_RAM_BASE, LENGTH = ARM9_LOAD_END - MAIN_RAM_BASE
    itcm (rwx) : ORIGIN = ITCM_BASE, LENGTH = ITCM_SIZE
    /* The data TCM below the supervisor and interrupt stacks. */
    dtcm (rw) : ORIGIN = DTCM_BASE, LENGTH = DTCM_DATA_END - DTCM_BASE
}


SECTIONS
{
    .text : {
        KEEP(*(.crt0))                  /* _start first: it is the entry */
        /* The compiler's and C library's code next, at addresses the
           program's own code does not move: the rotated renderer and the
           examples call their float arithmetic and sine and cosine from
           main RAM, and where these lie in the 8 KB instruction cache
           changes how often they miss, and so a pass's time, by a line or
           more. */
        *libgcc.a:*(.text .text.*)
        *libm.a:*(.text .text.*)
        *libc.a:*(.text .text.*)
        *(.text .text.*)
        *(.gnu.linkonce.t.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        KEEP(*(.init))
        KEEP(*(.fini))
    } > ram

    /* Copied from its load address (here, after .text) to the data TCM by
       the start-up code, before anything reads it. */
    .dtcm : ALIGN(4) {
        __dtcm_start = .;
        *(.dtcm.*)
        . = ALIGN(4);
        __dtcm_end = .;
    } > dtcm AT > ram
    __dtcm_load = LOADADDR(.dtcm);
    /* Uninitialised data in the data TCM (the drawing rows' own stack). */
    .dtcm_bss (NOLOAD) : ALIGN(8) {
        *(.dtcm_bss .dtcm_bss.*)
    } > dtcm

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

    /* Copied from its load address to the instruction TCM by the start-up
       code, before anything in it runs. The drawing module's constant
       tables stay in .rodata, in main RAM. */
    .itcm : ALIGN(4) {
        __itcm_start = .;
        *(.itcm.text .itcm.text.*)
        . = ALIGN(4);
        __itcm_end = .;
    } > itcm AT > ram
    __itcm_load = LOADADDR(.itcm);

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

/* The TCMs' regions, for what reads the linked program (the build's
   report of each one's use, the test of what lies in them). */
__itcm_region_start = ORIGIN(itcm);
__itcm_region_end = ORIGIN(itcm) + LENGTH(itcm);
__dtcm_region_start = ORIGIN(dtcm);
__dtcm_region_end = ORIGIN(dtcm) + LENGTH(dtcm);

/* The card header gives the load address as the entry point. */
ASSERT(_start == ORIGIN(ram), "_start must open the image")

/* The regions' lengths already bound them; said once more, by name. */
ASSERT(SIZEOF(.itcm) <= ITCM_SIZE, "the instruction TCM's code must fit its 32 KB")
ASSERT(ADDR(.dtcm) + SIZEOF(.dtcm) <= DTCM_DATA_END, "the data TCM's data must end below its stacks")
ASSERT(ADDR(.dtcm_bss) + SIZEOF(.dtcm_bss) <= DTCM_DATA_END,
       "the drawing rows' stack must end below the data TCM's other stacks")
