; Interrupt timing through the whole machine: the line of the V-blank NMI,
; the V-timer and H/V-timer IRQ positions, WAI woken by an IRQ while I is
; set (no interrupt taken), and a level IRQ that is taken again right after
; RTI until the handler acknowledges it. Results are bytes and words in work
; RAM from $0100; $0120 holds $A5 once every phase ran.
.p816
.include "header.inc"
.include "init.inc"

IRQ_VECTOR   = $20      ; word: the current IRQ handler
BEAM_V       = $22      ; word: V counter of the last latch
BEAM_H       = $24      ; word: H counter of the last latch
SPIN         = $26      ; main-loop iterations while phase 4 waits
TARGET       = $27

NMI_COUNT    = $0100
NMI_V        = $0102    ; word, latched in the first NMI
NMI_H        = $0104    ; word
VIRQ_COUNT   = $0106    ; V-timer IRQs during three frames
VIRQ_V       = $0108    ; word
WAI_WOKE     = $010A    ; WAIs woken with I set
WAI_V        = $010C    ; word, latched right after the last wake
STRAY_IRQS   = $010E    ; IRQs taken while none was expected
LEVEL_COUNT  = $0110    ; entries of the unacknowledged IRQ
LEVEL_V      = $0112    ; word, latched at the first entry
LEVEL_SPIN0  = $0114    ; SPIN at the first entry
LEVEL_SPIN5  = $0115    ; SPIN at the fifth entry
HV_COUNT     = $0116
HV_V         = $0118    ; word
HV_H         = $011A    ; word
DONE         = $0120

.macro copy16 src, dst
    lda src
    sta dst
    lda src+1
    sta dst+1
.endmacro

.macro set_irq handler
    ldx #.loword(handler)
    stx IRQ_VECTOR
.endmacro

.segment "CODE"
reset:
    native_start
    ldx #0
:   stz $0100,x
    stz $00,x
    inx
    cpx #$40
    bne :-
    lda #$FF
    sta $4201               ; counter latch enabled
    set_irq irq_stray

    ; Phase 1: the NMI alone, three frames, waiting in WAI with I set.
    lda #$80
    sta $4200
:   wai
    lda NMI_COUNT
    cmp #3
    bcc :-

    ; Phase 2: V-timer IRQ at line 100 during the next three frames.
    set_irq irq_vtimer
    ldx #100
    stx $4209
    lda #$A0
    sta $4200
    cli
    lda NMI_COUNT
    clc
    adc #3
    sta TARGET
:   lda NMI_COUNT
    cmp TARGET
    bne :-
    sei

    ; Phase 3: with I set an IRQ wakes WAI and nothing is taken.
    set_irq irq_stray
    lda #$20
    sta $4200               ; NMI off, V timer on
    lda $4211
    ldy #3
:   wai
    jsr latch
    lda $4211
    inc WAI_WOKE
    dey
    bne :-
    copy16 BEAM_V, WAI_V

    ; Phase 4: a level IRQ is taken again until it is acknowledged.
    set_irq irq_level
    cli
:   inc SPIN
    lda LEVEL_COUNT
    cmp #5
    bcc :-
    sei
    stz $4200

    ; Phase 5: H/V timer at dot 128 of line 50.
    set_irq irq_hv
    ldx #128
    stx $4207
    ldx #50
    stx $4209
    lda #$30
    sta $4200
    cli
:   lda HV_COUNT
    beq :-
    sei
    stz $4200

    lda #$A5
    sta DONE
forever:
    bra forever

; Latches the beam counters into BEAM_V and BEAM_H.
latch:
    lda $2137
    lda $213F               ; resets the read flip-flops
    lda $213C
    sta BEAM_H
    lda $213C
    and #$01
    sta BEAM_H+1
    lda $213D
    sta BEAM_V
    lda $213D
    and #$01
    sta BEAM_V+1
    rts

nmi:
    pha
    lda $4210
    lda NMI_COUNT
    bne :+
    jsr latch
    copy16 BEAM_V, NMI_V
    copy16 BEAM_H, NMI_H
:   inc NMI_COUNT
    pla
    rti

irq:
    jmp (IRQ_VECTOR)

irq_stray:
    pha
    lda $4211
    inc STRAY_IRQS
    pla
    rti

irq_vtimer:
    pha
    jsr latch
    copy16 BEAM_V, VIRQ_V
    lda $4211
    inc VIRQ_COUNT
    pla
    rti

irq_level:
    pha
    lda LEVEL_COUNT
    bne :+
    jsr latch
    copy16 BEAM_V, LEVEL_V
    lda SPIN
    sta LEVEL_SPIN0
:   inc LEVEL_COUNT
    lda LEVEL_COUNT
    cmp #5
    bcc :+
    lda SPIN
    sta LEVEL_SPIN5
    lda $4211               ; acknowledged on the fifth entry only
:   pla
    rti

irq_hv:
    pha
    jsr latch
    copy16 BEAM_V, HV_V
    copy16 BEAM_H, HV_H
    lda $4211
    inc HV_COUNT
    pla
    rti

cart_header "CORVID CPU INTERRUPTS", $20, $07, $00
