@ The ARM7 program. The ARM9 does all the work: the ARM7 switches its
@ interrupts off and sleeps in the BIOS Halt call. With no interrupt
@ enabled nothing wakes it; the loop is only there should one ever do so.
    .section .crt0, "ax"
    .arm
    .global _start
_start:
    mov     r0, #0x04000000
    mov     r1, #0
    str     r1, [r0, #0x208]            @ IME = 0
    str     r1, [r0, #0x210]            @ IE = 0

    @ The BIOS call needs a supervisor stack and the caller's stack; both
    @ at the top of the ARM7's own work RAM, below the BIOS's words.
    msr     cpsr_c, #0xD3               @ supervisor mode, interrupts masked
    ldr     sp, =0x0380FFC0
    msr     cpsr_c, #0xDF               @ system mode, interrupts masked
    ldr     sp, =0x0380FF00

1:  swi     0x060000                    @ BIOS 6: Halt
    b       1b
