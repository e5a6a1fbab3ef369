@ The stepped kernel's quick way for runs that need no check against the
@ picture's end, on the DS's ARM9 (ARMv5TE, ARM state): putPixels of
@ stepped_kernel.cpp, to a register plan that keeps every value of its
@ block of eight pixels in a register, and counts a piece's bytes down a
@ block at a time.
@
@ u16* stepped::putPlain*(const QuickSteps& q, uintptr_t at, u32 fractionX,
@                      u32 fractionY, u16* dest, const Piece* pieces)
@
@ puts picture pixels from dest on, piece by piece, until the run's end or
@ a pixel whose fraction lies within the margin of a whole number, and
@ returns where it stopped. One function for each way the fractions step:
@ X rising by less than one (its unit, 2, added where its fraction
@ carries) or falling (2 taken off where it does not carry), Y alike with
@ the unit of q. A turn whose column steps by exactly +1 is not for these.
@
@ A pixel within the margin is rare: a block of eight is put with no test
@ of its pixels where q's table of fraction buckets (near_buckets.h) says
@ that neither starting fraction's bucket (its top 8 bits) can reach one
@ in the block's eight steps, and pixel by pixel otherwise.
@
@ Registers: r0 dest, r1 at, r2 and r3 the fractions, r4-r7 a block's
@ words, r8 each pair's second pixel, r9 and r10 the fractions' steps, r11
@ the row's unit (negated where Y falls), r12 the piece's end, then the
@ bytes it has left; lr 0x80008000 (each pixel shown). The pieces'
@ pointer lives in the argument's own stack slot, the buckets' table in
@ dest's.

        .syntax unified
        .arm

        @ QuickSteps and Piece, as stepped_kernel.cpp lays them out.
        .equ STEP_X, 8
        .equ STEP_Y, 12
        .equ UNIT_Y, 20
        .equ NEAR_BUCKETS, 24
        .equ PIECE_END, 0
        .equ PIECE_CORRECTION, 4
        .equ PIECE_SIZE, 8
        .equ NEAR_LIMIT, 0x100000 @ kNearLimit: twice the margin, in the top bits
        .equ SAVED, 36            @ bytes pushed: r4-r11, lr
        .equ DEST, SAVED
        .equ BUCKETS, DEST        @ dest's slot, once dest is read
        .equ PIECES, SAVED + 4

@ The next pixel into \reg, stepping on; to \stop where the quick way
@ cannot put it (either fraction within the margin). With no \stop, a
@ pixel known to be clear of the margin, untested.
.macro TAKE reg, stop, fallsX, fallsY
.ifnb \stop
        cmp     r2, #NEAR_LIMIT
        cmphs   r3, #NEAR_LIMIT
        blo     \stop
.endif
        ldrh    \reg, [r1]
        adds    r2, r2, r9
.if \fallsX
        subcc   r1, r1, #2
.else
        addcs   r1, r1, #2
.endif
        adds    r3, r3, r10
.if \fallsY
        addcc   r1, r1, r11
.else
        addcs   r1, r1, r11
.endif
.endm

@ Two pixels into \reg as one word of video memory, each shown; to
@ \stopFirst or \stopSecond where the first or the second cannot be put
@ (untested with neither).
.macro PAIR reg, stopFirst, stopSecond, fallsX, fallsY
        TAKE    \reg, \stopFirst, \fallsX, \fallsY
        TAKE    r8, \stopSecond, \fallsX, \fallsY
        orr     \reg, \reg, r8, lsl #16
        orr     \reg, \reg, lr
.endm

