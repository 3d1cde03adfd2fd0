; Milestones that the achievements tests watch for: the frame count since
; reset in work RAM, a flag raised after three seconds, a second one after
; four seconds written both to work RAM and to the first battery-RAM byte,
; and a constant score of 83 for a leaderboard to submit.
.p816
.include "header.inc"
.include "init.inc"

FRAMES = $0010          ; word: frames since reset
THREE  = $0012          ; byte: 1 from frame 180 on
FOUR   = $0013          ; byte: 1 from frame 240 on
SCORE  = $0014          ; byte: always 83
NEVER  = $0015          ; byte: always 0
SAVE   = $700000        ; battery RAM: 1 from frame 240 on

.segment "CODE"
reset:
    native_start
    stz FRAMES
    stz FRAMES+1
    stz THREE
    stz FOUR
    stz NEVER
    lda #83
    sta SCORE
    lda #0
    sta f:SAVE
    lda #$80
    sta $4200               ; NMI on
    cli
loop:
    wai
    rep #$20
    .a16
    lda FRAMES
    cmp #180
    bcc done
    sep #$20
    .a8
    lda #1
    sta THREE
    rep #$20
    .a16
    lda FRAMES
    cmp #240
    bcc done
    sep #$20
    .a8
    lda #1
    sta FOUR
    sta f:SAVE
done:
    sep #$20
    .a8
    bra loop

nmi:
    rep #$20
    .a16
    pha
    lda $4210               ; acknowledge
    inc FRAMES
    pla
    rti
    .a8

irq:
    rti

cart_header "CORVID MILESTONES", $20, $07, $01
