; A SuperFX cartridge that draws whole pictures every few frames and shows
; them, as SuperFX programs do. The GSU runs a program from its own RAM
; (bank $70, $C000) and fills a 256x192 screen of 4 bits per pixel, one of
; two buffers at RAM $0000 and $6000: row y, column x in colour
; (y + x / 32 + picture) AND 15, colour 0 plotted too. The main CPU starts
; a picture at V-blank once $3030 shows GO clear and the last one is shown
; in full for two frames, and acknowledges the IRQ of each STOP. From line 192 the screen
; is blanked and one third (8 KB) of the finished buffer goes to VRAM by
; DMA, with the RAM bus taken from the GSU for the copy (SCMR RAN clear) and
; handed back after; the GSU waits for it meanwhile.
;   $0000  picture number of the shown buffer
;   $0001  buffer shown (0 or 1)
;   $0002  thirds of it copied (3: all of it is in VRAM; then 4 and 5 in the
;          two frames it is shown whole)
;   $0003  buffer the GSU draws into
;   $0004  pictures started (16 bits)
;   $0006  IRQs from the GSU's STOP (16 bits)
.p816
.include "header.inc"
.include "init.inc"
.include "gsu.inc"

shown_picture = $00
shown   = $01
slice   = $02
wbuf    = $03
started = $04
stops   = $06
CODE_AT = $C000

; BNE with its offset counted from the delay slot: ca65's * is the
; offset byte's own address here.
.macro bne_to target
    .assert (target) - (* + 1) >= -128 && (target) - (* + 1) <= 127, error, "GSU branch out of range"
    .byte $08, <((target) - (* + 1))
.endmacro

.segment "CODE"
reset:
    native_start
    lda #$80
    sta $2100
    sta $2115
    stz $4200
    stz shown_picture
    stz shown
    lda #5
    sta slice               ; nothing to copy before the first picture
    stz wbuf
    rep #$20
    .a16
    stz started
    stz stops
    sep #$20
    .a8

    ; 16 colours.
    stz $2121
    ldx #0
:   lda palette,x
    sta $2122
    inx
    cpx #32
    bne :-

    ; The GSU program into its RAM.
    ldx #0
:   lda gsu_code,x
    sta f:$700000 + CODE_AT,x
    inx
    cpx #gsu_code_end - gsu_code
    bne :-

    ; BG1 map at word $6000: column c, row r shows tile 24 c + r.
    ldx #$6000
    stx $2116
    gsu_column_map

    lda #$01
    sta $2105               ; mode 1
    lda #$60
    sta $2107
    stz $210B               ; BG1 tiles at word 0
    lda #$01
    sta $212C

    ; GSU: IRQ at STOP, standard clock (a picture takes more than a frame,
    ; so the copies come while it draws), 4 bits per pixel, 192 lines, ROM
    ; and RAM to the chip, program in RAM bank 0.
    stz $3037
    stz $3039
    lda #$39
    sta $303A
    lda #$70
    sta $3034

    ldx #192
    stx $4209
    lda #$A0
    sta $4200               ; NMI and the V-IRQ at line 192
    cli
forever:
    wai
    bra forever

irq:
    rep #$30
    .a16
    .i16
    pha
    phx
    sep #$20
    .a8
    lda $3031               ; bit 7: the GSU stopped (reading acknowledges)
    bpl @timer
    rep #$20
    .a16
    inc stops
    sep #$20
    .a8
@timer:
    lda $4211
    bpl @done
    ; Line 192: blank, and copy the next third of the shown buffer.
    lda #$80
    sta $2100
    lda slice
    cmp #3
    bcs @done
    lda #$31
    sta $303A               ; the RAM bus to the main CPU
    rep #$20
    .a16
    lda slice
    and #$00FF
    xba
    asl
    asl
    asl
    asl
    sta $2116               ; VRAM word slice x $1000
    asl
    sta $10
    lda shown
    and #$00FF
    beq :+
    lda #$6000
:   clc
    adc $10
    sta $4302               ; buffer + slice x $2000
    sep #$20
    .a8
    lda #$70
    sta $4304
    ldx #$2000
    stx $4305
    lda #$01
    sta $4300
    lda #$18
    sta $4301
    lda #$01
    sta $420B
    inc slice
    ; The bus goes back after two more H-blanks, so a line end (where the
    ; GSU runs) comes while the main CPU holds it.
    ldx #2
@hblank:
    bit $4212
    bvs @hblank
:   bit $4212
    bvc :-
    dex
    bne @hblank
    lda #$39
    sta $303A               ; and back to the GSU
@done:
    rep #$30
    .a16
    .i16
    plx
    pla
    sep #$20
    .a8
    rti

; V-blank: once the GSU has stopped and the shown picture is all in VRAM,
; the finished buffer is shown and the next picture started in the other.
nmi:
    rep #$30
    .a16
    .i16
    pha
    sep #$20
    .a8
    lda $4210
    lda slice
    cmp #3
    bcc @on                 ; still copying
    cmp #5
    bcs @ready
    inc slice               ; shown whole for two frames
    bra @on
@ready:
    lda $3030
    and #$20
    bne @on
    rep #$20
    .a16
    lda started
    beq @first
    sep #$20
    .a8
    lda wbuf
    sta shown
    eor #$01
    sta wbuf
    lda started
    dec a
    sta shown_picture
    stz slice
@first:
    sep #$20
    .a8
    lda wbuf
    beq :+
    lda #24                 ; buffer 1 at $6000
:   sta $3038
    rep #$20
    .a16
    lda started
    sta $3014               ; R10: the picture number
    inc started
    lda #CODE_AT
    sta $301E               ; the high byte's write starts the chip
    sep #$20
    .a8
@on:
    lda #$0F
    sta $2100
    rep #$30
    .a16
    pla
    sep #$20
    .a8
    rti

.segment "RODATA"
palette:
    .repeat 16, i
    .word ((i * 2) & $1F) | (((i * 5) & $1F) << 5) | (((31 - i * 2) & $1F) << 10)
    .endrepeat

; ---- The GSU program, run from its RAM at CODE_AT --------------------------
; R1 x, R2 y, R4 spans left, R7 rows left, R10 the picture, R12 and R13 the
; span loop.
gsu_code:
.org CODE_AT
    gsu_ibt 0, 1
    gsu_cmode               ; colour 0 is plotted too
    gsu_ibt 2, 0
    gsu_iwt 7, 192
    gsu_iwt 13, span
row:
    gsu_from 2
    gsu_to 0
    gsu_add 10              ; R0 = y + picture
    gsu_ibt 1, 0
    gsu_ibt 4, 8
next_span:
    gsu_color
    gsu_iwt 12, 32
span:
    gsu_loop
    gsu_plot
    gsu_inc 0
    gsu_dec 4
    bne_to next_span
    gsu_nop
    gsu_inc 2
    gsu_dec 7
    bne_to row
    gsu_nop
    gsu_stop
    gsu_nop
.reloc
gsu_code_end:

cart_header "CORVID SUPERFX FRAMES", $20, $07, $05, $13, $05