@ To \tested unless the buckets of both fractions are clean, so that the
@ next eight pixels need no test (r6 and r7 taken for the look-up).
.macro UNLESS_CLEAN tested
        ldr     r6, [sp, #BUCKETS]
        ldrb    r7, [r6, r2, lsr #24]
        ldrb    r6, [r6, r3, lsr #24]
        @ Bit 0 of X's (X clean) and bit 1 of Y's (Y clean).
        ands    r6, r7, r6, lsr #1
        beq     \tested
.endm

.macro PUT_PLAIN name, fallsX, fallsY
        .section .text.\name, "ax", %progbits
        .global \name
        .type   \name, %function
        .p2align 2
\name:
        push    {r4-r11, lr}
        ldr     r9, [r0, #STEP_X]
        ldr     r10, [r0, #STEP_Y]
        ldr     r11, [r0, #UNIT_Y]
.if \fallsY
        rsb     r11, r11, #0
.endif
        ldr     r4, [r0, #NEAR_BUCKETS]
        ldr     r0, [sp, #DEST]
        str     r4, [sp, #BUCKETS]
        ldr     r12, [sp, #PIECES]
        mov     lr, #0x80000000
        orr     lr, lr, #0x8000
        @ The first piece that ends past dest.
1:      ldr     r4, [r12, #PIECE_END]
        cmp     r4, r0
        addls   r12, r12, #PIECE_SIZE
        bls     1b
.Lpiece\@:
        str     r12, [sp, #PIECES]
        ldr     r12, [r12, #PIECE_END]
        @ A lone pixel where dest is not word aligned and the piece goes on.
        tst     r0, #2
        cmpne   r12, r0
        beq     2f
        TAKE    r4, .Lstop0\@, \fallsX, \fallsY
        orr     r4, r4, #0x8000
        strh    r4, [r0], #2
        @ The piece's bytes left, less a block's: a block to put while not
        @ negative.
2:      sub     r12, r12, r0
        subs    r12, r12, #16
        blt     .Lrest\@
.Lblock\@:
        UNLESS_CLEAN .Ltested\@
        PAIR    r4, , , \fallsX, \fallsY
        PAIR    r5, , , \fallsX, \fallsY
        PAIR    r6, , , \fallsX, \fallsY
        PAIR    r7, , , \fallsX, \fallsY
        @ One block store: video memory takes a block's later words faster.
        stmia   r0!, {r4-r7}
        subs    r12, r12, #16
        bge     .Lblock\@
.Lrest\@:
        @ Fewer than eight left: pairs, then a lone pixel; untested where
        @ the buckets allow, the pairs in one block store.
        add     r12, r12, #16
        cmp     r12, #4
        blt     4f
        UNLESS_CLEAN 3f
        cmp     r12, #8
        blt     8f
        cmp     r12, #12
        blt     7f
        PAIR    r4, , , \fallsX, \fallsY
7:      PAIR    r5, , , \fallsX, \fallsY
8:      PAIR    r6, , , \fallsX, \fallsY
        cmp     r12, #8
        blt     9f
        cmp     r12, #12
        stmiage r0!, {r4-r6}
        stmialt r0!, {r5, r6}
        b       10f
9:      str     r6, [r0], #4
10:     tst     r12, #2
        beq     5f
        TAKE    r4, , \fallsX, \fallsY
        orr     r4, r4, #0x8000
        strh    r4, [r0], #2
        b       5f
3:      cmp     r12, #4
        blt     4f
        PAIR    r4, .Lstop0\@, .Lstop1\@, \fallsX, \fallsY
        str     r4, [r0], #4
        sub     r12, r12, #4
        b       3b
4:      cmp     r12, #0
        beq     5f
        TAKE    r4, .Lstop0\@, \fallsX, \fallsY
        orr     r4, r4, #0x8000
        strh    r4, [r0], #2
5:      @ The run's last piece, or the next with its element correction.
        ldr     r12, [sp, #PIECES]
        ldr     r4, [r12, #PIECE_SIZE + PIECE_END]
        cmp     r4, #0
        beq     .Lstop0\@
        ldr     r4, [r12, #PIECE_CORRECTION]
        add     r1, r1, r4, lsl #1
        add     r12, r12, #PIECE_SIZE
        b       .Lpiece\@
        @ Stopped in a block (or a pair) at its pixel n: the words made go
        @ out as words, an unpaired pixel on its own.
.Lstop7\@:
        stmia   r0!, {r4-r6}
        mov     r4, r7
        b       .Lstop1\@
.Lstop6\@:
        stmia   r0!, {r4-r6}
        b       .Lstop0\@
.Lstop5\@:
        stmia   r0!, {r4, r5}
        mov     r4, r6
        b       .Lstop1\@
.Lstop4\@:
        stmia   r0!, {r4, r5}
        b       .Lstop0\@
.Lstop3\@:
        str     r4, [r0], #4
        mov     r4, r5
        b       .Lstop1\@
.Lstop2\@:
        str     r4, [r0], #4
        b       .Lstop0\@
.Lstop1\@:
        orr     r4, r4, #0x8000
        strh    r4, [r0], #2
.Lstop0\@:
        pop     {r4-r11, pc}
        @ A block that may meet a pixel within the margin: tested pixel by pixel.
.Ltested\@:
        PAIR    r4, .Lstop0\@, .Lstop1\@, \fallsX, \fallsY
        PAIR    r5, .Lstop2\@, .Lstop3\@, \fallsX, \fallsY
        PAIR    r6, .Lstop4\@, .Lstop5\@, \fallsX, \fallsY
        PAIR    r7, .Lstop6\@, .Lstop7\@, \fallsX, \fallsY
        stmia   r0!, {r4-r7}
        subs    r12, r12, #16
        bge     .Lblock\@
        b       .Lrest\@
        .size   \name, . - \name
.endm

        @ dsspin::detail::stepped::putPlain{Rising,Falling}{Rising,Falling}
        @ (QuickSteps const&, unsigned, unsigned long, unsigned long,
        @ unsigned short*, Piece const*), by their C++ names.
        PUT_PLAIN _ZN6dsspin6detail7stepped20putPlainRisingRisingERKNS1_10QuickStepsEjmmPtPKNS1_5PieceE, 0, 0
        PUT_PLAIN _ZN6dsspin6detail7stepped21putPlainRisingFallingERKNS1_10QuickStepsEjmmPtPKNS1_5PieceE, 0, 1
        PUT_PLAIN _ZN6dsspin6detail7stepped21putPlainFallingRisingERKNS1_10QuickStepsEjmmPtPKNS1_5PieceE, 1, 0
        PUT_PLAIN _ZN6dsspin6detail7stepped22putPlainFallingFallingERKNS1_10QuickStepsEjmmPtPKNS1_5PieceE, 1, 1

        .section .note.GNU-stack, "", %progbits
