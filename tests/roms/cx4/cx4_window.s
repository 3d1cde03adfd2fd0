; Cx4 on a low-ROM cartridge: its RAM and register window at $6000-$7FFF.
; Each row of the table below writes a byte at one address and reads one
; back at another; the byte read goes to work RAM $0200 + row, and $02FF
; holds $A5 once every row ran.
.p816
.include "header.inc"
.include "init.inc"

ROW     = $10           ; word
RESULTS = $0200
DONE    = $02FF

.segment "CODE"
reset:
    native_start
    ldx #0
    stx ROW
row:
    ldx ROW
    cpx #row_count
    beq finished
    rep #$20
    .a16
    txa
    asl a
    asl a
    clc
    adc ROW                 ; five bytes a row
    tax
    sep #$20
    .a8
    ldy rows,x              ; write address
    lda rows+2,x
    sta a:$0000,y
    ldy rows+3,x            ; read address
    lda a:$0000,y
    ldx ROW
    sta RESULTS,x
    inx
    stx ROW
    bra row
finished:
    lda #$A5
    sta DONE
done:
    bra done

nmi:
irq:
    rti

.macro case write, value, read
    .word write
    .byte value
    .word read
.endmacro

rows:
    case $6123, $5A, $7123  ; data RAM mirrored at $7000-$7BFF
    case $7456, $3C, $6456
    case $6BFF, $81, $7BFF
    case $6C10, $42, $6C10  ; past the mirrored part: plain RAM
    case $7F48, $FF, $7F48  ; registers with bits that do not exist
    case $7F4C, $FF, $7F4C
    case $7F4E, $FF, $7F4E
    case $7F50, $FF, $7F50
    case $7F51, $FF, $7F51
    case $7F52, $FF, $7F52
    case $7F4D, $FF, $7F4D  ; a register with all its bits
    case $7F5E, $FF, $7F5E
    case $7F85, $AB, $7FC5  ; parameters mirrored at $7FC0-$7FEF
    case $7FE0, $CD, $7FA0
    case $7FAF, $E7, $7FEF
    case $7FB0, $FF, $7FB0  ; nothing at $7FB0-$7FBF and $7FF0-$7FFF
    case $7FBF, $FF, $7FBF
    case $7FF0, $FF, $7FF0
    case $7FFF, $FF, $7FFF
row_count = (* - rows) / 5

cart_header "CORVID CX4 WINDOW", $20, $07, $00, $F3
