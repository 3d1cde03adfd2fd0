; Joypads in ports 1 and 2, read every frame twice: through the automatic
; read ($4218-$421F) and serially through $4016/$4017 after a strobe. What
; it saw goes to work RAM; $0200 holds $A5 once the loop runs.
.p816
.include "header.inc"
.include "init.inc"
.include "controls.inc"

AUTO       = $0300      ; 8 bytes: $4218-$421F after the automatic read
AFTER_AUTO = $0308      ; $4016 read once after it, no strobe: the 17th bit
SERIAL1    = $030A      ; word: 16 reads of $4016, first bit in bit 15
SERIAL2    = $030C      ; word: 16 reads of $4017
EXTRA1     = $030E      ; the 17th serial read of $4016
EXTRA2     = $030F      ; the 17th serial read of $4017 (whole byte)
FRAMES     = $0310      ; word: frames read

.segment "CODE"
reset:
    native_start
    start_controls_loop

loop:
    wait_auto_read
    ldx #0
:   lda $4218,x
    sta AUTO,x
    inx
    cpx #8
    bne :-
    lda $4016
    sta AFTER_AUTO

    lda #$01                ; strobe
    sta $4016
    stz $4016
    ldy #16
serial:
    lda $4016
    lsr a
    rep #$20
    .a16
    rol SERIAL1
    sep #$20
    .a8
    lda $4017
    lsr a
    rep #$20
    .a16
    rol SERIAL2
    sep #$20
    .a8
    dey
    bne serial
    lda $4016
    sta EXTRA1
    lda $4017
    sta EXTRA2
    rep #$20
    .a16
    inc FRAMES
    sep #$20
    .a8
    bra loop

nmi:
    rti
irq:
    rti

cart_header "CORVID JOYPADS", $20, $07, $00
