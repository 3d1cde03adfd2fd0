; A SuperFX cartridge: the main CPU starts a small GSU program that clears
; its screen, plots a line (colour 5, y 8, x 16-79) and fills a rectangle (colour 9, x 40-103,
; y 20-51) into a 4-bit, 128-line screen at the start of GSU RAM, reads one
; pixel back with RPIX and stores a MERGE result. The CPU waits for GO to
; clear, copies the results to WRAM, DMAs the screen to VRAM as BG1 (mode 1)
; with a column-major tile map and turns the screen on.
;   $0000-$0001  MERGE of $1234 and $5678 as the GSU stored it at $70:8000
;   $0002-$0003  the RPIX of (50, 30) stored at $70:8002
;   $0004-$0005  R0 read back through $3000-$3001
;   $0006-$0007  the ROM buffer byte ($5A), loaded before the clear, stored after
;   $0200        $A5 once the picture is on
.p816
.include "header.inc"
.include "init.inc"

DONE = $0200
TMP = $10

.segment "CODE"
reset:
    native_start
    stz DONE
    lda #$80
    sta $2100               ; force blank

    ; GSU: no IRQ at STOP, screen at RAM 0, 4 bits, 128 lines, ROM and RAM
    ; to the chip, program in bank 0.
    lda #$80
    sta $3037
    stz $3038
    lda #$19
    sta $303A
    stz $3034
    stz $3039
    rep #$20
    .a16
    lda #.loword(gsu_program)
    sta $301E               ; the high byte's write starts the chip
    sep #$20
    .a8
wait_gsu:
    lda $3030
    and #$20
    bne wait_gsu

    rep #$20
    .a16
    lda $708000
    sta $0000
    lda $708002
    sta $0002
    lda $3000
    sta $0004
    lda $708004
    sta $0006
    sep #$20
    .a8

    ; The GSU screen (512 tiles of 32 bytes) to VRAM word 0.
    lda #$80
    sta $2115
    ldx #$0000
    stx $2116
    lda #$01
    sta $4300
    lda #$18
    sta $4301
    ldx #$0000
    stx $4302
    lda #$70
    sta $4304
    ldx #$4000
    stx $4305
    lda #$01
    sta $420B

    ; Tile map at word $2000: tile c x 16 + r for rows 0-15, tile 0
    ; (left blank by the GSU) below.
    ldx #$2000
    stx $2116
    rep #$20
    .a16
    ldy #$0000
map_row:
    ldx #$0000
map_col:
    lda #$0000
    cpy #16
    bcs map_put
    txa
    asl
    asl
    asl
    asl
    sta TMP
    tya
    clc
    adc TMP
map_put:
    sta $2118
    inx
    cpx #32
    bne map_col
    iny
    cpy #32
    bne map_row
    sep #$20
    .a8

    ; Palette: backdrop dark blue, colour 5 red, colour 9 green.
    stz $2121
    lda #$00
    sta $2122
    lda #$28
    sta $2122
    lda #5
    sta $2121
    lda #$1F
    sta $2122
    stz $2122
    lda #9
    sta $2121
    lda #$E0
    sta $2122
    lda #$03
    sta $2122

    lda #$01
    sta $2105               ; mode 1
    lda #$20
    sta $2107               ; BG1 map at word $2000
    stz $210B               ; BG1 characters at word 0
    lda #$01
    sta $212C
    lda #$0F
    sta $2100
    lda #$A5
    sta DONE
forever:
    bra forever

nmi:
irq:
    rti

; The GSU program, as the chip's opcodes.
gsu_program:
    ; The ROM buffer and the colour register live only inside the chip: set
    ; both before the long clear and use them after it.
    .byte $FE, <rom_marker, >rom_marker ; IWT R14, rom_marker (buffer := $5A)
    .byte $A0, $05          ; IBT R0, #5
    .byte $4E               ; COLOR
    ; Clear RAM bank 0 (battery RAM starts out filled): $8000 words from 0,
    ; over a frame and a half, so a snapshot can catch the chip running.
    .byte $A0, $00          ; IBT R0, #0
    .byte $A1, $00          ; IBT R1, #0
    .byte $FC, $00, $80     ; IWT R12, #$8000
    .byte $FD, <clear_loop, >clear_loop ; IWT R13, clear_loop
clear_loop:
    .byte $31               ; STW (R1)
    .byte $D1               ; INC R1
    .byte $3C               ; LOOP
    .byte $D1               ; INC R1 (delay slot)

    .byte $EF               ; GETB
    .byte $3E, $F0, $04, $80 ; SM ($8004), R0
    .byte $A2, $08          ; IBT R2, #8     (y)
    .byte $A1, $10          ; IBT R1, #16    (x)
    .byte $AC, $40          ; IBT R12, #64   (count)
    .byte $FD, <line_loop, >line_loop ; IWT R13, line_loop
line_loop:
    .byte $4C               ; PLOT (x + 1)
    .byte $3C               ; LOOP
    .byte $01               ; NOP (delay slot)

    .byte $A0, $09          ; IBT R0, #9
    .byte $4E               ; COLOR
    .byte $A2, $14          ; IBT R2, #20
    .byte $A3, $20          ; IBT R3, #32    (rows)
    .byte $FD, <fill_loop, >fill_loop ; IWT R13, fill_loop
fill_row:
    .byte $A1, $28          ; IBT R1, #40
    .byte $AC, $40          ; IBT R12, #64
fill_loop:
    .byte $4C               ; PLOT
    .byte $3C               ; LOOP
    .byte $01               ; NOP
    .byte $D2               ; INC R2
    .byte $E3               ; DEC R3
    .byte $08, <(fill_row - (* + 2)) ; BNE fill_row (relative to the delay slot)
    .byte $01               ; NOP

    .byte $A1, $32          ; IBT R1, #50
    .byte $A2, $1E          ; IBT R2, #30
    .byte $3D, $4C          ; RPIX
    .byte $3E, $F0, $02, $80 ; SM ($8002), R0
    .byte $F7, $34, $12     ; IWT R7, #$1234
    .byte $F8, $78, $56     ; IWT R8, #$5678
    .byte $70               ; MERGE
    .byte $3E, $F0, $00, $80 ; SM ($8000), R0
    .byte $00               ; STOP
    .byte $01               ; NOP
rom_marker:
    .byte $5A

cart_header "CORVID SUPERFX", $20, $07, $00, $13, $05
