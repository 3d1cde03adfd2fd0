; Rendering workload for corvid-bench that looks like a game screen: mode 1
; with three layers scrolling each frame (BG1 sideways, BG2 down, BG3 the
; other way), 64 moving 16x16 sprites whose table goes to OAM by DMA in
; V-blank, an HDMA gradient on the fixed colour, and colour math (half
; add of the fixed colour on BG1 and the backdrop).
.p816
.include "header.inc"
.include "init.inc"

frame   = $00           ; 16-bit frame counter
row     = $02
col     = $03
oam     = $0200         ; 544-byte sprite table sent each frame

SPRITES = 64

.segment "CODE"
reset:
    native_start
    lda #$80
    sta $2100               ; force blank while the memories are filled
    sta $2115               ; VRAM address steps after the high byte
    stz $4200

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
:   lda obj_palette,x
    sta $2122
    inx
    cpx #obj_palette_end - obj_palette
    bne :-

    ; Tiles by DMA: channel 0, two registers ($2118/$2119), from ROM.
    lda #$01
    sta $4300
    lda #$18
    sta $4301
    ldx #$0000
    stx $2116
    ldx #.loword(bg_tiles)
    stx $4302
    stz $4304
    ldx #bg_tiles_end - bg_tiles
    stx $4305
    lda #$01
    sta $420B
    ldx #$2000
    stx $2116
    ldx #.loword(bg3_tiles)
    stx $4302
    ldx #bg3_tiles_end - bg3_tiles
    stx $4305
    lda #$01
    sta $420B
    ldx #$4000
    stx $2116
    ldx #.loword(obj_tiles)
    stx $4302
    ldx #obj_tiles_end - obj_tiles
    stx $4305
    lda #$01
    sta $420B
    ldx #$4100
    stx $2116
    ldx #.loword(obj_tiles)
    stx $4302
    ldx #obj_tiles_end - obj_tiles
    stx $4305
    lda #$01
    sta $420B

    jsr fill_maps
    jsr init_sprites

    lda #$09
    sta $2105               ; mode 1, BG3 priority, 8x8 tiles
    lda #$10
    sta $2107               ; BG1 map at word $1000
    lda #$14
    sta $2108               ; BG2 map at word $1400
    lda #$18
    sta $2109               ; BG3 map at word $1800
    stz $210B               ; BG1 and BG2 tiles at word 0
    lda #$02
    sta $210C               ; BG3 tiles at word $2000
    lda #$02
    sta $2101               ; sprite tiles at word $4000, 8x8 and 16x16
    lda #$17
    sta $212C               ; BG1, BG2, BG3 and sprites on the main screen
    stz $2130               ; colour math with the fixed colour
    lda #$61
    sta $2131               ; half add, on BG1 and the backdrop

    ; HDMA channel 1: one byte per entry to $2132.
    stz $4310
    lda #$32
    sta $4311
    ldx #.loword(gradient)
    stx $4312
    stz $4314

    rep #$20
    .a16
    stz frame
    sep #$20
    .a8
    lda #$0F
    sta $2100
    lda #$80
    sta $4200               ; NMI on
forever:
    wai
    bra forever

nmi:
    rep #$30
    .a16
    .i16
    pha
    phx
    phy
    sep #$20
    .a8
    lda $4210
    ; HDMA runs from the next frame's start; red and green of the fixed
    ; colour are set again after anything it wrote.
    lda #$02
    sta $420C
    lda #$2A
    sta $2132               ; red 10
    lda #$40
    sta $2132               ; green 0
    rep #$20
    .a16
    inc frame
    lda frame
    sep #$20
    .a8
    sta $210D               ; BG1 H = frame
    xba
    sta $210D
    xba
    sta $2110               ; BG2 V = frame
    stz $2110
    eor #$FF
    sta $2111               ; BG3 H = -frame
    lda #$FF
    sta $2111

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

    rep #$30
    .a16
    .i16
    ply
    plx
    pla
    sep #$20
    .a8
