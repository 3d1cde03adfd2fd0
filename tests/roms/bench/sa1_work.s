; SA-1 workload for corvid-bench. Every frame the SA-1 computes a 64x64
; bitmap of 4 bits per pixel in BW-RAM with its multiplier (each byte the
; high byte of (x + f) x (y + f)), sums 64 products with its cumulative sum,
; and arms type 1 character conversion; in V-blank the main CPU sends the
; bitmap to video RAM by DMA (receiving 64 tiles) and starts the next frame.
; Meanwhile the main CPU runs a scene: BG1 tiled with the SA-1's picture,
; BG2 a checkerboard, both scrolling, and 32 sprites of the SA-1's tiles
; that it moves after each V-blank, waiting for it in a polling loop.
.p816
.include "header.inc"
.include "init.inc"

frame   = $00           ; main CPU, work RAM: 16-bit V-blank counter
vflag   = $02           ; set by the NMI
oam     = $0200         ; 544-byte sprite table sent each frame
GO      = $0100         ; I-RAM (main CPU $3100): the SA-1 may draw
READY   = $0101         ; I-RAM: the bitmap is converted and armed
SA1_FRAME = $0102       ; I-RAM: the frame the SA-1 draws (word)
BITMAP  = $400000       ; BW-RAM, both processors
SUMS    = $401000       ; BW-RAM: the cumulative sum of each frame
SPRITES = 32

.segment "CODE"
reset:
    native_start
    lda #$80
    sta $2100               ; force blank while the memories are filled
    sta $2115               ; VRAM address steps after the high byte
    stz $4200
    rep #$20
    .a16
    stz frame
    stz SA1_FRAME + $3000
    sep #$20
    .a8
    stz vflag
    stz READY + $3000
    lda #$01
    sta GO + $3000

    stz $2121
    ldx #0
:   lda palettes,x
    sta $2122
    inx
    cpx #palettes_end - palettes
    bne :-
    lda #128
    sta $2121
    ldx #0
:   lda palettes,x
    sta $2122
    inx
    cpx #32
    bne :-

    ; BG2's two tiles at word $2000.
    lda #$01
    sta $4300
    lda #$18
    sta $4301
    ldx #$2000
    stx $2116
    ldx #.loword(bg2_tiles)
    stx $4302
    stz $4304
    ldx #bg2_tiles_end - bg2_tiles
    stx $4305
    lda #$01
    sta $420B

    ; BG1 at word $1000: the 8x8 tiles of the SA-1's picture over and over;
    ; BG2 at word $1400: tile 1 where row + column is odd.
    ldx #$1000
    stx $2116
    rep #$20
    .a16
    ldy #0
@bg1:
    tya
    and #$0007
    sta $10
    tya
    and #$00E0
    lsr
    lsr
    ora $10                 ; column & 7 | (row & 7) x 8
    sta $2118
    iny
    cpy #$0400
    bne @bg1
    ldy #0
@bg2:
    tya
    lsr
    lsr
    lsr
    lsr
    lsr
    sta $10
    tya
    eor $10
    and #$0001
    beq :+
    lda #$0401              ; tile 1, palette 1
:   sta $2118
    iny
    cpy #$0400
    bne @bg2
    sep #$20
    .a8

    jsr init_sprites

    lda #$01
    sta $2105               ; mode 1, 8x8 tiles
    lda #$10
    sta $2107               ; BG1 map at word $1000
    lda #$14
    sta $2108               ; BG2 map at word $1400
    lda #$20
    sta $210B               ; BG1 tiles at word 0, BG2 at $2000
    stz $2101               ; sprite tiles at word 0, 8x8
    lda #$13
    sta $212C               ; BG1, BG2 and sprites

    ; The SA-1's vectors; release it.
    ldx #.loword(sa1_reset)
    stx $2203
    ldx #.loword(sa1_idle)
    stx $2205
    stx $2207
    stz $2200

    lda #$0F
    sta $2100
    lda #$80
    sta $4200               ; NMI on
forever:
:   lda vflag
    beq :-
    stz vflag
    ; Move the sprites: X += 1 for even ones, Y += 1 for odd ones.
    ldx #0
:   inc oam,x
    inc oam+5,x
    inx
    inx
    inx
    inx
    inx
    inx
    inx
    inx
    cpx #SPRITES * 4
    bne :-
    bra forever

