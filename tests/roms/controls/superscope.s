; A Super Scope in port 2, with the counter latch enabled through $4201.
; Every frame after the automatic read: whether the gun latched the H/V
; counters ($213F bit 6), the latched position ($213C/$213D) and the scope's
; report byte ($421B); frames where a shot was both reported and latched
; are counted.
.p816
.include "header.inc"
.include "init.inc"
.include "controls.inc"

REPORT    = $0300       ; $421B: fire $80, cursor $40, turbo $20, pause $10, off screen $02
REPORT_LO = $0301       ; $421A ($FF)
LATCHED   = $0302       ; $213F AND $40
GUN_H     = $0304       ; word
GUN_V     = $0306       ; word
SHOTS     = $0308

.segment "CODE"
reset:
    native_start
    lda #$FF
    sta $4201               ; counter latch enabled
    start_controls_loop

loop:
    wait_auto_read
    lda $213F
    and #$40
    sta LATCHED
    lda $213C
    sta GUN_H
    lda $213C
    and #$01
    sta GUN_H+1
    lda $213D
    sta GUN_V
    lda $213D
    and #$01
    sta GUN_V+1
    lda $421A
    sta REPORT_LO
    lda $421B
    sta REPORT
    bit #$80
    beq loop
    lda LATCHED
    beq loop
    inc SHOTS
    bra loop

nmi:
    rti
irq:
    rti

cart_header "CORVID SUPERSCOPE", $20, $07, $00
