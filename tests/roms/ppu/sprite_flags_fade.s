; The sprite flags of $213E read mid-frame while HDMA writes the brightness
; on every line. A V-timer IRQ reads $213E on lines 60, 104, 106, 130 and
; 200 of every frame into RESULTS (bits 6-7); after the read on line 60 it
; moves forty 8x8 sprites onto lines 100-107 (more than 32 on a line), and
; the NMI moves them off again. DONE is $A5 once the IRQs run.
.p816
.include "header.inc"
.include "init.inc"
.include "fade_gradient.inc"

RESULTS = $0300
DONE = $0310
index = $00             ; 16-bit: the next IRQ's entry in irq_lines

.segment "CODE"
reset:
    native_start
    lda #$80
    sta $2100
    stz $4200
    stz DONE
    stz index
    stz index + 1

    stz $2101               ; 8x8 and 16x16 sprites, tiles at word 0
    ldx #.loword(oam_table)
    ldy #544
    jsr oam_dma

    lda #$10
    sta $212C               ; sprites on the main screen
    fade_hdma 7
    lda #$80
    sta $420C

    lda irq_lines
    sta $4209
    stz $420A
    lda #$A0
    sta $4200               ; NMI and V-timer IRQ
    lda #$0F
    sta $2100
    cli
    lda #$A5
    sta DONE
forever:
    bra forever

irq:
    pha
    phx
    lda $4211               ; acknowledge
    ldx index
    lda $213E
    and #$C0
    sta RESULTS,x
    cpx #0
    bne :+
    phy
    ldx #.loword(sprites_on)
    ldy #160
    jsr oam_dma
    ply
    ldx #0
:   inx
    cpx #5
    bne :+
    ldx #0
:   stx index
    lda irq_lines,x
    sta $4209
    plx
    pla
    rti

nmi:
    pha
    phx
    phy
    lda $4210
    ldx #.loword(oam_table)
    ldy #160
    jsr oam_dma
    ply
    plx
    pla
    rti

; Y bytes from X (bank 0) to OAM from address 0, by DMA channel 0.
oam_dma:
    stz $2102
    stz $2103
    stz $4300
    lda #$04
    sta $4301
    stx $4302
    stz $4304
    sty $4305
    lda #$01
    sta $420B
    rts

.segment "RODATA"
irq_lines:
    .byte 60, 104, 106, 130, 200

oam_table:
    .repeat 40, i
    .byte i * 6, $F0, 0, 0
    .endrepeat
    .repeat 88
    .byte 0, $F0, 0, 0
    .endrepeat
    .res 32, 0

sprites_on:
    .repeat 40, i
    .byte i * 6, 100, 0, 0
    .endrepeat

    fade_gradient_table

cart_header "CORVID SPRITE FLAGS", $20, $07, $00
