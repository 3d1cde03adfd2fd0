; A mouse in port 2. At start-up, with the latch held high, one read of
; $4017 steps its sensitivity from 0 to 1; a strobe and 16 serial reads
; then give the status byte. Every frame: the status word of the automatic
; read, then 16 more serial reads for the vertical and horizontal motion,
; added up into a position; each non-zero horizontal report is logged.
.p816
.include "header.inc"
.include "init.inc"
.include "controls.inc"

STATUS_AUTO = $0300     ; word: $421A-$421B after the automatic read
MOUSE_X     = $0302     ; word: sum of the horizontal motion
MOUSE_Y     = $0304     ; word: sum of the vertical motion
LOG_COUNT   = $0306
START_STATUS = $0308    ; status byte read serially at start-up
LOG         = $0310     ; 16 bytes: the non-zero horizontal reports, raw
MOVE        = $10       ; scratch: the byte being shifted in

.segment "CODE"
reset:
    native_start
    lda #$01
    sta $4016
    lda $4017               ; latch high: sensitivity 0 -> 1
    stz $4016
    lda #$01
    sta $4016
    stz $4016
    jsr read_byte           ; eight zeros
    jsr read_byte
    pha
    start_controls_loop
    pla
    sta START_STATUS

loop:
    wait_auto_read
    ldx $421A
    stx STATUS_AUTO
    jsr read_byte           ; vertical motion
    ldx #MOUSE_Y
    jsr add_motion
    jsr read_byte           ; horizontal motion
    beq loop
    ldx LOG_COUNT
    cpx #16
    bcs :+
    sta LOG,x
    inc LOG_COUNT
:   ldx #MOUSE_X
    jsr add_motion
    bra loop

; Eight serial reads of $4017, first bit highest; the byte in A.
read_byte:
    stz MOVE
    ldy #8
:   lda $4017
    lsr a
    rol MOVE
    dey
    bne :-
    lda MOVE
    rts

; Adds the sign-magnitude byte in A to the word at direct-page address X.
add_motion:
    rep #$20
    .a16
    and #$00FF
    bit #$0080
    beq positive
    and #$007F
    eor #$FFFF
    inc a
positive:
    clc
    adc $00,x
    sta $00,x
    sep #$20
    .a8
    lda #0
    rts

nmi:
    rti
irq:
    rti

cart_header "CORVID MOUSE", $20, $07, $00