irq:
    rti

; BG1: checkerboard of tiles 1 and 2; BG2: tile 3 in the even rows; BG3:
; tile 1 in every third column.
fill_maps:
    ldx #$1000
    stx $2116
    stz row
@bg1_row:
    stz col
@bg1_col:
    lda row
    eor col
    and #$01
    inc a
    sta $2118
    stz $2119
    inc col
    lda col
    cmp #32
    bne @bg1_col
    inc row
    lda row
    cmp #32
    bne @bg1_row

    ldx #$1400
    stx $2116
    stz row
@bg2_row:
    stz col
@bg2_col:
    lda row
    and #$01
    bne :+
    lda #$03
    sta $2118
    lda #$04                ; palette 1
    sta $2119
    bra :++
:   stz $2118
    stz $2119
:   inc col
    lda col
    cmp #32
    bne @bg2_col
    inc row
    lda row
    cmp #32
    bne @bg2_row

    ldx #$1800
    stx $2116
    ldy #0
@bg3:
    tya
    and #$03
    bne :+
    lda #$01
    sta $2118
    lda #$08                ; palette 2
    sta $2119
    bra :++
:   stz $2118
    stz $2119
:   iny
    cpy #$0400
    bne @bg3
    rts

; 64 large sprites spread over the screen, the others below it.
init_sprites:
    ldx #0
    ldy #0
:   tya
    asl a
    asl a
    asl a
    asl a                   ; X = 16 i + 8, wrapping
    clc
    adc #8
    sta oam,x
    tya
    lsr a
    lsr a
    lsr a                   ; sprite row i / 8
    sta row
    asl a
    asl a
    asl a
    sta col
    asl a
    clc
    adc col
    adc #12                 ; Y = 24 row + 12
    sta oam+1,x
    stz oam+2,x             ; tile 0
    lda row
    and #$03
    asl a
    ora #$20                ; priority 2, palette row & 3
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
:   lda #$AA                ; large
    sta oam,x
    inx
    cpx #512 + SPRITES / 4
    bne :-
:   stz oam,x
    inx
    cpx #544
    bne :-
    rts

.segment "RODATA"
palettes:
    .word $1000, $001F, $000F, $7FFF, 0, 0, 0, 0, 0, $7FFF, $4210, 0, 0, 0, 0, 0
    .word 0, $03E0, $01E0, $03FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
palettes_end:
obj_palette:
    .word 0, $7FFF, $7C1F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .word 0, $03FF, $001F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .word 0, $7FE0, $03E0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .word 0, $021F, $7C00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
obj_palette_end:
bg_tiles:
    .res 32, 0
    .word $01FF, $02FF, $04FF, $08FF, $10FF, $20FF, $40FF, $80FF   ; 1: red, white diagonal
    .res 16, 0
    .word $AA00, $5500, $AA00, $5500, $AA00, $5500, $AA00, $5500   ; 2: dark red checks
    .res 16, 0
    .word $FFFF, $80FF, $80FF, $80FF, $80FF, $80FF, $80FF, $80FF   ; 3: green box
    .res 16, 0
bg_tiles_end:
bg3_tiles:
    .res 16, 0
    .word $0018, $0018, $0018, $00FF, $00FF, $0018, $0018, $0018   ; 1: a plus
bg3_tiles_end:
obj_tiles:
    .word $3C3C, $7E42, $FF99, $FFBD, $FFBD, $FF99, $7E42, $3C3C   ; two balls
    .res 16, 0
    .word $3C3C, $7E42, $FF99, $FFBD, $FFBD, $FF99, $7E42, $3C3C
    .res 16, 0
obj_tiles_end:
gradient:                   ; blue of the fixed colour, 8 lines a step
    .repeat 28, i
    .byte 8, $80 | i
    .endrepeat
    .byte 0

cart_header "CORVID BENCH SCENE", $20, $07, $00
