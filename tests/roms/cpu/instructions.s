; Instruction results as a program sees them. ADC and SBC run over a grid of
; operands, carries and both modes (binary, decimal) at 8 and 16 bits; each
; case leaves its result and its P in work RAM:
;   $7E:2000  8-bit grid, 2 bytes per case (A, P)
;   $7E:3000  16-bit grid, 3 bytes per case (A low, A high, P)
; in the order ADC binary, ADC decimal, SBC binary, SBC decimal; inside
; each, first operand, second operand, then carry 0 and 1.
; Then single cases with emulation-mode wraps, stack rules, bank wraps and
; mode changes leave bytes from $0400. $0500 holds $A5 when all ran.
.p816
.include "header.inc"
.include "init.inc"

IA      = $10           ; word: index of the first operand
IB      = $12           ; word: index of the second operand
IC      = $14           ; word: carry in (0 or 1)
OPND    = $16           ; word: the second operand
DECFLAG = $18           ; word: 1 for decimal mode
OPVEC   = $1A           ; word: the instruction under test
RESA    = $1C           ; word: result
RESP    = $1E           ; byte: P after the instruction
SAVED_S = $20           ; word: S on entry to the single cases

RES8    = $7E2000
RES16   = $7E3000
EDGE    = $0400
DONE    = $0500

N8      = 12
N16     = 9

.segment "CODE"
reset:
    native_start
    ldx #0
:   stz a:$0000,x
    inx
    cpx #$1000
    bne :-

    ; 8-bit grids.
    ldx #0
    ldy #.loword(op_adc)
    sty OPVEC
    stz DECFLAG
    jsr grid8
    lda #1
    sta DECFLAG
    jsr grid8
    ldy #.loword(op_sbc)
    sty OPVEC
    stz DECFLAG
    jsr grid8
    lda #1
    sta DECFLAG
    jsr grid8

    ; 16-bit grids.
    rep #$20
    .a16
    ldx #0
    ldy #.loword(op_adc)
    sty OPVEC
    stz DECFLAG
    jsr grid16
    lda #1
    sta DECFLAG
    jsr grid16
    ldy #.loword(op_sbc)
    sty OPVEC
    stz DECFLAG
    jsr grid16
    lda #1
    sta DECFLAG
    jsr grid16
    sep #$20
    .a8

    jsr edge_cases
    lda #$A5
    sta DONE
forever:
    bra forever

op_adc:
    adc OPND
    rts
op_sbc:
    sbc OPND
    rts
do_op:
    jmp (OPVEC)

; One 8-bit case: A = first operand.
.a8
.i16
run8:
    pha
    lda DECFLAG
    beq :+
    sed
:   lda IC
    lsr a
    pla
    jsr do_op
    php
    cld
    sta RESA
    pla
    sta RESP
    rts

grid8:
    ldy #0
    sty IA
@a: ldy #0
    sty IB
@b: stz IC
@c: ldy IB
    lda VALUES8,y
    sta OPND
    ldy IA
    lda VALUES8,y
    jsr run8
    lda RESA
    sta f:RES8,x
    lda RESP
    sta f:RES8+1,x
    inx
    inx
    inc IC
    lda IC
    cmp #2
    bne @c
    ldy IB
    iny
    sty IB
    cpy #N8
    bne @b
    ldy IA
    iny
    sty IA
    cpy #N8
    bne @a
    rts

; One 16-bit case: A = first operand.
.a16
.i16
run16:
    pha
    lda DECFLAG
    beq :+
    sed
:   lda IC
    lsr a
    pla
    jsr do_op
    php
    cld
    sta RESA
    sep #$20
    .a8
    pla
    sta RESP
    rep #$20
    .a16
    rts

grid16:
    ldy #0
    sty IA
@a: ldy #0
    sty IB
@b: stz IC
@c: ldy IB
    lda VALUES16,y
    sta OPND
    ldy IA
    lda VALUES16,y
    jsr run16
    lda RESA
    sta f:RES16,x
    sep #$20
    .a8
    lda RESP
    sta f:RES16+2,x
    rep #$20
    .a16
    inx
    inx
    inx
    inc IC
    lda IC
    cmp #2
    bne @c
    ldy IB
    iny
    iny
    sty IB
    cpy #2*N16
    bne @b
    ldy IA
    iny
    iny
    sty IA
    cpy #2*N16
    bne @a
    rts

; Single cases; each result byte goes to EDGE + n.
.a8
.i16
edge_cases:
    tsx
    stx SAVED_S
    ; --- Emulation mode ---
    sec
    xce
    .i8
    lda #$11
    sta $0110
    lda #$22
    sta $0210
    lda #$33
    sta $0211
    ; dp,X with D = $0100 stays in page $01 ($0110); D = $0101 does not.
    lda #$01
    xba
    lda #$00
    tcd
    ldx #$20
    lda $F0,x
    sta EDGE+0              ; $11
    lda #$01
    tcd
    lda $F0,x
    sta EDGE+1              ; $33
    ; (dp) with D = $0100 takes the pointer's high byte from $0100.
    lda #$00
    tcd
    lda #$00
    sta $01FF
    lda #$06
    sta $0100
    lda #$07
    sta $0200
    lda #$AA
    sta $0600
    lda #$BB
    sta $0700
    lda ($FF)
    sta EDGE+2              ; $AA
    lda #$00
    xba
    lda #$00
    tcd
    ; PHA and PLA at S = $0100 stay in page $01.
    ldx #$00
    txs
    lda #$5A
    pha
    tsx
    stx EDGE+3              ; $FF
    lda $0100
    sta EDGE+4              ; $5A
    pla
    tsx
    stx EDGE+5              ; $00
    ; PLD at S = $01FF reads $0200/$0201 and ends at S = $0101.
    ldx #$FF
    txs
    lda #$34
    sta $0200
    lda #$12
    sta $0201
    pld
    tdc
    sta EDGE+6              ; $34
    xba
    sta EDGE+7              ; $12
    tsx
    stx EDGE+8              ; $01
    lda #$00
    xba
    lda #$00
    tcd
    ; JSR at S = $0100: the return address at $0100 (high) and $01FF (low).
    ldx #$00
    txs
    jsr sub_e
