; A rotated and scaled Mode 7 plane with perspective: two HDMA channels load
; the matrix (A, B on channel 0; C, D on channel 1) on every line; the scale
; falls from the top of the screen to the bottom, so the plane comes nearer,
; while the rotation stays. The plane is a 128 x 128 map of diagonal stripes
; of eight characters with a border line and one transparent pixel each;
; outside the plane (the top-left corner) character 0 repeats (M7SEL $C0).
; The backdrop is blue. $0200 holds $A5 once the picture is on.
.p816
.include "header.inc"
.include "init.inc"

DONE = $0200

; Scale per line: 16384 / (line + 16) in 8.8 fixed point, times cos and sin of
; about 25 degrees (232/256, 108/256).
.define MA(n) (16384 / ((n) + 16) * 232 / 256)
.define MB(n) (16384 / ((n) + 16) * 108 / 256)

.segment "CODE"
reset:
    native_start
    stz DONE
    lda #$80
    sta $2100               ; force blank

    ; Tile map into the even VRAM bytes: step after each $2118 write.
    stz $2115
    ldx #$0000
    stx $2116
    lda #$00                ; mode 0, one register
    sta $4300
    lda #$18
    sta $4301
    ldx #.loword(tilemap)
    stx $4302
    lda #^tilemap
    sta $4304
    ldx #16384
    stx $4305
    lda #$01
    sta $420B

    ; Characters into the odd bytes: step after each $2119 write.
    lda #$80
    sta $2115
    ldx #$0000
    stx $2116
    lda #$19
    sta $4301
    ldx #.loword(chars)
    stx $4302
    lda #^chars
    sta $4304
    ldx #16384
    stx $4305
    lda #$01
    sta $420B

    ; Palette: 256 colours to $2122.
    stz $2121
    lda #$22
    sta $4301
    ldx #.loword(palette)
    stx $4302
    lda #^palette
    sta $4304
    ldx #512
    stx $4305
    lda #$01
    sta $420B

    lda #$07
    sta $2105               ; BG mode 7
    lda #$C0
    sta $211A               ; character 0 outside the plane, no flips
    lda #$00                ; centre (512, 512)
    sta $211F
    lda #$02
    sta $211F
    lda #$00
    sta $2120
    lda #$02
    sta $2120
    lda #$80                ; offsets (384, 400)
    sta $210D
    lda #$01
    sta $210D
    lda #$90
    sta $210E
    lda #$01
    sta $210E
    lda #$01
    sta $212C               ; BG1 on the main screen

    ; HDMA: mode 3 (two registers, each written twice), direct tables.
    lda #$03
    sta $4300
    lda #$1B
    sta $4301
    ldx #.loword(matrix_ab)
    stx $4302
    lda #^matrix_ab
    sta $4304
    lda #$03
    sta $4310
    lda #$1D
    sta $4311
    ldx #.loword(matrix_cd)
    stx $4312
    lda #^matrix_cd
    sta $4314

    lda #$80
    sta $4200               ; NMI on
    wai                     ; start HDMA with a frame
    lda #$03
    sta $420C
    lda #$0F
    sta $2100
    lda #$A5
    sta DONE
loop:
    wai
    bra loop

nmi:
    pha
    lda $4210
    pla
    rti

irq:
    rti

.segment "BANK1"
; Tile (r, c): characters 1-8 in diagonal stripes two tiles wide.
tilemap:
.repeat 128, r
.repeat 128, c
    .byte 1 + (((r >> 1) + (c >> 1)) & 7)
.endrepeat
.endrepeat

.segment "BANK2"
; Character 0: a four-colour check; characters 1-8: a border of colour 1,
; a ramp of eight colours of their own, a transparent bottom-right pixel.
chars:
.repeat 9, t
.repeat 8, py
.repeat 8, px
.if t = 0
    .byte 200 + ((px ^ py) & 3)
.elseif px = 7 && py = 7
    .byte 0
.elseif px = 0 || py = 0
    .byte 1
.else
    .byte t * 16 + ((px + py) & 7) + 8
.endif
.endrepeat
.endrepeat
.endrepeat
    .res (256 - 9) * 64, 0

.segment "BANK3"
palette:
.repeat 256, i
    .word (i & 31) | (((i >> 2) & 31) << 5) | (((255 - i) >> 3) << 10)
.endrepeat

; 224 lines, each with its own pair of matrix values: 127 lines, then 97.
matrix_ab:
    .byte $80 | 127
.repeat 127, l
    .word MA(l), MB(l)
.endrepeat
    .byte $80 | 97
.repeat 97, l
    .word MA(l + 127), MB(l + 127)
.endrepeat
    .byte 0

matrix_cd:
    .byte $80 | 127
.repeat 127, l
    .word $10000 - MB(l), MA(l)
.endrepeat
    .byte $80 | 97
.repeat 97, l
    .word $10000 - MB(l + 127), MA(l + 127)
.endrepeat
    .byte 0

cart_header "CORVID MODE 7", $20, $07, $00
