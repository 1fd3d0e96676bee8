; The differential-load agent for the H8/300H and H8S families (advanced mode): DIFFLOAD places it
; at the start of its agent area and calls it once per request with ER0 = the buffer start and the
; stack below the buffer end, where the return address points at the debugger's break instruction.
; The request in the buffer is either a signature request (first byte 0xCE), answered by the
; 16-byte signatures of the pages written from the buffer start, or a command packet (segments
; that begin with 0xCC, ended by 0xFF), executed on target memory. The code uses relative branches
; and register addressing only, so that it runs wherever the agent area is.
;
; Registers of the packet interpreter:
;   ER6 packet pointer   ER4 destination   ER5 source   ER3 step (+1 forward, -1 backward)
;   R2L add register A   R2H add register B   E2 the current command   ER1 counts   R0 scratch
        .h8300h
        .text
        .global _start
_start:
        mov.b   @er0,r1l
        cmp.b   #0xCE,r1l
        bne     packet:16

; ---- Signatures: n pages of 16 KB from the first page's address, each as sum, xor, hash, c
; (big-endian, as the H8 stores longs) of its 4096 big-endian words.
        mov.b   @(1,er0),r1l            ; n, least significant byte first
        mov.b   @(2,er0),r1h
        mov.b   @(5,er0),r6l            ; the first page's address
        mov.b   @(6,er0),r6h
        mov.b   @(7,er0),r5l
        mov.b   @(8,er0),r5h
        mov.w   r5,e6
        mov.w   r1,r1
        beq     sigdone:16
        mov.w   r1,@-er7                ; pages left
sigpage:
        sub.l   er1,er1                 ; sum
        sub.l   er2,er2                 ; xor
        sub.l   er3,er3                 ; c
        sub.l   er4,er4                 ; hash
sigword:
        mov.l   @er6+,er5
        add.l   er5,er1
        xor.l   er5,er2
        mov.l   er4,er4                 ; c turns with the previous hash's top bit
        bpl     sigkeep:16
        rotl.l  er3
sigkeep:
        add.l   er5,er3
        rotl.l  er4
        xor.l   er5,er4
        mov.w   r6,r5                   ; the page ends where the pointer's low 14 bits wrap
        and.w   #0x3FFF,r5
        bne     sigword:16
        mov.l   er1,@er0                ; the request's bytes are overwritten by the first answer
        mov.l   er2,@(4,er0)
        mov.l   er4,@(8,er0)
        mov.l   er3,@(12,er0)
        add.l   #16,er0
        mov.w   @er7,r1
        dec.w   #1,r1
        mov.w   r1,@er7
        bne     sigpage:16
        adds    #2,er7
sigdone:
        rts

; ---- Command packets.
packet:
        mov.l   er0,er6
        sub.l   er3,er3
        inc.l   #1,er3                  ; forward until a segment header says otherwise
        sub.w   r2,r2                   ; A = B = 0
        mov.l   er6,er4
        mov.l   er6,er5
next:
        mov.b   @er6+,r0l
        mov.w   r0,e2
        cmp.b   #0xC0,r0l
        bhs     long:16
        sub.l   er1,er1
        mov.b   r0l,r1l
        cmp.b   #0x80,r0l
        bhs     copylit:16
; 0x00-0x7F: copy the low 6 bits' count, then one byte = source + A (B with bit 6).
        and.b   #0x3F,r1l
        bsr     copy:16
        mov.w   e2,r0
        mov.b   r2l,r0h
        btst    #6,r0l
        beq     adda:16
        mov.b   r2h,r0h
adda:
        mov.b   @er5,r0l
        add.b   r0h,r0l
        bsr     put:16
        bra     next:16
; 0x80-0xBF: copy the low 4 bits' count, then bits 4-5 + 1 literal bytes.
copylit:
        and.b   #0x0F,r1l
        bsr     copy:16
        bra     literalk:16

