; A game a cheat can act on. Every frame, after the V-blank NMI, it copies
; LIVES ($0010) to SEEN ($0011) and then writes 5 lives back, copies the ROM
; byte at $01:8000 to ROM_SEEN ($0012) and counts the frame in FRAMES ($0013).
; A cheat on $7E0010 shows in SEEN even though the game overwrites it; a
; cheat on the ROM byte shows in ROM_SEEN.
.p816
.include "header.inc"
.include "init.inc"

LIVES    = $0010
SEEN     = $0011
ROM_SEEN = $0012
FRAMES   = $0013

.segment "CODE"
reset:
    native_start
    lda #5
    sta LIVES
    stz SEEN
    stz ROM_SEEN
    stz FRAMES
    lda #$80                ; NMI on
    sta $4200
loop:
    wai
    lda LIVES
    sta SEEN
    lda #5
    sta LIVES
    lda f:rom_byte
    sta ROM_SEEN
    inc FRAMES
    bra loop

nmi:
    rti
irq:
    rti

.segment "BANK1"           ; $01:8000
rom_byte:
    .byte $11

cart_header "CORVID CHEAT TARGET", $20, $07, $00
