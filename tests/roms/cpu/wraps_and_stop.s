; Bank and page edges of 16-bit data, (dp,X) and the stack in emulation
; mode, then STP. Results are bytes in work RAM from $0600 (see the test for
; each); $06F0 holds $A5 just before STP. The program then stops with the
; screen on (BG1: every tile's left half colour 1, red), the NMI and a
; V-timer IRQ at line 100 enabled and I clear: nothing may run after that,
; while frames go on. $0702 counts starts across resets.
.p816
.include "header.inc"
.include "init.inc"

RESL         = $7E0600  ; results, reached with long stores whatever DB is
DONE         = $06F0
NMIS         = $06F2    ; NMIs taken
IRQS         = $06F3    ; IRQs taken
NMIS_AT_STOP = $06F4
IRQS_AT_STOP = $06F5
MAGIC        = $0700    ; word: $C35A once the program has started
STARTS       = $0702

.segment "CODE"
reset:
    native_start
    ldx MAGIC
    cpx #$C35A
    beq :+
    ldx #$C35A
    stx MAGIC
    stz STARTS
:   inc STARTS
    ldx #0
:   stz $0600,x
    inx
    cpx #$0100
    bne :-

    jsr bank_edges
    jsr emulation_cases
    jmp stop

; --- 16-bit absolute data at $7E:FFFF: the second byte is at $7F:0000 ---
.a8
.i16
bank_edges:
    lda #$11
    sta f:$7EFFFF
    lda #$22
    sta f:$7F0000
    lda #$33
    sta f:$7E0000           ; where a bank wrap would take the second byte
    pea $7E7E
    plb
    plb
    rep #$30
    .a16
    ldx $FFFF
    txa
    sta f:RESL+0            ; LDX abs: $2211
    ldy $FFFF
    tya
    sta f:RESL+2            ; LDY abs: $2211
    ldy #1
    ldx $FFFE,y
    txa
    sta f:RESL+4            ; LDX abs,Y: $2211
    ldx #1
    ldy $FFFE,x
    tya
    sta f:RESL+6            ; LDY abs,X: $2211
    ldx #$5566
    stx $FFFF
    sep #$20
    .a8
    lda f:$7EFFFF
    sta f:RESL+8            ; STX abs: $66
    lda f:$7F0000
    sta f:RESL+9            ; $55
    lda f:$7E0000
    sta f:RESL+10           ; $33 (untouched)
    ldy #$7788
    sty $FFFF
    lda f:$7EFFFF
    sta f:RESL+11           ; STY abs: $88
    lda f:$7F0000
    sta f:RESL+12           ; $77
    lda f:$7E0000
    sta f:RESL+13           ; $33 (untouched)
    lda #$40
    sta f:$7EFFFF
    lda #$20
    sta f:$7F0000
    lda #$C0
    sta f:$7E0000
    rep #$20
    .a16
    lda #$0101
    tsb $FFFF
    sep #$20
    .a8
    lda f:$7EFFFF
    sta f:RESL+14           ; TSB abs: $41
    lda f:$7F0000
    sta f:RESL+15           ; $21
    lda f:$7E0000
    sta f:RESL+16           ; $C0 (untouched)
    lda #$FF
    sta f:$7E0000
    rep #$20
    .a16
    lda #$0140
    trb $FFFF
    sep #$20
    .a8
    lda f:$7EFFFF
    sta f:RESL+17           ; TRB abs: $01
    lda f:$7F0000
    sta f:RESL+18           ; $20
    lda f:$7E0000
    sta f:RESL+19           ; $FF (untouched)
    lda #$00
    pha
    plb
    rts

; --- Emulation mode: (dp,X) off a page boundary, PLB and PEI ---
.a8
.i16
emulation_cases:
    lda #$34
    sta $02FF
    lda #$12
    sta $0200
    lda #$16
    sta $0300
    lda #$A1
    sta $1234
    lda #$B1
    sta $1634
    sec
    xce
    .i8
    ; D = $011A, X = $EE, operand $F7: the pointer at $02FF and $0200.
    lda #$01
    xba
    lda #$1A
    tcd
    ldx #$EE
    lda ($F7,x)
    sta f:RESL+$20          ; LDA: $A1
    lda #$0C
    ora ($F7,x)
    sta f:RESL+$21          ; ORA: $AD
    lda #$F0
    and ($F7,x)
    sta f:RESL+$22          ; AND: $A0
    lda #$FF
    eor ($F7,x)
    sta f:RESL+$23          ; EOR: $5E
    clc
    lda #$01
    adc ($F7,x)
    sta f:RESL+$24          ; ADC: $A2
    sec
    lda #$A5
    sbc ($F7,x)
    sta f:RESL+$25          ; SBC: $04
    lda #$A1
    cmp ($F7,x)
    php
    pla
    and #$03
    sta f:RESL+$26          ; CMP: Z and C set, $03
    lda #$77
    sta ($F7,x)
    lda $1234
    sta f:RESL+$27          ; STA: $77
    lda $1634
    sta f:RESL+$28          ; $B1 (untouched)
    lda #$00
    xba
    lda #$00
    tcd

    ; PLB with S = $01FF reads $0200 and leaves S = $0100.
    lda #$11
    sta $0100
    lda #$6B
    sta $0200
    ldx #$FF
    txs
    plb
    tsc
    sta f:RESL+$30          ; S low: $00
    xba
    sta f:RESL+$31          ; S high: $01
    phb
    pla
    sta f:RESL+$32          ; DB: $6B
    ldx #$F0
    txs
    lda #$00
    pha
    plb

    ; PEI ($FF) with D = $0200 and S = $0100: the pointer at $02FF/$0300,
    ; pushed to $0100 and $00FF.
    lda #$CD
    sta $02FF
    lda #$AB
    sta $0300
    lda #$EE
    sta $0200
    lda #$02
    xba
    lda #$00
    tcd
    ldx #$00
    txs
    pei ($FF)
    tsc
    sta f:RESL+$33          ; S low: $FE
    xba
    sta f:RESL+$34          ; S high: $01
    lda a:$0100
    sta f:RESL+$35          ; $AB
    lda a:$00FF
    sta f:RESL+$36          ; $CD
    lda #$00
    xba
    lda #$00
    tcd

    ; PHB at S = $0100 still wraps in page $01.
    lda #$FF
    sta $0100
    ldx #$00
    txs
    phb
    tsc
    sta f:RESL+$37          ; S low: $FF
    xba
    sta f:RESL+$38          ; S high: $01
    lda a:$0100
    sta f:RESL+$39          ; DB: $00

    clc
    xce
    rep #$10
    .i16
    ldx #$1FFD              ; the return address of JSR stays in place
    txs
    rts

; --- STP with the screen on and both interrupts enabled ---
.a8
.i16
stop:
    lda #$80
    sta $2100               ; forced blank while VRAM is filled
    stz $2105               ; mode 0
    stz $2107               ; BG1 map at word $0000
    lda #$01
    sta $210B               ; BG1 tiles at word $1000
    lda #$80
    sta $2115
    ldx #$0000
    stx $2116
:   stz $2118               ; map: tile 0 everywhere
    stz $2119
    inx
    cpx #$0400
    bne :-
    ldx #$1000
    stx $2116
    ldx #8
:   lda #$F0                ; plane 0: left half set
    sta $2118
    stz $2119
    dex
    bne :-
    stz $2121
    stz $2122               ; colour 0: black
    stz $2122
    lda #$1F
    sta $2122               ; colour 1: red
    stz $2122
    lda #$01
    sta $212C
    lda #$0F
    sta $2100

    ldx #100
    stx $4209
    lda #$A0
    sta $4200               ; NMI and V-timer IRQ
    cli
:   lda NMIS
    beq :-
:   lda IRQS
    beq :-
    wai                     ; stop right after an interrupt, far from the next
    lda NMIS
    sta NMIS_AT_STOP
    lda IRQS
    sta IRQS_AT_STOP
    lda #$A5
    sta DONE
    stp

nmi:
    php
    sep #$20
    pha
    lda $4210
    inc NMIS
    pla
    plp
    rti

irq:
    php
    sep #$20
    pha
    lda $4211
    inc IRQS
    pla
    plp
    rti

cart_header "CORVID CPU STOP", $20, $07, $00
