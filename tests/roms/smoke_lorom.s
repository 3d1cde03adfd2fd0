; Smoke test, low-ROM: switches to native mode, writes a marker to work RAM
; and then loops, counting NMIs at $7E:0010.
.p816
.include "header.inc"

.segment "CODE"
reset:
    sei
    clc
    xce                     ; native mode
    rep #$30
    .a16
    .i16
    ldx #$1FFF
    txs
    lda #$0000
    tcd
    sep #$20
    .a8
    lda #$00
    pha
    plb                     ; data bank 0
    lda #$A5
    sta $7E0000             ; marker
    lda #$5A
    sta $7E0001
    stz $0010
    lda #$80
    sta $4200               ; NMI on
    cli
loop:
    wai
    bra loop

nmi:
    pha
    lda $4210               ; acknowledge
    inc $0010
    pla
    rti

irq:
    rti

cart_header "CORVID SMOKE LOROM", $20, $07, $00
