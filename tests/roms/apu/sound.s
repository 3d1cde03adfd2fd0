; The sound unit as a game drives it: waits for the boot ROM's $AA/$BB,
; uploads an SPC700 program with its sample through the $2140-$2143
; handshake and starts it. The program sets up the S-DSP (one voice on a
; looping BRR square wave, echo on), waits for the CPU's "go" on port 1,
; doubles the word the CPU left in ports 2-3 with MOVW/ADDW, answers on
; ports 1-3 and signals $77 on port 0, then sleeps while the voice plays.
; Results in work RAM: $0400/$0401 ports 2-3 ($68 $24), $0402 port 1
; ($5A); $0410 holds $A5 when all ran.
.p816
.include "header.inc"
.include "init.inc"

RESULT  = $0400
DONE    = $0410

.segment "CODE"
reset:
    native_start
    ldx #0
:   stz a:RESULT,x
    inx
    cpx #$20
    bne :-

:   lda $2140               ; the boot ROM is ready
    cmp #$AA
    bne :-
:   lda $2141
    cmp #$BB
    bne :-

    lda #<SPC_ORIGIN        ; destination, "transfer", then $CC to start
    sta $2142
    lda #>SPC_ORIGIN
    sta $2143
    lda #$01
    sta $2141
    lda #$CC
    sta $2140
:   cmp $2140
    bne :-

    ldx #0                  ; each byte: data on port 1, its index on port 0
upload:
    lda spc_image,x
    sta $2141
    txa
    sta $2140
:   cmp $2140
    bne :-
    inx
    cpx #SPC_SIZE
    bne upload

    lda #<SPC_ORIGIN        ; entry point, "jump", a counter that skips one
    sta $2142
    lda #>SPC_ORIGIN
    sta $2143
    stz $2141
    txa
    inc a
    sta $2140
:   cmp $2140
    bne :-

    lda #$34                ; the word to double, then "go"
    sta $2142
    lda #$12
    sta $2143
    lda #$01
    sta $2141
:   lda $2140
    cmp #$77
    bne :-
    lda $2142
    sta RESULT
    lda $2143
    sta RESULT + 1
    lda $2141
    sta RESULT + 2
    lda #$A5
    sta DONE
forever:
    bra forever

nmi:
irq:
    rti

; SPC700 code and data, uploaded in one block to $0200.
SPC_ORIGIN = $0200
TABLE      = $0227
spc_image:
    .byte $CD, $00              ; 0200 MOV X,#0
    .byte $F5, <TABLE, >TABLE   ; 0202 MOV A,!TABLE+X
    .byte $68, $FF              ; 0205 CMP A,#$FF
    .byte $F0, $0B              ; 0207 BEQ $0214
    .byte $C4, $F2              ; 0209 MOV $F2,A
    .byte $3D                   ; 020B INC X
    .byte $F5, <TABLE, >TABLE   ; 020C MOV A,!TABLE+X
    .byte $C4, $F3              ; 020F MOV $F3,A
    .byte $3D                   ; 0211 INC X
    .byte $2F, $EE              ; 0212 BRA $0202
    .byte $E4, $F5              ; 0214 MOV A,$F5: wait for "go"
    .byte $68, $01              ; 0216 CMP A,#1
    .byte $D0, $FA              ; 0218 BNE $0214
    .byte $BA, $F6              ; 021A MOVW YA,$F6
    .byte $7A, $F6              ; 021C ADDW YA,$F6
    .byte $DA, $F6              ; 021E MOVW $F6,YA
    .byte $8F, $5A, $F5         ; 0220 MOV $F5,#$5A
    .byte $8F, $77, $F4         ; 0223 MOV $F4,#$77
    .byte $EF                   ; 0226 SLEEP
    ; 0227: S-DSP register, value; $FF ends
    .byte $6C, $00              ; FLG: no reset, no mute, echo writes on
    .byte $5D, $03              ; DIR: directory at $0300
    .byte $00, $40, $01, $40    ; voice 0 volume
    .byte $02, $00, $03, $10    ; pitch $1000
    .byte $04, $00              ; sample 0
    .byte $05, $8F, $06, $E0    ; ADSR: fastest attack, sustain at the top
    .byte $0C, $7F, $1C, $7F    ; main volume
    .byte $2C, $20, $3C, $20    ; echo volume
    .byte $0D, $30              ; echo feedback
    .byte $4D, $01              ; echo on for voice 0
    .byte $6D, $60, $7D, $02    ; echo buffer $6000, 4 KB
    .byte $0F, $7F              ; FIR: first tap only
    .byte $4C, $01              ; key on voice 0
    .byte $FF
    .res $0300 - SPC_ORIGIN - (* - spc_image), 0
    .byte $00, $04, $00, $04    ; 0300 directory: sample 0 at $0400, loops there
    .res $0400 - $0304, 0
    ; 0400 one looping block: eight samples of +7, eight of -7 (shift 11)
    .byte $B3, $77, $77, $77, $77, $99, $99, $99, $99
SPC_SIZE = * - spc_image

cart_header "CORVID SOUND", $20, $07, $00
