; A picture that depends on every input the game ever read: each frame the
; joypad 1 word from the automatic read is folded into a running value whose
; low 15 bits become the backdrop colour. A reset counts up $0400, so the
; picture also tells where resets fell. Movie round trips compare it.
.p816
.include "header.inc"
.include "init.inc"
.include "controls.inc"

RESETS = $0400          ; byte: resets since power-on (work RAM keeps it)
TRAIL  = $0402          ; word: the running value
FRAMES = $0404          ; word: frames since the last reset

.segment "CODE"
reset:
    native_start
    inc RESETS
    stz FRAMES
    stz FRAMES+1
    lda #$0F
    sta $2100
    lda #$81
    sta $4200

loop:
    wait_auto_read
    rep #$20
    .a16
    lda TRAIL
    asl a
    adc $4218
    eor #$2D1B
    clc
    adc RESETS
    sta TRAIL
    inc FRAMES
    sep #$20
    .a8
    stz $2121
    lda TRAIL
    sta $2122
    lda TRAIL+1
    and #$7F
    sta $2122
    bra loop

nmi:
    rti
irq:
    rti

cart_header "CORVID INPUT TRAIL", $20, $07, $01