ret_e:
    tsx
    stx EDGE+12             ; $00
    lda #>(ret_e - 1)
    sta EDGE+13
    lda #<(ret_e - 1)
    sta EDGE+14
    ; Decimal mode works in emulation mode too.
    sed
    clc
    lda #$58
    adc #$46
    cld
    sta EDGE+15             ; $04
    lda #0
    rol a
    sta EDGE+16             ; 1 (carry)
    ; TCS keeps the stack in page $01.
    lda #$12
    xba
    lda #$34
    tcs
    tsc
    sta EDGE+17             ; $34
    xba
    sta EDGE+18             ; $01
    ldx #$FF
    txs
    ; Back to native mode, 16-bit index.
    clc
    xce
    rep #$10
    .i16

    ; --- Native mode ---
    ; 16-bit LDA abs $7E:FFFF reads its high byte from $7F:0000, LDX from
    ; $7E:0000.
    lda #$11
    sta f:$7EFFFF
    lda #$22
    sta f:$7F0000
    lda #$33
    sta f:$7E0000
    pea $7E7E
    plb
    plb
    rep #$20
    .a16
    lda $FFFF
    sta f:EDGE+$51          ; $2211
    ldx $FFFF
    txa
    sta f:EDGE+$53          ; $2211: LDX crosses into $7F:0000 too
    sep #$20
    .a8
    ; TAX with an 8-bit accumulator and 16-bit index copies the hidden B.
    lda #$AB
    xba
    lda #$12
    tax
    txa
    sta f:EDGE+$55          ; $12
    xba
    sta f:EDGE+$56          ; $AB (A's high byte kept)
    stx EDGE+$57            ; $AB12 via DB $7E = WRAM
    lda #$00
    pha
    plb
    ; TXA with a 16-bit accumulator and 8-bit index clears A's high byte.
    sep #$10
    .i8
    rep #$20
    .a16
    ldx #$34
    lda #$FFFF
    txa
    sta EDGE+$59            ; $0034
    sep #$20
    .a8
    rep #$10
    .i16
    ; 16-bit ASL abs at $7F:FFFF writes its high byte to $80:0000 ($7E:0000).
    lda #$40
    sta f:$7FFFFF
    lda #$20
    sta f:$7E0000
    pea $7F7F
    plb
    plb
    rep #$20
    .a16
    asl $FFFF
    sep #$20
    .a8
    lda f:$7FFFFF
    sta f:EDGE+$5B          ; $80
    lda f:$800000
    sta f:EDGE+$5C          ; $40
    ; 16-bit TSB abs at $7F:FFFF crosses to $80:0000 ($7E:0000, now $40).
    lda #$40
    sta f:$7FFFFF
    lda #$20
    sta f:$7F0000
    rep #$20
    .a16
    lda #$0101
    tsb $FFFF
    sep #$20
    .a8
    lda f:$7FFFFF
    sta f:EDGE+$5D          ; $41
    lda f:$7F0000
    sta f:EDGE+$5E          ; $20 (untouched)
    lda f:$800000
    sta f:EDGE+$5F          ; $41
    lda #$00
    pha
    plb
    ; PLP of $00 selects 16-bit accumulator and index: LDA # takes two bytes.
    lda #$00
    pha
    plp
    .a16
    .i16
    lda #$1234
    sta EDGE+$60            ; $1234
    sei
    ; MVN with A = 0 moves one byte and leaves A = $FFFF.
    lda #$0000
    ldx #$0600
    ldy #$0470
    mvn $7E, $7E
    sta EDGE+$62            ; $FFFF
    stx EDGE+$64            ; $0601
    lda #$0000
    sep #$20
    .a8
    pha
    plb
    ; 16-bit PHA at S = $0000: high byte at $00:0000, S = $FFFE.
    rep #$20
    .a16
    ldx #$0000
    txs
    lda #$BEEF
    pha
    tsx
    stx EDGE+$66            ; $FFFE
    ldx SAVED_S
    txs
    lda $0000
    sta EDGE+$68            ; $xxBE
    ; CMP at 16 bits: $8000 against 1 gives C, N clear.
    lda #$8000
    cmp #$0001
    php
    sep #$20
    .a8
    pla
    sta EDGE+$6A            ; P with C, N clear
    rts

.a8
.i8
sub_e:
    tsx
    stx EDGE+9              ; $FE
    lda $0100
    sta EDGE+10             ; high byte of the return address
    lda $01FF
    sta EDGE+11             ; low byte
    rts

nmi:
irq:
    rti

VALUES8:
    .byte $00, $01, $09, $0F, $10, $45, $58, $79, $80, $99, $9A, $FF
VALUES16:
    .word $0000, $0001, $0099, $00FF, $0100, $7999, $8000, $9999, $FFFF

cart_header "CORVID CPU OPCODES", $20, $07, $00
