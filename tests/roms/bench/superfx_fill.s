; SuperFX workload for corvid-bench. Every frame the GSU (at its high clock)
; fills a 256x192 screen of 8 bits per pixel: colour bands over the whole
; screen, then eight triangles and trapezoids walked edge by edge, moving
; down a line a frame. It draws into one of two buffers of its RAM while
; the main CPU shows the other: from line 192 the screen is blanked and one
; sixth (8 KB) of the finished buffer goes to VRAM by DMA, so a finished
; picture is on screen after six frames and the buffers swap. Mode 3, BG1.
.p816
.include "header.inc"
.include "init.inc"
.include "gsu.inc"

frame   = $00           ; 16-bit frame counter, the GSU's R10
slice   = $02           ; next sixth of the shown buffer to copy (0-6)
wbuf    = $03           ; buffer the GSU draws into (0 or 1, its RAM bank)
SHAPES_AT = $F000       ; the shape table in the GSU's RAM bank 0
SHAPES  = 8

.segment "CODE"
reset:
    native_start
    lda #$80
    sta $2100               ; force blank while the memories are filled
    sta $2115               ; VRAM address steps after the high byte
    stz $4200
    stz slice
    stz wbuf
    rep #$20
    .a16
    stz frame
    sep #$20
    .a8

    stz $2121
    ldx #0
:   lda palette,x
    sta $2122
    inx
    cpx #512
    bne :-

    ; The shape table where the GSU program reads it.
    ldx #0
:   lda shapes,x
    sta f:$700000 + SHAPES_AT,x
    inx
    cpx #shapes_end - shapes
    bne :-

    ; BG1 map at word $6000: column c, row r shows tile 24 c + r, as the
    ; GSU lays its screen out; the rows below 24 are never shown.
    ldx #$6000
    stx $2116
    gsu_column_map

    lda #$03
    sta $2105               ; mode 3
    lda #$60
    sta $2107               ; BG1 map at word $6000
    stz $210B               ; BG1 tiles at word 0
    lda #$01
    sta $212C

    ; GSU: no interrupt at STOP, high clock, 8 bits per pixel, 192 lines,
    ; ROM and RAM to the chip, program in bank 0, screen in buffer 0.
    lda #$80
    sta $3037
    lda #$01
    sta $3039
    lda #$3B
    sta $303A
    stz $3034
    stz $3038

    ; V-IRQ at line 192, NMI on.
    ldx #192
    stx $4209
    lda #$A0
    sta $4200
    cli
forever:
    wai
    bra forever

; Line 192: blank the rest of the screen and copy a sixth of the shown buffer.
irq:
    rep #$30
    .a16
    .i16
    pha
    phx
    sep #$20
    .a8
    lda $4211
    lda #$80
    sta $2100
    lda slice
    cmp #6
    bcs @done
    rep #$20
    .a16
    and #$00FF
    xba
    asl
    asl
    asl
    asl
    sta $2116               ; VRAM word slice x $1000
    asl
    sta $4302               ; buffer byte slice x $2000
    sep #$20
    .a8
    lda wbuf
    eor #$01
    ora #$70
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
@done:
    rep #$30
    .a16
    .i16
    plx
    pla
    sep #$20
    .a8
    rti

; V-blank: once the GSU has stopped, start its next picture (after a swap
; when the shown buffer is all copied); the screen comes on again.
nmi:
    rep #$30
    .a16
    .i16
    pha
    sep #$20
    .a8
    lda $4210
    lda $3030
    and #$20
    bne @busy
    lda slice
    cmp #6
    bne @start
    stz slice
    lda wbuf
    eor #$01
    sta wbuf
@start:
    lda wbuf
    beq :+
    lda #64                 ; buffer 1 at 64 KB
:   sta $3038
    rep #$20
    .a16
    lda frame
    sta $3014               ; R10
    inc frame
    lda #.loword(gsu_fill)
    sta $301E               ; the high byte's write starts the chip
    sep #$20
    .a8
@busy:
    lda #$0F
    sta $2100
    rep #$30
    .a16
    pla
    sep #$20
    .a8
    rti

; ---- The GSU program ------------------------------------------------------
; R1 x, R2 y, R3 and R4 the left and right edges (8.8), R5 and R6 their
; steps per row, R7 rows left, R8 the shape table, R9 shapes left, R10 the
; frame, R12 and R13 the span loop.
gsu_fill:
    gsu_ibt 0, 1
    gsu_cmode               ; colour 0 is plotted too
    ; Bands: row y in colour y + frame, 256 pixels.
    gsu_ibt 2, 0
    gsu_iwt 7, 192
    gsu_iwt 13, bg_span
bg_row:
    gsu_from 2
    gsu_to 0
    gsu_add 10
    gsu_color
    gsu_ibt 1, 0
    gsu_iwt 12, 256
bg_span:
    gsu_loop
    gsu_plot
    gsu_inc 2
    gsu_dec 7
    gsu_bne bg_row
    gsu_nop

    gsu_iwt 8, SHAPES_AT
    gsu_ibt 9, SHAPES
    gsu_iwt 13, span
shape:
    gsu_to 2
    gsu_ldw 8
    gsu_inc 8
    gsu_inc 8
    gsu_with 2
    gsu_add 10
    gsu_to 7
    gsu_ldw 8
    gsu_inc 8
    gsu_inc 8
    gsu_to 3
    gsu_ldw 8
    gsu_inc 8
    gsu_inc 8
    gsu_to 4
    gsu_ldw 8
    gsu_inc 8
    gsu_inc 8
    gsu_to 5
    gsu_ldw 8
    gsu_inc 8
    gsu_inc 8
    gsu_to 6
    gsu_ldw 8
    gsu_inc 8
    gsu_inc 8
    gsu_ldw 8
    gsu_inc 8
    gsu_inc 8
    gsu_color
row:
    gsu_from 3
    gsu_to 1
    gsu_hib
    gsu_from 4
    gsu_to 12
    gsu_hib
    gsu_with 12
    gsu_sub 1               ; the span's width
    gsu_beq skip
    gsu_nop
    gsu_bmi skip
    gsu_nop
span:
    gsu_loop
    gsu_plot
skip:
    gsu_with 3
    gsu_add 5
    gsu_with 4
    gsu_add 6
    gsu_inc 2
    gsu_dec 7
    gsu_bne row
    gsu_nop
    gsu_dec 9
    gsu_bne shape
    gsu_nop
    gsu_stop
    gsu_nop

.segment "RODATA"
; y, rows, left and right edge (8.8), their steps, colour.
shapes:
    .word 10, 64, 40 << 8, 40 << 8, $FF80, $0080, $E1
    .word 30, 50, 100 << 8, 180 << 8, $0040, $FFC0, $C3
    .word 80, 70, 20 << 8, 20 << 8, $0000, $0100, $A5
    .word 120, 40, 150 << 8, 250 << 8, $0100, $0000, $87
    .word 0, 100, 200 << 8, 230 << 8, $FF40, $FFC0, $69
    .word 60, 90, 60 << 8, 120 << 8, $0080, $00C0, $4B
    .word 150, 42, 10 << 8, 250 << 8, $0200, $FE00, $2D
    .word 170, 60, 128 << 8, 129 << 8, $FE80, $0180, $0F
shapes_end:
palette:
    .repeat 256, i
    .word (i & $1F) | (((i * 3) & $1F) << 5) | (((255 - i) >> 3) << 10)
    .endrepeat

cart_header "CORVID BENCH SUPERFX", $20, $07, $00, $13, $05
