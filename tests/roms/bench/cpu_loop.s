; CPU-bound workload for corvid-bench: one fixed loop mixing loads and
; stores in several modes, decimal and binary arithmetic, shifts and
; read-modify-write, stack, calls, a block move and mode switches. No
; branch depends on data, so every pass runs the same instructions.
; It declares itself to the bench in work RAM:
;   $7E:0000  "CRVI"
;   $7E:0004  word: instructions per pass
;   $7E:0008  32-bit count of passes begun
.p816
.include "header.inc"
.include "init.inc"

PASSES  = $08
PTR     = $20
SCRATCH = $30

; Instructions from `pass` up to and including the JMP back, with the three
; of `sub`.
PER_PASS = 62

.segment "CODE"
reset:
    native_start
    ldx #0
:   stz a:$0000,x
    inx
    cpx #$0400
    bne :-
    lda #'C'
    sta $00
    lda #'R'
    sta $01
    lda #'V'
    sta $02
    lda #'I'
    sta $03
    ldx #PER_PASS
    stx $04
    ldx #$0200
    stx PTR

pass:
    ; Pass counter, 32 bits.
    rep #$20                ; 1
    .a16
    lda PASSES              ; 2
    clc                     ; 3
    adc #1                  ; 4
    sta PASSES              ; 5
    lda PASSES+2            ; 6
    adc #0                  ; 7
    sta PASSES+2            ; 8
    ; 16-bit logic and compares.
    lda #$1234              ; 9
    xba                     ; 10
    eor #$FFFF              ; 11
    and #$0F0F              ; 12
    ora #$1000              ; 13
    cmp #$2000              ; 14
    bit SCRATCH             ; 15
    tsb SCRATCH+2           ; 16
    trb SCRATCH+2           ; 17
    sta SCRATCH+4           ; 18
    ldx #$0040              ; 19
    lda SCRATCH,x           ; 20
    tay                     ; 21
    ; 8-bit decimal and binary arithmetic, shifts, memory modify.
    sep #$20                ; 22
    .a8
    lda #$45                ; 23
    sed                     ; 24
    clc                     ; 25
    adc #$38                ; 26
    sbc #$12                ; 27
    cld                     ; 28
    sta SCRATCH             ; 29
    asl SCRATCH             ; 30
    rol SCRATCH             ; 31
    lsr a                   ; 32
    ror a                   ; 33
    inc SCRATCH+1           ; 34
    dec SCRATCH+1           ; 35
    ; Indexed and indirect loads and stores.
    ldy #$0080              ; 36
    lda $0100,x             ; 37
    sta $0100,y             ; 38
    lda (PTR),y             ; 39
    sta f:$7F0000,x         ; 40
    lda [PTR]               ; 41
    ; Stack and a call.
    pha                     ; 42
    pla                     ; 43
    phx                     ; 44
    plx                     ; 45
    jsr sub                 ; 46, sub adds 3 (LDA, INC, RTS)
    ; A one-byte block move, then the data bank back to 0.
    rep #$20                ; 50
    .a16
    lda #0                  ; 51
    ldx #$0300              ; 52
    ldy #$0310              ; 53
    mvn $7E, $7E            ; 54
    sep #$20                ; 55
    .a8
    phk                     ; 56
    plb                     ; 57
    ; Transfers and index steps.
    tax                     ; 58
    inx                     ; 59
    dey                     ; 60
    txy                     ; 61
    jmp pass                ; 62

sub:
    lda #1
    inc a
    rts

nmi:
irq:
    rti

cart_header "CORVID BENCH CPU", $20, $07, $00
