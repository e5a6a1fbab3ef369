@ The stepped kernel's row loop on the DS's ARM9 (ARMv5TE, ARM state), for
@ turns that are not whole quarter turns: the loop of drawSteppedRows in
@ stepped_kernel.cpp, to a plan that keeps a row's values in registers.
@
@ void stepped::drawRows(stepped::Rows& rows)
@
@ For each row of the box: its background on either side of its span put
@ back in blocks of nine words, then its picture run. A run that stays in
@ the picture and whose first pixel the stepped values decide goes straight
@ to the quick way (rows.put), with its pieces where a value changes sign
@ worked out here; any other run, and the rest of one where the quick way
@ stopped, goes to rows.rest, in C++.
@
@ Registers: r11 the Rows, which hold the values stepped from row to row;
@ the row's span, count and run in the frame below; r0-r10, r12 and lr for
@ each row's work.

        .syntax unified
        .arm

        @ Rows, as stepped_kernel.cpp lays them out: the fields read
        @ together lie together, for block loads (which the data TCM
        @ serves faster than loads one by one in desmume).
        .equ X_VALUE, 0           @ then its dropped bits, its row step's floor and dropped bits
        .equ Y_VALUE, 16          @ the same for Y
        .equ SPANS, 32
        .equ DEST, 36
        .equ SOURCE_OFFSET, 40
        .equ WIDTH, 44
        .equ ROWS_LEFT, 48
        .equ SKIPPED_LEFT, 52
        .equ SCREEN_LEFT, 56
        .equ COLUMNS_LOW, 60      @ then columnsRange, stepX, stepY, rowsLow, rowsRange
        .equ PICTURE_WIDTH, 84
        .equ START, 88            @ then limit
        .equ CHANGE_X, 96         @ flip, divisor, inverse, the correction past it
        .equ CHANGE_Y, 112
        .equ PAST_CHANGE, 12
        .equ QUICK, 128           @ then bitmap, put
        .equ REST, 140
        .equ NEAR_LIMIT, 0x100000 @ kNearLimit: twice the margin, in the top bits

        @ The frame: the quick way's two stack arguments, its pieces (up to
        @ four of eight bytes), the row's span, then its run's first pixel
        @ and count.
        .equ ARG_DEST, 0
        .equ PIECES, 8
        .equ FIRST, 40            @ then the last, or the count
        .equ COUNT, 44
        .equ FRAME, 52            @ with the 36 bytes pushed, 8-byte aligned

