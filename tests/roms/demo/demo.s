; Corvid demo: a small scene for the run command and the benchmark.
; Mode 1 with two scrolling background layers (BG1 a checkerboard scrolling
; sideways, BG2 stripes scrolling down), four bouncing sprites, and a short
; looping tune played by a program uploaded to the sound CPU.
.p816
.include "header.inc"
.include "init.inc"

frame    = $00          ; 16-bit frame counter
scroll1  = $02          ; 16-bit BG1 horizontal scroll
scroll2  = $04          ; 16-bit BG2 vertical scroll
spr_x    = $10          ; 4 bytes: sprite X
spr_y    = $14          ; 4 bytes: sprite Y
spr_dx   = $18          ; 4 bytes: +1 / -1
spr_dy   = $1C          ; 4 bytes: +1 / -1
ptr      = $20          ; 16-bit pointer used by the sound upload

.segment "CODE"
reset:
    native_start

    lda #$80
    sta $2100               ; forced blank while VRAM is filled
    stz $4200
    jsr clear_registers
    jsr load_palette
    jsr load_tiles
    jsr load_maps
    jsr init_sprites

    lda #$01
    sta $2105               ; mode 1, 8x8 tiles
    lda #$10
    sta $2107               ; BG1 map at word $1000
    lda #$14
    sta $2108               ; BG2 map at word $1400
    stz $210B               ; BG1/BG2 tiles at word $0000
    lda #$01
    sta $2101               ; sprite tiles at word $2000, 8x8/16x16
    lda #$13
    sta $212C               ; main screen: BG1, BG2, sprites

    jsr upload_sound

    rep #$20
    .a16
    stz frame
    stz scroll1
    stz scroll2
    sep #$20
    .a8

    lda #$0F
    sta $2100               ; screen on, full brightness
    lda #$80
    sta $4200               ; NMI on
    cli
main_loop:
    wai
    bra main_loop

; --- frame work, done in V-blank -------------------------------------------
nmi:
    rep #$30
    .a16
    .i16
    pha
    phx
    phy
    sep #$20
    .a8
    lda $4210               ; acknowledge

    rep #$20
    .a16
    inc frame
    inc scroll1
    lda frame
    and #$0001
    beq :+
    inc scroll2
:   sep #$20
    .a8
    lda scroll1
    sta $210D               ; BG1 horizontal scroll, low then high
    lda scroll1+1
    sta $210D
    lda scroll2
    eor #$FF                ; BG2 moves down: its vertical offset decreases
    sta $2110
    lda #$00
    sta $2110

    jsr move_sprites

    rep #$30
    .a16
    .i16
    ply
    plx
    pla
    rti

irq:
    rti

.a8
.i16
move_sprites:
    ldx #$0000
@each:
    lda spr_x,x
    clc
    adc spr_dx,x
    sta spr_x,x
    cmp #$F0
    bcc :+
    lda #$FF
    sta spr_dx,x
:   cmp #$08
    bcs :+
    lda #$01
    sta spr_dx,x
:   lda spr_y,x
    clc
    adc spr_dy,x
    sta spr_y,x
    cmp #$D0
    bcc :+
    lda #$FF
    sta spr_dy,x
:   cmp #$08
    bcs :+
    lda #$01
    sta spr_dy,x
:   inx
    cpx #$0004
    bne @each

    stz $2102               ; OAM address 0
    stz $2103
    ldx #$0000
@oam:
    lda spr_x,x
    sta $2104
    lda spr_y,x
    sta $2104
    lda #$00
    sta $2104               ; tile 0
    txa
    asl a
    ora #$30                ; priority 3, palette = sprite index
    sta $2104
    inx
    cpx #$0004
    bne @oam
    rts

; --- set-up ------------------------------------------------------------------
clear_registers:
    ldx #$2101
:   stz $00,x
    inx
    cpx #$2134
    bne :-
    ldx #$210D
:   stz $00,x               ; scroll registers take two writes
    stz $00,x
    inx
    cpx #$2115
    bne :-
    rts

load_palette:
    stz $2121
    ldx #$0000
:   lda palette,x
    sta $2122
    inx
    cpx #palette_end - palette
    bne :-
    lda #$80                ; sprite palettes
    sta $2121
    ldx #$0000
:   lda sprite_palette,x
    sta $2122
    inx
    cpx #sprite_palette_end - sprite_palette
    bne :-
    rts

; Tiles are written as words: low byte plane 0/2, high byte plane 1/3.
load_tiles:
    lda #$80
    sta $2115               ; step after the high byte
    stz $2116
    stz $2117
    ldx #$0000
