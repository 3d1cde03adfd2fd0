; Both processors of an SA-1 cartridge at work. The main CPU sets the SA-1's
; vectors and releases it; the SA-1 divides and multiplies with its
; arithmetic unit, sums 1..100 itself, copies a ROM table into BW-RAM with
; its DMA unit, reads a bit stream, writes a pixel through the bitmap view,
; arms type 1 character conversion for a 4-bit bitmap in BW-RAM, then
; interrupts the main CPU with message 1 and waits in WAI. The main CPU
; sends the bitmap to video RAM with its DMA (receiving the tile), answers
; with an interrupt carrying message 5; the SA-1 records it and sends
; message 2. Results are in BW-RAM, the tile at video RAM 0:
;   $00-$04 -7 / 2          $05-$09 -2 x 3          $0A-$0B 1 + ... + 100
;   $10-$1F the DMA copy    $20 $2301 after the DMA $21 4 bits into the stream
;   $30 the main CPU's message   $41 bits 2-3 set as 2-bit pixel $105
;   $80, $81 the SA-1's messages as the main CPU read them   $F0 $A5 when done
;   $E0-$E1 a count the SA-1 then keeps going, $E2-$E3 three times it; the
;   main CPU copies both to work RAM $0100-$0103 (for save-state round trips)
.p816
.include "header.inc"
.include "init.inc"

MAIN_COUNT  = $20       ; main CPU, work RAM: SA-1 interrupts taken (word)
SA1_COUNT   = $20       ; SA-1, I-RAM: main-CPU interrupts taken
SA1_TMP     = $22       ; SA-1, I-RAM: word
BWRAM       = $400000   ; BW-RAM for both processors

.segment "CODE"
reset:
    native_start
    stz MAIN_COUNT
    stz MAIN_COUNT+1
    ldx #0
:   lda #0
    sta f:BWRAM,x
    inx
    cpx #$100
    bne :-
    ldx #.loword(sa1_reset)
    stx $2203
    ldx #.loword(sa1_nmi)
    stx $2205
    ldx #.loword(sa1_irq)
    stx $2207
    lda #$80
    sta $2100               ; forced blank: video RAM takes the DMA
    sta $2201               ; take the SA-1's interrupts
    cli
    stz $2200               ; release the SA-1
:   lda MAIN_COUNT
    beq :-
    ; The converted bitmap: 32 bytes from $40:1000 to video RAM 0.
    lda #$80
    sta $2115
    ldx #0
    stx $2116
    lda #$01
    sta $4300
    lda #$18
    sta $4301
    ldx #$1000
    stx $4302
    lda #$40
    sta $4304
    ldx #32
    stx $4305
    lda #$01
    sta $420B
    lda #$80
    sta $2231               ; conversion done
    lda #$85                ; interrupt the SA-1, message 5
    sta $2200
:   lda MAIN_COUNT
    cmp #2
    bne :-
    lda #$A5
    sta f:BWRAM+$F0
    ; From now on the SA-1's count and its product reach work RAM $0100.
forever:
    rep #$20
    .a16
    lda f:BWRAM+$E0
    sta $0100
    lda f:BWRAM+$E2
    sta $0102
    sep #$20
    .a8
    bra forever

; The SA-1's interrupt: its message goes to the next result byte.
irq:
    pha
    phx
    lda $2300
    and #$0F
    ldx MAIN_COUNT
    sta f:BWRAM+$80,x
    inc MAIN_COUNT
    lda #$80
    sta $2202               ; acknowledge
    plx
    pla
    rti

nmi:
    rti

; ---- The SA-1's program -------------------------------------------------

sa1_reset:
    native_start $07FF   ; the stack at the top of I-RAM
    stz SA1_COUNT

    ; -7 / 2, then -2 x 3.
    lda #$01
    sta $2250
    lda #$F9
    sta $2251
    lda #$FF
    sta $2252
    lda #$02
    sta $2253
    stz $2254
    ldx #0
:   lda $2306,x
    sta f:BWRAM,x
    inx
    cpx #5
    bne :-
    stz $2250
    lda #$FE
    sta $2251
    lda #$FF
    sta $2252
    lda #$03
    sta $2253
    stz $2254
    ldx #0
:   lda $2306,x
    sta f:BWRAM+5,x
    inx
    cpx #5
    bne :-

    ; 1 + 2 + ... + 100 by the SA-1 itself.
    rep #$20
    .a16
    lda #0
    ldy #100
:   sty SA1_TMP
    clc
    adc SA1_TMP
    dey
    bne :-
    sta f:BWRAM+$0A
    sep #$20
    .a8

    ; DMA: 16 bytes from ROM to BW-RAM $10.
    lda #$84
    sta $2230
    ldx #.loword(table)
    stx $2232
    stz $2234
    ldx #16
    stx $2238
    ldx #$0010
    stx $2235
    stz $2237               ; starts the copy
    lda $2301
    and #$20
    sta f:BWRAM+$20

    ; The bit stream: 4 bits in.
    ldx #.loword(stream)
    stx $2259
    stz $225B
    lda #$04
    sta $2258
    lda $230C
    sta f:BWRAM+$21

    ; 2 bits per pixel: pixel $105 is bits 2-3 of byte $41.
    lda #$80
    sta $223F
    lda #$03
    sta f:$600105

    ; Type 1: one 4-bit tile per line, every pixel 5, at BW-RAM $1000.
    ldx #0
    lda #$55
:   sta f:BWRAM+$1000,x
    inx
    cpx #32
    bne :-
    lda #$01
    sta $2231
    lda #$B0
    sta $2230
    stz $2236               ; arms the conversion

    ; Message 1 to the main CPU, then wait for its interrupt.
    lda #$80
    sta $220A
    cli
    lda #$81
    sta $2209
:   wai
    lda SA1_COUNT
    beq :-
    lda #$82
    sta $2209
    ; Then it counts for good, each count times 3 by the arithmetic unit.
sa1_forever:
    rep #$20
    .a16
    lda f:BWRAM+$E0
    inc
    sta f:BWRAM+$E0
    sta $2251
    sep #$20
    .a8
    lda #3
    sta $2253
    stz $2254
    rep #$20
    .a16
    lda $2306
    sta f:BWRAM+$E2
    sep #$20
    .a8
    bra sa1_forever

sa1_irq:
    pha
    lda $2301
    and #$0F
    sta f:BWRAM+$30
    inc SA1_COUNT
    lda #$80
    sta $220B               ; acknowledge
    pla
    rti

sa1_nmi:
    rti

table:
    .byte $00, $11, $22, $33, $44, $55, $66, $77, $88, $99, $AA, $BB, $CC, $DD, $EE, $FF
stream:
    .byte $10, $32, $54, $76, $98

cart_header "CORVID SA-1", $23, $07, $05, $35
