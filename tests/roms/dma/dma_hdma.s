; DMA and HDMA through the whole machine. During force blank: 512 bytes to
; VRAM word $1000 in mode 1 (word writes, address stepping after $2119) and
; 256 bytes to work RAM $7E:4000 through the work-RAM port. From the next
; V-blank on, two HDMA channels every frame: channel 2, direct, mode 0 to the
; fixed colour $2132 (red steps by one every 8 lines); channel 3, indirect,
; mode 1 to the window edges $2126/$2127 (a new pair on each of lines 0-99,
; then one pair for the rest of the frame). $0200 holds $A5 once HDMA is on;
; $0201 counts NMIs.
.p816
.include "header.inc"
.include "init.inc"

DONE      = $0200
NMI_COUNT = $0201

.segment "CODE"
reset:
    native_start
    stz DONE
    stz NMI_COUNT
    lda #$80
    sta $2100               ; force blank

    ; VRAM: mode 1 to $2118/$2119, word address $1000, step after the high byte.
    lda #$80
    sta $2115
    ldx #$1000
    stx $2116
    lda #$01
    sta $4300
    lda #$18
    sta $4301
    ldx #.loword(vram_data)
    stx $4302
    lda #^vram_data
    sta $4304
    ldx #512
    stx $4305
    lda #$01
    sta $420B

    ; Work RAM: mode 0 to $2180, port address $7E:4000.
    ldx #$4000
    stx $2181
    stz $2183
    stz $4310
    lda #$80
    sta $4311
    ldx #.loword(vram_data)
    stx $4312
    lda #^vram_data
    sta $4314
    ldx #256
    stx $4315
    lda #$02
    sta $420B

    ; HDMA channels, enabled in V-blank so that they start with a frame.
    stz $4320               ; direct, mode 0
    lda #$32
    sta $4321
    ldx #.loword(gradient)
    stx $4322
    lda #^gradient
    sta $4324
    lda #$41                ; indirect, mode 1
    sta $4330
    lda #$26
    sta $4331
    ldx #.loword(windows)
    stx $4332
    lda #^windows
    sta $4334
    lda #^window_pairs
    sta $4337

    lda #$80
    sta $4200               ; NMI on
    wai
    lda #$0C
    sta $420C
    lda #$0F
    sta $2100               ; screen on
    lda #$A5
    sta DONE
loop:
    wai
    bra loop

nmi:
    pha
    lda $4210
    inc NMI_COUNT
    pla
    rti

irq:
    rti

.segment "RODATA"
vram_data:
.repeat 512, i
    .byte <(i * 7 + i / 256 + 3)
.endrepeat

; 28 runs of 8 lines, one unit each: red 0-27.
gradient:
.repeat 28, i
    .byte 8, $20 | i
.endrepeat
    .byte 0

; 100 lines with a pair each, then 124 lines with one pair.
windows:
    .byte $80 | 100
    .word .loword(window_pairs)
    .byte 124
    .word .loword(window_rest)
    .byte 0

window_pairs:
.repeat 100, i
    .byte i, 255 - i
.endrepeat
window_rest:
    .byte $40, $C0

cart_header "CORVID DMA HDMA", $20, $07, $00