:   lda bg_tiles,x
    sta $2118
    lda bg_tiles+1,x
    sta $2119
    inx
    inx
    cpx #bg_tiles_end - bg_tiles
    bne :-
    lda #$00
    sta $2116
    lda #$20
    sta $2117               ; word $2000
    ldx #$0000
:   lda sprite_tile,x
    sta $2118
    lda sprite_tile+1,x
    sta $2119
    inx
    inx
    cpx #sprite_tile_end - sprite_tile
    bne :-
    rts

; BG1: checkerboard of tiles 0 and 1; BG2: a stripe of tile 1 (palette 1,
; with the priority bit, since BG1 is opaque) every fourth row, tile 2
; (transparent) elsewhere.
load_maps:
    stz $2116
    lda #$10
    sta $2117
    ldy #$0000
@bg1:
    tya
    lsr a
    lsr a
    lsr a
    lsr a
    lsr a                   ; row
    sta ptr
    tya
    eor ptr
    and #$01
    sta $2118
    stz $2119
    iny
    cpy #$0400
    bne @bg1

    stz $2116
    lda #$14
    sta $2117
    ldy #$0000
@bg2:
    tya
    and #$60                ; rows 0, 4, 8 ... have bits 5-6 clear
    bne :+
    lda #$01
    sta $2118
    lda #$24                ; palette 1, priority: in front of BG1
    sta $2119
    bra @next
:   lda #$02
    sta $2118
    stz $2119
@next:
    iny
    cpy #$0400
    bne @bg2
    rts

init_sprites:
    stz $2102
    stz $2103
    ldx #$0000
:   lda #$00
    sta $2104
    lda #$F0                ; below the picture
    sta $2104
    stz $2104
    stz $2104
    inx
    cpx #$0080
    bne :-
    ldx #$0000
:   stz $2104               ; high table: small sprites, X < 256
    inx
    cpx #$0020
    bne :-
    ldx #$0000
:   lda sprite_start,x
    sta spr_x,x
    lda sprite_start+4,x
    sta spr_y,x
    lda sprite_start+8,x
    sta spr_dx,x
    lda sprite_start+12,x
    sta spr_dy,x
    inx
    cpx #$0004
    bne :-
    rts

; --- sound upload through the boot ROM's port protocol ----------------------
upload_sound:
    ldy #$0000              ; give up (no tune) if the sound CPU never answers
@ready:
    dey
    bne :+
    rts
:   lda $2140
    cmp #$AA
    bne @ready
    lda $2141
    cmp #$BB
    bne @ready
    lda #<SPC_LOAD
    sta $2142
    lda #>SPC_LOAD
    sta $2143
    lda #$01
    sta $2141
    lda #$CC
    sta $2140
:   cmp $2140
    bne :-
    ldx #$0000
@byte:
    lda spc_program,x
    sta $2141
    txa
    sta $2140
:   cmp $2140
    bne :-
    inx
    cpx #spc_program_end - spc_program
    bne @byte
    lda #<SPC_LOAD
    sta $2142
    lda #>SPC_LOAD
    sta $2143
    stz $2141               ; start the program
    txa
    clc
    adc #$02
    bne :+
    inc a
:   sta $2140
:   cmp $2140
    bne :-
    rts

.segment "RODATA"
palette:
    .word $2800, $03E0, $7C00, $7FFF   ; palette 0: backdrop, green, blue, white
    .res 24, 0
    .word $0000, $001F, $03FF, $7FFF   ; palette 1: -, red, yellow, white
palette_end:
sprite_palette:
    .word $0000, $7FFF, $7C1F, $0000, $0000, $0000, $0000, $0000
    .word $0000, $0000, $0000, $0000, $0000, $0000, $0000, $0000
    .word $0000, $03FF, $001F, $0000, $0000, $0000, $0000, $0000
    .word $0000, $0000, $0000, $0000, $0000, $0000, $0000, $0000
    .word $0000, $7FE0, $03E0, $0000, $0000, $0000, $0000, $0000
    .word $0000, $0000, $0000, $0000, $0000, $0000, $0000, $0000
    .word $0000, $7C00, $7FFF, $0000, $0000, $0000, $0000, $0000
    .word $0000, $0000, $0000, $0000, $0000, $0000, $0000, $0000
sprite_palette_end:

