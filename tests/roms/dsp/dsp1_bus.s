; DSP-1 on a low-ROM cartridge of 128 KB: the chip answers at $30:8000 (data)
; and $30:C000 (status), and in the mirror banks $A0-$BF. The program runs
; three commands with long stores and loads and keeps what it read:
;   $0200-$0201  multiply 0x4000 by 0x4000 (0x2000, low byte first)
;   $0202        a data read with nothing pending (0x80)
;   $0203        the status register (0x80)
;   $0204-$0207  inverse of coefficient 0, exponent 0 (0x7FFF, 0x002F)
;   $0208-$0209  multiply plus one through bank $A0 (0x2001)
;   $020F        $A5 once done
.p816
.include "header.inc"
.include "init.inc"

DATA   = $308000
STATUS = $30C000
MIRROR = $A08000

.macro put value
    lda #value
    sta DATA
.endmacro

.segment "CODE"
reset:
    native_start
    stz $020F

    put $00                 ; multiply
    put $00
    put $40
    put $00
    put $40
    lda DATA
    sta $0200
    lda DATA
    sta $0201
    lda DATA
    sta $0202
    lda STATUS
    sta $0203

    put $10                 ; inverse
    put $00
    put $00
    put $00
    put $00
    ldx #0
inverse:
    lda DATA
    sta $0204,x
    inx
    cpx #4
    bne inverse

    lda #$20                ; multiply plus one, through the mirror
    sta MIRROR
    ldy #0
mirror:
    lda factors,y
    sta MIRROR
    iny
    cpy #4
    bne mirror
    lda MIRROR
    sta $0208
    lda MIRROR
    sta $0209

    lda #$A5
    sta $020F
done:
    bra done

nmi:
irq:
    rti

factors:
    .byte $00, $40, $00, $40

cart_header "CORVID DSP1 BUS", $20, $07, $00, $03