@ Where the raised value \v changes sign along the run (given that the
@ run's last pixel has the other sign): the pixels that keep its sign into
@ \kept, from the Rows' SignChange at \change; then the piece that ends
@ there to \cursor, written back. \a, \d and \q are scratch.
.macro SIGN_KEPT kept, v, change, cursor, a, d, q
        add     \q, r11, #\change
        ldmia   \q, {\a, \d, \q}          @ flip, divisor, inverse
        eor     \a, \v, \a
        add     \a, \a, \d               @ n = (v ^ flip) + divisor
        umull   \q, \kept, \a, \q         @ floor(n * inverse / 2^32)
        add     \q, \kept, #1
        mul     \q, \d, \q
        cmp     \q, \a
        addls   \kept, \kept, #1          @ short by one where (q + 1) d <= n
        ldr     \d, [r11, #\change + PAST_CHANGE]
        add     \a, r10, \kept, lsl #1
        stmia   \cursor!, {\a, \d}
.endm

@ To .Lelsewhere unless the raised values \first and \last both lie from
@ \low on within \range; r6 scratch.
.macro ENDS_WITHIN first, last, low, range
        sub     r6, \first, \low
        cmp     r6, \range
        subls   r6, \last, \low
        cmpls   r6, \range
        bhi     .Lelsewhere
.endm

        .section .text.stepped_rows, "ax", %progbits
        .global _ZN6dsspin6detail7stepped8drawRowsERNS1_4RowsE
        .type   _ZN6dsspin6detail7stepped8drawRowsERNS1_4RowsE, %function
        .p2align 2
        @ dsspin::detail::stepped::drawRows(Rows&)
_ZN6dsspin6detail7stepped8drawRowsERNS1_4RowsE:
        push    {r4-r11, lr}
        sub     sp, sp, #FRAME
        mov     r11, r0
        ldr     r0, [r11, #ROWS_LEFT]
        cmp     r0, #0
        ble     .Ldone
.Lrow:
        add     r12, r11, #SPANS
        ldmia   r12, {r4, r5, r8, r9}     @ spans, dest, sourceOffset, width
        ldmia   r4!, {r6, r7}             @ first, last
        str     r4, [r11, #SPANS]
        cmp     r6, r7
        bgt     .Lempty
        strd    r6, r7, [sp, #FIRST]
        add     r0, r5, r7, lsl #1
        add     r0, r0, #2
        add     r1, r0, r8
        sub     r2, r9, r7
        sub     r2, r2, #1
        bl      copyBackground            @ right of the span
        add     r12, r11, #DEST
        ldmia   r12, {r0, r1}             @ dest, sourceOffset
        ldr     r2, [sp, #FIRST]
        add     r1, r0, r1
        bl      copyBackground            @ left of it, leaving r0 at the span

        @ The picture run (from r10), but not in the row left alone, nor a
        @ pixel in the screen's column 0.
        ldrd    r6, r7, [sp, #FIRST]
        add     r12, r11, #ROWS_LEFT
        ldmia   r12, {r2, r3, r4}         @ rowsLeft, skippedLeft, screenLeft
        cmp     r2, r3
        beq     .Lnext
        cmn     r4, r6
        addeq   r6, r6, #1
        addeq   r0, r0, #2
        mov     r10, r0
        sub     r7, r7, r6
        adds    r7, r7, #1                @ count
        ble     .Lnext
        strd    r6, r7, [sp, #FIRST]

        @ The run's raised values at its first pixel (r0, r2) and its last
        @ (r1, r3).
        ldr     r0, [r11, #X_VALUE]
        ldr     r2, [r11, #Y_VALUE]
        add     r12, r11, #COLUMNS_LOW
        ldmia   r12, {r4, r5, r8, r9, r12, lr} @ the columns, the steps, the rows
        mla     r0, r6, r8, r0
        mla     r2, r6, r9, r2
        sub     r3, r7, #1
        mla     r1, r3, r8, r0
        mla     r3, r9, r3, r2

        @ Every element it can name plain picture: its ends within the
        @ picture's columns and whole rows.
        ENDS_WITHIN r0, r1, r4, r5
        ENDS_WITHIN r2, r3, r12, lr

        @ Its first pixel decided by the stepped values: the fractions in
        @ the top bits (r4, r5) not within the margin of a whole number.
        mov     r4, r0, lsl #10
        mov     r5, r2, lsl #10
        cmp     r4, #NEAR_LIMIT
        cmphs   r5, #NEAR_LIMIT
        blo     .Lelsewhere

        @ Its element (lr), truncating each value: the floor, plus one
        @ below zero.
        mov     r12, r2, asr #22
        add     r12, r12, r2, lsr #31
        mov     lr, r0, asr #22
        add     lr, lr, r0, lsr #31
        ldr     r6, [r11, #PICTURE_WIDTH]
        mla     lr, r12, r6, lr
        add     r12, r11, #START
        ldmia   r12, {r6, r12}            @ start, limit
        add     lr, lr, r6
        cmp     lr, r12
        bhs     .Lelsewhere

        @ The pieces, where each value changes sign if it does (X's end in
        @ r6, the count where it does not), in the order of their ends,
        @ then the run's end, then one with no end; r0 the next.
        mov     r6, r7
        add     r12, sp, #PIECES
        teq     r0, r1
        bpl     1f
        SIGN_KEPT r6, r0, CHANGE_X, r12, r1, r8, r9
1:      mov     r0, r12
        teq     r2, r3
        bpl     2f
        SIGN_KEPT r9, r2, CHANGE_Y, r0, r1, r3, r12
        cmp     r6, r7
        cmplt   r9, r6
        blt     .Lswap                    @ both change, Y first
2:      add     r1, r10, r7, lsl #1
        mov     r2, #0
        mov     r3, #0
        stmia   r0, {r1, r2, r3}

        @ The quick way: put(quick, bitmap + 2 element, fractions, dest, pieces).
        mov     r2, r10
        add     r3, sp, #PIECES
        stmia   sp, {r2, r3}              @ at ARG_DEST
        add     r12, r11, #QUICK
        ldmia   r12, {r0, r1, r12}        @ quick, bitmap, put
        add     r1, r1, lr, lsl #1
        mov     r2, r4
        mov     r3, r5
        blx     r12
        add     r1, r10, r7, lsl #1
        cmp     r0, r1
        beq     .Lnext
        @ Stopped at a pixel it cannot put: the rest from there in C++.
        sub     r3, r0, r10
        mov     r3, r3, asr #1
        b       .Lrest
.Lelsewhere:
        mov     r3, #0
.Lrest:
        mov     r0, r11
        ldr     r1, [sp, #FIRST]
        ldr     r2, [sp, #COUNT]
        ldr     r12, [r11, #REST]
        blx     r12
        b       .Lnext

.Lswap:
        add     r12, sp, #PIECES
        ldmia   r12, {r1, r2, r3, r8}
        stmia   r12!, {r3, r8}
        stmia   r12, {r1, r2}
        b       2b
.Lempty:
        mov     r0, r5
        add     r1, r5, r8
        mov     r2, r9
        bl      copyBackground
.Lnext:
        @ The next row: its values a row's step on, its positions a
        @ screen row on.
        ldmia   r11, {r0-r7}              @ each value, dropped bits, row step, its dropped bits
        adds    r1, r1, r3
        adc     r0, r0, r2
        adds    r5, r5, r7
        adc     r4, r4, r6
        stmia   r11, {r0-r5}
        add     r12, r11, #DEST
        ldmia   r12, {r0-r3}              @ dest, sourceOffset, width, rowsLeft
        add     r0, r0, #512
        subs    r3, r3, #1
        stmia   r12, {r0-r3}
        bgt     .Lrow
.Ldone:
        add     sp, sp, #FRAME
        pop     {r4-r11, pc}

@ Puts back r2 background pixels from r1 to r0 with 16- and 32-bit
@ accesses only (video memory ignores 8-bit stores), source and
@ destination alike in their word alignment: whole words in blocks of
@ nine, each one block load and one block store (video memory takes a
@ block's later words faster), then one block for the rest. Leaves r0
@ and r1 past the pixels; changes r2-r10, r12 and the flags, keeps r11.
copyBackground:
        cmp     r2, #0
        bxle    lr
        tst     r0, #2
        ldrhne  r3, [r1], #2
        strhne  r3, [r0], #2
        subne   r2, r2, #1
        subs    r2, r2, #18
        blt     2f
1:      ldmia   r1!, {r3-r10, r12}
        stmia   r0!, {r3-r10, r12}
        subs    r2, r2, #18
        bge     1b
2:      add     r2, r2, #18               @ 0 to 17 pixels left
        mov     r3, r2, lsr #1
        add     pc, pc, r3, lsl #5        @ to the entry for r3 words
        nop
        @ Entry n, 32 bytes each: n words, then the odd pixel if any.
        tst     r2, #1
        ldrhne  r3, [r1], #2
        strhne  r3, [r0], #2
        bx      lr
        nop
        nop
        nop
        nop
        ldr     r3, [r1], #4
        str     r3, [r0], #4
        tst     r2, #1
        ldrhne  r3, [r1], #2
        strhne  r3, [r0], #2
        bx      lr
        nop
        nop
        .irp    last, r4, r5, r6, r7, r8, r9, r10
        ldmia   r1!, {r3-\last}
        stmia   r0!, {r3-\last}
        tst     r2, #1
        ldrhne  r3, [r1], #2
        strhne  r3, [r0], #2
        bx      lr
        nop
        nop
        .endr
        .size   _ZN6dsspin6detail7stepped8drawRowsERNS1_4RowsE, . - _ZN6dsspin6detail7stepped8drawRowsERNS1_4RowsE

        .section .note.GNU-stack, "", %progbits