bg_tiles:
    ; tile 0: colour 1 everywhere
    .word $00FF, $00FF, $00FF, $00FF, $00FF, $00FF, $00FF, $00FF
    .word $0000, $0000, $0000, $0000, $0000, $0000, $0000, $0000
    ; tile 1: colour 2 with a colour 3 border
    .word $FFFF, $FF81, $FF81, $FF81, $FF81, $FF81, $FF81, $FFFF
    .word $0000, $0000, $0000, $0000, $0000, $0000, $0000, $0000
    ; tile 2: transparent
    .res 32, 0
bg_tiles_end:

sprite_tile:
    ; a ball: colour 1 ring, colour 2 centre
    .word $3C3C, $7E42, $FF99, $FFBD, $FFBD, $FF99, $7E42, $3C3C
    .word $0000, $0000, $0000, $0000, $0000, $0000, $0000, $0000
sprite_tile_end:

sprite_start:
    .byte 40, 90, 160, 210      ; X
    .byte 30, 120, 60, 170      ; Y
    .byte $01, $FF, $01, $FF    ; dX
    .byte $01, $01, $FF, $FF    ; dY

; --- the sound program ---------------------------------------------------------
; SPC700 code, assembled by hand (ca65 has no SPC700 mode). It plays a
; looping square-wave sample on voice 0 and steps through a note table on
; timer 0.
SPC_LOAD = $0400
SPC_DIR  = $0600
SPC_BRR  = $0610

.macro dsp reg, value           ; MOV $F2,#reg ; MOV $F3,#value
    .byte $8F, reg, $F2, $8F, value, $F3
.endmacro

spc_program:
.org SPC_LOAD
spc_start:
    .byte $CD, $EF              ; MOV X,#$EF
    .byte $BD                   ; MOV SP,X
    dsp $6C, $20                ; FLG: echo writes off, not muted, no reset
    dsp $0C, $60                ; MVOL L
    dsp $1C, $60                ; MVOL R
    dsp $2C, $00                ; EVOL L
    dsp $3C, $00                ; EVOL R
    dsp $5D, >SPC_DIR           ; DIR page
    dsp $00, $50                ; V0 VOL L
    dsp $01, $50                ; V0 VOL R
    dsp $04, $00                ; V0 SRCN
    dsp $05, $8F                ; V0 ADSR1: ADSR on, quick attack
    dsp $06, $E0                ; V0 ADSR2: sustain high
    dsp $3D, $00                ; NON off
    dsp $4D, $00                ; EON off
    .byte $8F, $80, $FA         ; MOV $FA,#$80: timer 0 every 16 ms
    .byte $8F, $01, $F1         ; MOV $F1,#$01: timer 0 on
    .byte $CD, $00              ; MOV X,#0
spc_note:
    .byte $F5, <spc_pitch_lo, >spc_pitch_lo   ; MOV A,!pitch_lo+X
    .byte $8F, $02, $F2         ; MOV $F2,#$02 (V0 pitch low)
    .byte $C4, $F3              ; MOV $F3,A
    .byte $F5, <spc_pitch_hi, >spc_pitch_hi   ; MOV A,!pitch_hi+X
    .byte $8F, $03, $F2         ; MOV $F2,#$03 (V0 pitch high)
    .byte $C4, $F3              ; MOV $F3,A
    dsp $4C, $01                ; KON voice 0
    .byte $8D, $10              ; MOV Y,#16 (timer ticks per note)
spc_wait:
    .byte $E4, $FD              ; MOV A,$FD (read and clear timer 0 counter)
    .byte $F0, <(spc_wait - (* + 1))   ; BEQ spc_wait
    .byte $FE, <(spc_wait - (* + 1))   ; DBNZ Y,spc_wait
    .byte $3D                   ; INC X
    .byte $C8, $08              ; CMP X,#8
    .byte $D0, <(spc_note - (* + 1))   ; BNE spc_note
    .byte $CD, $00              ; MOV X,#0
    .byte $2F, <(spc_note - (* + 1))   ; BRA spc_note
; C4 D4 E4 F4 G4 A4 B4 C5 for a 16-sample loop: pitch = f * 2.048
spc_pitch_lo:
    .byte $18, $59, $A3, $CB, $23, $85, $F3, $30
spc_pitch_hi:
    .byte $02, $02, $02, $02, $03, $03, $03, $04
spc_end_code:
    .res SPC_DIR - spc_end_code, 0
    .word SPC_BRR, SPC_BRR      ; sample 0: start and loop
    .res SPC_BRR - (SPC_DIR + 4), 0
    ; one BRR block, end and loop flags: a square wave of 16 samples
    .byte $B3, $77, $77, $77, $77, $99, $99, $99, $99
.reloc
spc_program_end:

cart_header "CORVID DEMO", $20, $07, $00
