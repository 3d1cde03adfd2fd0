; A mode-1 scene for the composition: BG1 8x8 tiles scrolled by (3, 5) so
; that the edge tiles are cut, BG2 16x16 tiles with flips and a band of
; priority tiles, BG3 with the BG3 priority bit in front of everything,
; sprites of every priority (cut at the left, right and bottom edges, two of
; them flipped), window 1 hiding BG1 over x 64-127, and a colour window over
; window 2 (x 160-200) clipping to black with colour math only there (BG1
; and the backdrop add the fixed colour). The picture is pinned by its hash.
.p816
.include "header.inc"
.include "init.inc"

; Copies `bytes` bytes of `src` to VRAM at word address `dest`.
.macro vram_copy src, dest, bytes
    ldx #dest
    stx $2116
    ldx #0
:   lda src,x
    sta $2118
    lda src+1,x
    sta $2119
    inx
    inx
    cpx #bytes
    bne :-
.endmacro

; Copies `bytes` bytes of `src` to CGRAM from colour `first`.
.macro cgram_copy src, first, bytes
    lda #first
    sta $2121
    ldx #0
:   lda src,x
    sta $2122
    inx
    cpx #bytes
    bne :-
.endmacro

row   = $00             ; map row being filled
col   = $01             ; map column being filled
flags = $02             ; high byte of a BG2 map entry

.segment "CODE"
reset:
    native_start
    lda #$80
    sta $2100               ; force blank while the memories are filled
    sta $2115               ; VRAM address steps after the high byte
    stz $4200

    cgram_copy bg_palettes, 0, bg_palettes_end - bg_palettes
    cgram_copy obj_palettes, 128, obj_palettes_end - obj_palettes

    vram_copy bg_tiles, $0000, bg_tiles_end - bg_tiles
    vram_copy box_tile, $0100, 32       ; tile 16
    vram_copy box_tile, $0110, 32       ; tile 17
    vram_copy box_tile, $0200, 32       ; tile 32
    vram_copy box_tile, $0210, 32       ; tile 33
    vram_copy bg3_tiles, $2000, bg3_tiles_end - bg3_tiles
    vram_copy obj_tiles, $4000, obj_tiles_end - obj_tiles
    vram_copy ball_tile, $4100, 32      ; tile 16
    vram_copy ball_tile, $4110, 32      ; tile 17

    jsr fill_maps
    jsr load_sprites

    lda #$29
    sta $2105               ; mode 1, BG3 priority, BG2 16x16 tiles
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
    lda #3
    sta $210D
    stz $210D               ; BG1 H = 3
    lda #5
    sta $210E
    stz $210E               ; BG1 V = 5

    lda #64
    sta $2126
    lda #127
    sta $2127               ; window 1: 64-127
    lda #160
    sta $2128
    lda #200
    sta $2129               ; window 2: 160-200
    lda #$02
    sta $2123               ; BG1: window 1, inside
    lda #$01
    sta $212E               ; BG1's window applies on the main screen
    lda #$80
    sta $2125               ; colour window: window 2, inside
    lda #$90
    sta $2130               ; black inside the colour window, math only there
    lda #$21
    sta $2131               ; add, for BG1 and the backdrop
    lda #$2C
    sta $2132               ; fixed colour red 12
    lda #$8C
    sta $2132               ; and blue 12

    lda #$17
    sta $212C               ; main screen: BG1, BG2, BG3, sprites
    lda #$0F
    sta $2100               ; display on, full brightness
forever:
    bra forever

nmi:
irq:
    rti

; BG1: a checkerboard of tiles 1 and 2. BG2: tile 16 everywhere, flipped
; horizontally in odd columns and vertically in odd rows, priority in rows
; 3-4. BG3: tile 1 in the even columns of rows 10-11, priority set.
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
    lda #$10
    sta $2118
    lda #$04                ; palette 1
    sta flags
    lda row
    cmp #3
    bcc :+
    cmp #5
    bcs :+
    lda #$24                ; priority in rows 3-4
    sta flags
:   lda col
    and #$01
    beq :+
    lda flags
    ora #$40                ; horizontal flip in odd columns
    sta flags
:   lda row
    and #$01
    beq :+
    lda flags
    ora #$80                ; vertical flip in odd rows
    sta flags
