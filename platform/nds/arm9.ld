/* ARM9 program: loaded to and run from main RAM. Everything the loader
   copies (code, constants, initialised data) is one contiguous image from
   the start of main RAM; .bss follows it and is zeroed by the start-up code.

   Two parts live in the TCMs instead, loaded with the rest and copied in
   by the start-up code, each chosen by the name of its section: the
   drawing module's code (.itcm.text.*, as the build names it:
   dsspin_code_in_itcm in platform/nds/CMakeLists.txt) runs from the
   instruction TCM, where its loops never wait on a code fetch, and the
   small turning picture (.rodata.click1_img_bin, which picconv names
   after its symbol), which the per-frame renderer reads at every pixel,
   sits in the data TCM, the one memory the ARM9 reads in a single cycle
   (from main RAM it misses the 4 KB data cache most of the time). The
   picture takes most of the data TCM, so the program's own stack is in
   main RAM, after .bss; the drawing rows' small stack of their own
   (.dtcm_bss) takes part of the rest of the data TCM. The ASSERTs at the
   end check both.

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
        *(.text .text.*)
        *(.gnu.linkonce.t.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        KEEP(*(.init))
        KEEP(*(.fini))
    } > ram

    /* Copied from its load address (here, after .text) to the data TCM by
       the start-up code, before anything reads it. Ahead of .rodata,
       whose .rodata.* would take the picture otherwise. */
    .dtcm : ALIGN(4) {
        __dtcm_start = .;
        *(.rodata.click1_img_bin)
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
        *(.itcm.text.*)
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

/* The card header gives the load address as the entry point. */
ASSERT(_start == ORIGIN(ram), "_start must open the image")

/* What the TCMs must hold, in each program that links it: the drawing
   module's entries and the turning picture, whole. A name that no longer
   matches its rule above fails here, not in the timing. A symbol the
   program does not link is not DEFINED; one the linker dropped as unused
   (--gc-sections) reads 0. */
#define WITHIN(first, end, section) \
    ((first) >= ADDR(section) && (end) <= ADDR(section) + SIZEOF(section))
#define LINKED_WITHIN(symbol, end, section) \
    (DEFINED(symbol) ? (symbol) == 0 || WITHIN(symbol, end, section) : 1)
#define IN_ITCM(function) LINKED_WITHIN(function, function + 4, .itcm)
/* The rotated renderer by its kernel choice and spans: the plain
   renderer's image (bench/nds) has a drawRotatedBitMap of its own. */
ASSERT(IN_ITCM(_ZN6dsspin6detail13rotatedKernelEv), "the rotated renderer must be in the instruction TCM")
ASSERT(IN_ITCM(_ZN6dsspin6detail11convexSpansERKNS0_11RotatedCallEPKNS0_4EdgeEPNS0_4SpanE),
       "the rotated renderer's spans must be in the instruction TCM")
ASSERT(IN_ITCM(_Z20drawBitmapWithBlanksPtS_ttS_hhthf), "drawBitmapWithBlanks must be in the instruction TCM")
ASSERT(IN_ITCM(_Z8drawLinePtiiii), "drawLine must be in the instruction TCM")
ASSERT(IN_ITCM(_Z8drawBallPtiift), "drawBall must be in the instruction TCM")
ASSERT(IN_ITCM(_Z12drawBackBallPtS_iif), "drawBackBall must be in the instruction TCM")
ASSERT(LINKED_WITHIN(click1_img_bin, click1_img_bin_end + 4, .dtcm),
       "the turning picture click1_img_bin and its size must be in the data TCM")
/* The regions' lengths already bound them; said once more, by name. */
ASSERT(SIZEOF(.itcm) <= ITCM_SIZE, "the instruction TCM's code must fit its 32 KB")
ASSERT(ADDR(.dtcm) + SIZEOF(.dtcm) <= DTCM_DATA_END, "the data TCM's data must end below its stacks")
ASSERT(ADDR(.dtcm_bss) + SIZEOF(.dtcm_bss) <= DTCM_DATA_END,
       "the drawing rows' stack must end below the data TCM's other stacks")
