@ BIOS calls. In ARM state the BIOS takes the call number from bits 16-23
@ of the SWI instruction.
    .text
    .arm

@ BIOS 5, VBlankIntrWait: discards vertical blanks already flagged, then
@ sleeps until the interrupt handler flags the next one.
    .global swiWaitForVBlank
    .type   swiWaitForVBlank, %function
swiWaitForVBlank:
    swi     0x050000
    bx      lr
    .size   swiWaitForVBlank, . - swiWaitForVBlank