:   lda flags
    sta $2119
    inc col
    lda col
    cmp #32
    bne @bg2_col
    inc row
    lda row
    cmp #32
    bne @bg2_row

    ldx #$1800
    stx $2116
    stz row
@bg3_row:
    stz col
@bg3_col:
    lda row
    cmp #10
    bcc @bg3_empty
    cmp #12
    bcs @bg3_empty
    lda col
    and #$01
    bne @bg3_empty
    lda #$01
    sta $2118
    lda #$28                ; palette 2, priority
    sta $2119
    bra @bg3_next
@bg3_empty:
    stz $2118
    stz $2119
@bg3_next:
    inc col
    lda col
    cmp #32
    bne @bg3_col
    inc row
    lda row
    cmp #32
    bne @bg3_row
    rts

; Seven sprites from the table, the other 121 below the picture, then the
; high table (X bit 8 and size).
load_sprites:
    stz $2102
    stz $2103
    ldx #0
:   lda sprites,x
    sta $2104
    inx
    cpx #sprites_end - sprites
    bne :-
    ldy #121
:   stz $2104
    lda #$F0
    sta $2104
    stz $2104
    stz $2104
    dey
    bne :-
    lda #$B2                ; 0 large; 1 small; 2 large, X bit 8; 3 large
    sta $2104
    lda #$02                ; 4 large; 5, 6 small
    sta $2104
    ldy #30
:   stz $2104
    dey
    bne :-
    rts

.segment "RODATA"
bg_palettes:
    ; palette 0: backdrop, red, dark red, white; colours 9-10 for BG3's palette 2
    .word $5000, $001F, $000F, $7FFF, 0, 0, 0, 0, 0, $7FFF, $4210, 0, 0, 0, 0, 0
    ; palette 1: -, green, dark green, yellow
    .word 0, $03E0, $01E0, $03FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
bg_palettes_end:
obj_palettes:
    .word 0, $7FFF, $7C1F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0   ; 0: white, magenta
    .word 0, $03FF, $001F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0   ; 1: yellow, red
    .word 0, $7FE0, $03E0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0   ; 2: cyan, green
    .word 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .word 0, $021F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0       ; 4: orange
obj_palettes_end:

; 4-bit tiles as words: low byte plane 0, high byte plane 1, then planes 2-3.
bg_tiles:
    .res 32, 0                                          ; tile 0: transparent
    .word $01FF, $02FF, $04FF, $08FF, $10FF, $20FF, $40FF, $80FF   ; tile 1: red, white diagonal
    .res 16, 0
    .word $AA00, $5500, $AA00, $5500, $AA00, $5500, $AA00, $5500   ; tile 2: dark red checks
    .res 16, 0
bg_tiles_end:
box_tile:                                               ; green with a yellow top and left edge
    .word $FFFF, $80FF, $80FF, $80FF, $80FF, $80FF, $80FF, $80FF
    .res 16, 0
bg3_tiles:
    .res 16, 0                                          ; tile 0: transparent
    .word $0018, $0018, $0018, $00FF, $00FF, $0018, $0018, $0018   ; tile 1: a plus
bg3_tiles_end:
obj_tiles:
ball_tile:
    .word $3C3C, $7E42, $FF99, $FFBD, $FFBD, $FF99, $7E42, $3C3C   ; tiles 0 and 1: a ball
    .res 16, 0
    .word $3C3C, $7E42, $FF99, $FFBD, $FFBD, $FF99, $7E42, $3C3C
    .res 16, 0
    .word $0080, $0080, $0080, $0080, $0080, $0080, $0080, $00FF   ; tile 2: an L
    .res 16, 0
obj_tiles_end:

sprites:                    ; X, Y, tile, attributes (flips, priority, palette)
    .byte 20, 40, $00, $30      ; 0: 16x16, priority 3
    .byte 28, 44, $02, $08      ; 1: 8x8, priority 0, palette 4: behind BG1 and BG2
    .byte $FC, 80, $00, $20     ; 2: 16x16 at X -4, priority 2
    .byte 250, 100, $00, $22    ; 3: 16x16 cut at the right edge, palette 1
    .byte 120, 216, $00, $34    ; 4: 16x16 cut at the bottom, palette 2
    .byte 100, 60, $02, $F0     ; 5: the L flipped both ways
    .byte 110, 60, $02, $30     ; 6: the L as it is
sprites_end:

cart_header "CORVID SCENE", $20, $07, $00
