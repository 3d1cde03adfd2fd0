; A general DMA started on a channel that HDMA is using, as SuperFX demos do
; when they copy a finished picture. HDMA channel 1 writes $2100 from a
; table: force blank from line 0, full brightness from line 19, force blank
; again from line 204, then the table ends (lines as HDMA counts them: each
; write shows from the next line). Each frame, once $213D
; reads line 205, channel 0 copies the next 12 KB quarter of a 256x192
; picture of 8 bits per pixel from $7F:0000 to VRAM, and $420B is written
; with $03: channel 1 starts a general DMA too, of 65,536 bytes (its count
; was cleared and never written) from its HDMA table to $2100. That DMA must
; end as soon as channel 1's HDMA runs; the picture is BG1 of mode 3, its
; tiles at VRAM word 0 in rows of 32, the map at word $6000.
;   $0200  $A5 once all four quarters have been copied
;   $0201  quarters copied (counts on, modulo 256)
.p816
.include "header.inc"
.include "init.inc"

DONE     = $0200
QUARTERS = $0201

.segment "CODE"
reset:
    native_start
    lda #$80
    sta $2100
    stz $4200
    stz DONE
    stz QUARTERS

    ; Every channel register cleared, as a start-up routine does.
    ldx #0
:   stz $4300,x
    inx
    cpx #$80
    bne :-

    ; The picture: word x of $7F:0000-$BFFF is x XOR $5A3C, rotated.
    rep #$20
    .a16
    ldx #0
:   txa
    eor #$5A3C
    xba
    sta f:$7F0000,x
    inx
    inx
    cpx #$C000
    bne :-
    sep #$20
    .a8

    ; 256 colours.
    stz $2121
    rep #$20
    .a16
    ldx #0
:   txa
    asl
    asl
    eor #$2A5B
    sep #$20
    .a8
    sta $2122
    xba
    and #$7F
    sta $2122
    rep #$20
    .a16
    inx
    cpx #256
    bne :-

    ; The map at word $6000: rows 0-23 tiles 32 r + c, the rows below tile 0.
    lda #$6000
    sta $2116
    sep #$20
    .a8
    lda #$80
    sta $2115
    rep #$20
    .a16
    ldx #0
:   txa
    cpx #768
    bcc :+
    lda #0
:   sta $2118
    inx
    cpx #1024
    bne :--
    sep #$20
    .a8

    lda #$03
    sta $2105               ; mode 3
    lda #$60
    sta $2107
    stz $210B               ; BG1 tiles at word 0
    lda #$01
    sta $212C

    ; Channel 1: HDMA, direct, mode 0 to $2100, from the next frame on.
:   bit $4212
    bpl :-
    stz $4310
    stz $4311
    ldx #.loword(brightness)
    stx $4312
    lda #^brightness
    sta $4314
    lda #$02
    sta $420C

    ; Channel 0: mode 1 to $2118/$2119 from bank $7F.
    lda #$01
    sta $4300
    lda #$18
    sta $4301
    lda #$7F
    sta $4304

frame:
    ; Wait for line 205 (the screen is blanked again).
:   lda $2137
    lda $213F               ; resets the counter read order
    lda $213D
    xba
    lda $213D
    and #$01
    xba
    rep #$20
    .a16
    cmp #205
    sep #$20
    .a8
    bne :-

    ; Quarter q: $3000 bytes from $7F:(q x $3000) to VRAM word q x $1800.
    lda QUARTERS
    and #$03
    rep #$20
    .a16
    and #$00FF
    sta $10
    asl
    adc $10                 ; 3 q
    xba
    asl
    asl
    asl
    asl                     ; q x $3000
    sta $4302
    lsr
    sta $2116
    lda #$3000
    sta $4305
    sep #$20
    .a8
    lda #$03
    sta $420B               ; channel 0, and channel 1 too
    inc QUARTERS
    lda QUARTERS
    cmp #4
    bne frame
    lda #$A5
    sta DONE
    bra frame

nmi:
irq:
    rti

.segment "RODATA"
; Lines 0-18 blanked, 19-203 at full brightness, 204 blanked, then the end.
brightness:
    .byte $13, $80
    .byte $7F, $0F
    .byte $3A, $0F
    .byte $01, $80
    .byte $00

cart_header "CORVID HDMA CHANNEL", $20, $07, $00