nmi:
    rep #$30
    .a16
    .i16
    pha
    phx
    sep #$20
    .a8
    lda $4210
    lda READY + $3000
    beq @scroll
    ; The SA-1's bitmap, converted on the way, to video RAM word 0.
    ldx #0
    stx $2116
    lda #$01
    sta $4300
    lda #$18
    sta $4301
    ldx #.loword(BITMAP)
    stx $4302
    lda #^BITMAP
    sta $4304
    ldx #2048
    stx $4305
    lda #$01
    sta $420B
    lda #$80
    sta $2231               ; conversion done
    stz READY + $3000
    rep #$20
    .a16
    inc SA1_FRAME + $3000
    sep #$20
    .a8
    lda #$01
    sta GO + $3000
@scroll:
    rep #$20
    .a16
    inc frame
    lda frame
    sep #$20
    .a8
    sta $210D               ; BG1 H = frame
    stz $210D
    sta $210E               ; BG1 V = frame
    stz $210E
    eor #$FF
    sta $210F               ; BG2 H = -frame
    lda #$FF
    sta $210F

    ; Sprite table to OAM.
    stz $2102
    stz $2103
    stz $4300
    lda #$04
    sta $4301
    ldx #oam
    stx $4302
    stz $4304
    ldx #544
    stx $4305
    lda #$01
    sta $420B
    lda #$01
    sta vflag
    rep #$30
    .a16
    .i16
    plx
    pla
    sep #$20
    .a8
irq:
    rti

; 32 small sprites in four rows, tiles 0-31; the others below the screen.
init_sprites:
    ldx #0
    ldy #0
:   tya
    asl a
    asl a
    asl a
    asl a
    asl a                   ; X = 32 i, wrapping
    sta oam,x
    tya
    and #$18
    asl a
    asl a
    adc #16                 ; Y = 32 (i / 8) + 16
    sta oam+1,x
    tya
    sta oam+2,x             ; tile i
    lda #$20                ; priority 2, palette 0
    sta oam+3,x
    inx
    inx
    inx
    inx
    iny
    cpy #SPRITES
    bne :-
:   stz oam,x
    lda #$F0
    sta oam+1,x
    stz oam+2,x
    stz oam+3,x
    inx
    inx
    inx
    inx
    cpx #512
    bne :-
:   stz oam,x
    inx
    cpx #544
    bne :-
    rts

; ---- The SA-1's program -------------------------------------------------

sa1_reset:
    native_start $07FF   ; the stack at the top of I-RAM
sa1_frame:
:   lda GO
    beq :-
    stz GO

    ; The bitmap: op1 = y + f for a row, op2 = x + f starts each product.
    stz $2250               ; multiply
    rep #$30
    .a16
    .i16
    ldy #0
    ldx #0
@row:
    tya
    clc
    adc SA1_FRAME
    sta $2251
@byte:
    txa
    and #$001F
    clc
    adc SA1_FRAME
    sta $2253
    sep #$20
    .a8
    lda $2307
    sta f:BITMAP,x
    rep #$20
    .a16
    inx
    txa
    and #$001F
    bne @byte
    iny
    cpy #64
    bne @row

    ; The cumulative sum of i x (i + f) for i = 0 .. 63.
    sep #$20
    .a8
    lda #$02
    sta $2250               ; cumulative sum, cleared
    rep #$20
    .a16
    ldy #0
@sum:
    sty $2251
    tya
    clc
    adc SA1_FRAME
    sta $2253
    iny
    cpy #64
    bne @sum
    lda $2306
    sta f:SUMS
    lda $2308
    sta f:SUMS+2
    sep #$20
    .a8

    ; Type 1 conversion: 4 bits per pixel, 8 characters a line.
    lda #$0D
    sta $2231
    lda #$B0
    sta $2230
    stz $2235
    lda #$02
    sta $2236               ; arms the conversion
    lda #$01
    sta READY
    jmp sa1_frame

sa1_idle:
    rti

.segment "RODATA"
palettes:
    .word $0000, $0842, $1084, $18C6, $2108, $294A, $318C, $39CE
    .word $4210, $001F, $03E0, $7C00, $03FF, $7FE0, $7C1F, $7FFF
    .word $0000, $2400, $7C00, $03E0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
palettes_end:
bg2_tiles:
    .res 32, 0
    .word $81FF, $42FF, $24FF, $18FF, $18FF, $24FF, $42FF, $81FF   ; 1: a cross on colour 1
    .res 16, 0
bg2_tiles_end:

cart_header "CORVID BENCH SA-1", $23, $07, $05, $34
