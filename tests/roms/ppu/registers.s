; Picture-unit and CPU I/O registers as a program uses them: VRAM written
; through the data ports and read back through the prefetch, the
; multiplier and divider, the Mode 7 product, a CGRAM colour written and
; read back, then the display switched on with a red backdrop. Results are
; bytes in work RAM from $0100; $0120 holds $A5 when the program finished.
.p816
.include "header.inc"
.include "init.inc"

VRAM_READS   = $0100    ; six bytes: $2139/$213A/$2139/$213A/$2139/$213A
PRODUCT      = $0106    ; $4216/$4217 after $FF x $FF
QUOTIENT     = $0108    ; $4214/$4215 after $1234 / $10
REMAINDER    = $010A    ; $4216/$4217
M7_PRODUCT   = $010C    ; $2134-$2136 after $0100 x -1
CGRAM_READS  = $0110    ; two bytes of colour 0
DONE         = $0120

.segment "CODE"
reset:
    native_start
    lda #$80
    sta $2100               ; force blank while VRAM is written
    sta $2115               ; step after the high byte
    rep #$20
    .a16
    lda #$1000
    sta $2116
    lda #$1234
    sta $2118
    lda #$5678
    sta $2118
    lda #$1000
    sta $2116               ; prefetches the word at $1000
    sep #$20
    .a8
    ldx #0
:   lda $2139
    sta VRAM_READS,x
    lda $213A
    sta VRAM_READS+1,x
    inx
    inx
    cpx #6
    bne :-

    lda #$FF
    sta $4202
    sta $4203
    nop
    nop
    nop
    nop
    lda $4216
    sta PRODUCT
    lda $4217
    sta PRODUCT+1

    ldx #$1234
    stx $4204
    lda #$10
    sta $4206
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    ldx $4214
    stx QUOTIENT
    ldx $4216
    stx REMAINDER

    stz $211B
    lda #$01
    sta $211B               ; MatrixA = $0100
    stz $211C
    lda #$FF
    sta $211C               ; high byte of MatrixB = -1
    ldx #0
:   lda $2134,x
    sta M7_PRODUCT,x
    inx
    cpx #3
    bne :-

    stz $2121
    lda #$1F
    sta $2122
    stz $2122               ; colour 0: pure red
    stz $2121
    lda $213B
    sta CGRAM_READS
    lda $213B
    sta CGRAM_READS+1

    stz $212C               ; no layers: the backdrop shows
    lda #$0F
    sta $2100               ; display on, full brightness
    lda #$A5
    sta DONE
    lda #$80
    sta $4200
:   wai
    bra :-

nmi:
    pha
    lda $4210
    pla
    rti

irq:
    rti

cart_header "CORVID PPU REGISTERS", $20, $07, $00
