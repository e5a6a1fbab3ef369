@ ARM9 start-up: the loader has copied the whole program (code, constant
@ data and initialised data) to main RAM and jumps here in ARM state.
@ Sets up the protection unit, caches and both TCMs, the stacks, copies
@ the TCMs' parts of the program in, zeroes .bss, prepares the machine
@ (initSystem), runs static constructors and calls main with interrupts on.
#include "memory_map.h"

#define MODE_IRQ 0x12
#define MODE_SVC 0x13
#define MODE_SYS 0x1F
#define NO_IRQ_FIQ 0xC0

@ CP15 control register bits
#define CP15_SBO 0x78              /* bits 3-6 read as one */
#define CP15_PROTECTION 0x1
#define CP15_DCACHE 0x4
#define CP15_ICACHE 0x1000
#define CP15_HIGH_VECTORS 0x2000   /* exceptions go to the BIOS at 0xFFFF0000 */
#define CP15_DTCM 0x10000
#define CP15_ITCM 0x40000

@ Protection region register: base | log2(size) - 1 in bits 1-5 | enable
#define REGION(base, log2size) ((base) | (((log2size) - 1) << 1) | 1)

    .section .crt0, "ax"
    .arm
    .global _start
_start:
    msr     cpsr_c, #(MODE_SVC | NO_IRQ_FIQ)
    mov     r0, #0x04000000
    mov     r1, #0
    str     r1, [r0, #0x208]            @ IME = 0

    @ Caches and protection off while they are changed; drop whatever the
    @ loader left in the caches (it wrote the program back before jumping).
    ldr     r0, =(CP15_SBO | CP15_HIGH_VECTORS)
    mcr     p15, 0, r0, c1, c0, 0
    mov     r0, #0
    mcr     p15, 0, r0, c7, c5, 0       @ invalidate instruction cache
    mcr     p15, 0, r0, c7, c6, 0       @ invalidate data cache
    mcr     p15, 0, r0, c7, c10, 4      @ drain write buffer

    @ Data TCM, 16 KB: size field 512 << 5.
    ldr     r0, =(DTCM_BASE | (5 << 1))
    mcr     p15, 0, r0, c9, c1, 0
    @ Instruction TCM: 32 KB at 0, mirrored through the 32 MB below main
    @ RAM (size field 512 << 16), where the linker script puts it.
    mov     r0, #(16 << 1)
    mcr     p15, 0, r0, c9, c1, 1

    @ Regions; the higher number wins where they overlap.
    @ 0: the whole address space: I/O, palettes, BIOS, uncached and
    @    unbuffered, so every store to a register takes effect at once.
    @    (The TCM is not cached anyway.)
    @ 1: main RAM, 4 MB: cached for code and data. Write-through (cacheable
    @    but not bufferable): every store also goes to RAM, through the
    @    write buffer (the ARM946E-S buffers every write-through store), so
    @    DMA, which reads RAM and not the cache, sees what the program wrote
    @    once the buffer is drained (see region 3), and no cache ever needs
    @    flushing.
    @ 2: BIOS, 32 KB at 0xFFFF0000: code cached.
    @ 3: video memory, 16 MB at 0x06000000 (every bank in every mapping):
    @    uncached but bufferable, so a store to a frame buffer goes into
    @    the write buffer and the processor runs on while the 16-bit video
    @    bus takes it. By the ARM946E-S's rules for such a region (its
    @    reference manual, "Write buffer operation"): stores leave the
    @    buffer in order; every read of the region first drains it, so the
    @    program always reads back what it wrote; and a swap is not
    @    buffered. Other masters do not look into the buffer: the bus
    @    functions (bus.cpp) drain it before every register write, so a DMA
    @    copy, a bank mapping or a display setting comes after every store
    @    the program made before it, to video memory or to main RAM.
    ldr     r0, =REGION(0x00000000, 32)
    mcr     p15, 0, r0, c6, c0, 0
    ldr     r0, =REGION(MAIN_RAM_BASE, 22)
    mcr     p15, 0, r0, c6, c1, 0
    ldr     r0, =REGION(0xFFFF0000, 15)
    mcr     p15, 0, r0, c6, c2, 0
    ldr     r0, =REGION(0x06000000, 24)
    mcr     p15, 0, r0, c6, c3, 0
    mov     r0, #0
    mcr     p15, 0, r0, c6, c4, 0
    mcr     p15, 0, r0, c6, c5, 0
    mcr     p15, 0, r0, c6, c6, 0
    mcr     p15, 0, r0, c6, c7, 0

    ldr     r0, =0x3333                 @ regions 0-3: read/write, any mode
    mcr     p15, 0, r0, c5, c0, 2       @ data access
    mcr     p15, 0, r0, c5, c0, 3       @ instruction access
    mov     r0, #0x6                    @ regions 1 and 2 cacheable
    mcr     p15, 0, r0, c2, c0, 0       @ data cache
    mcr     p15, 0, r0, c2, c0, 1       @ instruction cache
    mov     r0, #0x8                    @ region 3 bufferable; main RAM write-through
    mcr     p15, 0, r0, c3, c0, 0

    ldr     r0, =(CP15_SBO | CP15_HIGH_VECTORS | CP15_PROTECTION | CP15_DCACHE | CP15_ICACHE | CP15_DTCM | CP15_ITCM)
    mcr     p15, 0, r0, c1, c0, 0

    @ The TCMs' parts of the program, from their load addresses in main
    @ RAM: word aligned at both ends by the linker script. TCMs are never
    @ cached, so nothing needs cleaning before that code runs.
    ldr     r0, =__itcm_load
    ldr     r1, =__itcm_start
    ldr     r2, =__itcm_end
    bl      copyWords
    ldr     r0, =__dtcm_load
    ldr     r1, =__dtcm_start
    ldr     r2, =__dtcm_end
    bl      copyWords

    @ The interrupt and supervisor stacks in the data TCM, the program's
    @ own in main RAM (the data TCM holds the turning picture). The BIOS
    @ runs the IRQ handler on the IRQ stack and SWIs on the supervisor then
    @ the caller's stack.
    msr     cpsr_c, #(MODE_IRQ | NO_IRQ_FIQ)
    ldr     sp, =STACK_IRQ_TOP
    msr     cpsr_c, #(MODE_SVC | NO_IRQ_FIQ)
    ldr     sp, =STACK_SVC_TOP
    msr     cpsr_c, #(MODE_SYS | NO_IRQ_FIQ)
    ldr     sp, =__stack_sys_top

    @ .bss: word aligned at both ends by the linker script.
    ldr     r0, =__bss_start
    ldr     r1, =__bss_end
    mov     r2, #0
1:  cmp     r0, r1
    strlo   r2, [r0], #4
    blo     1b

    bl      initSystem
    bl      __libc_init_array           @ C++ static constructors
    msr     cpsr_c, #MODE_SYS           @ interrupts on
    mov     r0, #0                      @ argc
    mov     r1, #0                      @ argv
    bl      main
2:  b       2b                          @ main never returns; if it did, stay

@ Copies words from r0 to r1 up to r2 (r1 <= r2, all word aligned).
copyWords:
    cmp     r1, r2
    ldrlo   r3, [r0], #4
    strlo   r3, [r1], #4
    blo     copyWords
    bx      lr

@ __libc_init_array calls _init between the .preinit_array and .init_array
@ entries; everything we run before main is in those arrays.
    .text
    .global _init
    .type   _init, %function
_init:
    bx      lr
    .global _fini
    .type   _fini, %function
_fini:
    bx      lr
