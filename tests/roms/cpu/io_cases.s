; When a waiting IRQ is taken after the I flag clears or a general DMA ends,
; what the multiplier leaves in the quotient register, what PER costs
; against PEA, and HDMA enabled in the middle of a frame. Results in work
; RAM:
;   $0200 + row  instructions run after the change before the IRQ came:
;                row 0 CLI, row 1 REP #$04 (IRQ waiting behind I), row 2
;                a general DMA during which the V-timer IRQ comes due
;   $0203-$0204  $4214/$4215 after a multiply that follows a divide
;   $0205-$0206  the product
;   $0208-$0209  dots taken by six PEA, latch to latch
;   $020A-$020B  dots taken by six PER, latch to latch
;   $020C-$020D  what HDMA joining at line 100 wrote into work RAM
;   $020F        $A5 once every case ran
.p816
.include "header.inc"
.include "init.inc"

MARK    = $10           ; counted up by the instructions after the change
ROW     = $12           ; word: the row the IRQ handler writes
SAVED_S = $14           ; word
START_H = $16           ; word: first latch of a timing run

RESULTS = $0200
DONE    = $020F

; Latches the H counter and leaves it in X (16-bit index).
.macro latch_h
    lda $213F               ; low byte first
    lda $2137
    lda $213C
    xba
    lda $213C
    and #$01
    xba
    rep #$20
    .a16
    tax
    sep #$20
    .a8
.endmacro

; Waits for the start of a line: the end of an H-blank.
.macro line_start
:   bit $4212
    bvc :-
:   bit $4212
    bvs :-
.endmacro

; A timed run starts at the start of a line and ends with the dots since
; then stored at `dst`, the stack put back.
.macro timed_start
    line_start
    latch_h
    stx START_H
.endmacro

.macro timed_end dst
    latch_h
    rep #$20
    .a16
    txa
    sec
    sbc START_H
    sta dst
    sep #$20
    .a8
    ldx SAVED_S
    txs
.endmacro

.macro three_marks
    inc MARK
    inc MARK
    inc MARK
.endmacro

.segment "CODE"
reset:
    native_start
    ldx #0
:   stz RESULTS,x
    inx
    cpx #$10
    bne :-
    lda #$FF
    sta $4201               ; counter latch enabled
    lda #100
    sta $4209               ; V-timer line
    stz $420A

    ; Rows 0 and 1: WAI with I set wakes on the V-timer IRQ, which then
    ; waits until I clears.
    ldx #0
    stx ROW
    stz MARK
    lda #$20
    sta $4200
    wai
    cli
    three_marks
    sei

    ldx #1
    stx ROW
    stz MARK
    lda #$20
    sta $4200
    wai
    rep #$04
    three_marks
    sei

    ; Row 2: from the start of V-blank, 4 KB from ROM into work RAM (about
    ; 24 lines) while the V-timer IRQ of line 230 comes due.
    ldx #2
    stx ROW
:   bit $4212
    bmi :-
:   bit $4212
    bpl :-
    lda #230
    sta $4209
    stz $4200
    stz $4300               ; A to B, one register, address up
    lda #$80
    sta $4301               ; $2180, the work RAM port
    ldx #.loword(reset)
    stx $4302
    stz $4304
    ldx #$1000
    stx $4305
    ldx #$0000
    stx $2181
    lda #$01
    sta $2183               ; $7F0000
    stz MARK
    lda #$20
    sta $4200
    cli
    lda #$01
    sta $420B
    three_marks
    sei
    stz $4200

    ; The quotient register after a divide, then a multiply.
    ldx #$FFFF
    stx $4204
    lda #$01
    sta $4206
    jsr wait_arithmetic
    lda #$12
    sta $4202
    lda #$34
    sta $4203
    jsr wait_arithmetic
    lda $4214
    sta RESULTS+3
    lda $4215
    sta RESULTS+4
    ldx $4216
    stx RESULTS+5

    ; Six PEA, then six PER, each timed between two latches from the
    ; start of a line, clear of the work RAM refresh.
    tsx
    stx SAVED_S
    timed_start
    pea $1234
    pea $1234
    pea $1234
    pea $1234
    pea $1234
    pea $1234
    timed_end RESULTS+8

    timed_start
    per *
    per *
    per *
    per *
    per *
    per *
    timed_end RESULTS+10

    ; HDMA channel 1 enabled at line 100 of a frame whose HDMA start found
    ; it off: it joins with the table address and line count it holds,
    ; moving a byte into work RAM on the next line.
    stz $420C
    stz $4310               ; A to B, one register
    lda #$80
    sta $4311               ; $2180
    ldx #.loword(hdma_table)
    stx $4312
    stz $4314
    stx $4318               ; current table address
    lda #$03
    sta $431A               ; three lines, the first one transferring
    ldx #$1000
    stx $2181
    lda #$01
    sta $2183               ; $7F1000
    lda #100
    sta $4209
    lda #$20
    sta $4200
    wai
    lda $4211
    stz $4200
    lda #$02
    sta $420C
:   bit $4212
    bpl :-
    stz $420C
    lda $7F1000
    sta RESULTS+12
    lda $7F1001
    sta RESULTS+13

    lda #$A5
    sta DONE
done:
    bra done

; The divider and multiplier need a few instructions.
wait_arithmetic:
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    rts

irq:
    pha
    phx
    lda $4211               ; acknowledge
    stz $4200
    ldx ROW
    lda MARK
    sta RESULTS,x
    plx
    pla
    rti

nmi:
    rti

hdma_table:
    .byte $11               ; the unit of the run it joins
    .byte $01, $22          ; one line
    .byte $00

cart_header "CORVID CPU IO CASES", $20, $07, $00