long:
        cmp.b   #0xCC,r0l
        beq     segment:16
        cmp.b   #0xCA,r0l
        beq     seta:16
        cmp.b   #0xCB,r0l
        beq     setb:16
        cmp.b   #0xC0,r0l
        beq     lit8:16
        cmp.b   #0xC1,r0l
        beq     lit32:16
        cmp.b   #0xC2,r0l
        beq     copy8:16
        cmp.b   #0xC3,r0l
        beq     copy16:16
        cmp.b   #0xC4,r0l
        beq     copy32:16
        cmp.b   #0xC5,r0l
        beq     copyadd:16
        cmp.b   #0xC6,r0l
        beq     copyadd:16
        mov.b   r0l,r1l
        and.b   #0x0F,r1l
        cmp.b   #0x07,r1l
        beq     copyk:16
        cmp.b   #0x08,r1l
        beq     fillk:16
        rts                             ; 0xFF ends the packet (and so does anything unknown)

segment:
        sub.l   er3,er3
        inc.l   #1,er3
        mov.b   @er6+,r0l               ; direction
        beq     segfw:16
        sub.l   er3,er3
        dec.l   #1,er3
segfw:
        bsr     get32:16
        mov.l   er1,er4
        bsr     get32:16
        mov.l   er1,er5
        bra     next:16
seta:
        mov.b   @er6+,r2l
        bra     next:16
setb:
        mov.b   @er6+,r2h
        bra     next:16
lit8:
        bsr     get8:16
        bsr     literals:16
        bra     next:16
lit32:
        bsr     get32:16
        bsr     literals:16
        bra     next:16
copy8:
        bsr     get8:16
        bsr     copy:16
        bra     next:16
copy16:
        bsr     get8:16
        mov.b   @er6+,r1h
        bsr     copy:16
        bra     next:16
copy32:
        bsr     get32:16
        bsr     copy:16
        bra     next:16
; 0xC5 / 0xC6: copy a 1-byte count, then one byte = source + A (0xC5, bit 0 set) or B (0xC6).
copyadd:
        bsr     get8:16
        bsr     copy:16
        mov.w   e2,r0
        mov.b   r2l,r0h
        btst    #0,r0l
        bne     adda:16
        mov.b   r2h,r0h
        bra     adda:16
; 0xC7, 0xD7, 0xE7, 0xF7: copy a 1-byte count, then 1 to 4 literal bytes.
copyk:
        bsr     get8:16
        bsr     copy:16
literalk:
        mov.w   e2,r0
        shlr.b  r0l
        shlr.b  r0l
        shlr.b  r0l
        shlr.b  r0l
        and.b   #3,r0l
        inc.b   r0l
        sub.l   er1,er1
        mov.b   r0l,r1l
        bsr     literals:16
        bra     next:16
; 0xC8, 0xD8, 0xE8, 0xF8: a 1-byte count k, 1 to 4 literal bytes, then k copies of the last one.
fillk:
        bsr     get8:16
        mov.l   er1,@-er7
        mov.w   e2,r0
        shlr.b  r0l
        shlr.b  r0l
        shlr.b  r0l
        shlr.b  r0l
        and.b   #3,r0l
        inc.b   r0l
        sub.l   er1,er1
        mov.b   r0l,r1l
        bsr     literals:16                ; leaves the last byte in R0L
        mov.l   @er7+,er1
        mov.l   er1,er1
        beq     fillend:16
fillloop:
        bsr     put:16
        dec.l   #1,er1
        bne     fillloop:16
fillend:
        bra     next:16

; ER1 = the next byte of the packet.
get8:
        sub.l   er1,er1
        mov.b   @er6+,r1l
        rts
; ER1 = the next 4 bytes of the packet, least significant first.
get32:
        mov.b   @er6+,r1l
        mov.b   @er6+,r1h
        mov.b   @er6+,r0l
        mov.b   @er6+,r0h
        mov.w   r0,e1
        rts
; Copies ER1 bytes from the source to the destination; where both are the same address the
; pointers only move.
copy:
        mov.l   er1,er1
        beq     copyend:16
copyloop:
        cmp.l   er4,er5
        beq     copystep:16
        mov.b   @er5,r0l
        mov.b   r0l,@er4
copystep:
        add.l   er3,er4
        add.l   er3,er5
        dec.l   #1,er1
        bne     copyloop:16
copyend:
        rts
; ER1 literal bytes from the packet; the last one stays in R0L.
literals:
        mov.l   er1,er1
        beq     copyend:16
litloop:
        mov.b   @er6+,r0l
        bsr     put:16
        dec.l   #1,er1
        bne     litloop:16
        rts
; Stores R0L at the destination; both pointers move.
put:
        mov.b   r0l,@er4
        add.l   er3,er4
        add.l   er3,er5
        rts
