; GSU code the main CPU puts into the chip's cache: two 16-byte cache lines,
; each a short program ending with STOP, copied to $3100-$311F with MVN while
; GO is clear. SCMR is never written (the chip has neither ROM nor RAM) and
; PBR stays 0, where the ROM holds this CPU code, not the programs. The CPU
; starts the first program (R15 = $0000), waits for GO to drop and reads R1
; and SFR, then starts the second one (R15 = $0010) and does the same.
;   $0000-$0001  R1 after the first program ($0000)
;   $0002-$0003  SFR after it (Z and CY set, S and OV clear)
;   $0004-$0005  R1 after the second program ($FFFF)
;   $0006-$0007  SFR after it (S and OV set, Z and CY clear)
;   $0200        $A5 once both have run
.p816
.include "header.inc"
.include "init.inc"
.include "gsu.inc"

DONE = $0200

.segment "CODE"
reset:
    native_start
    stz DONE
    lda #$80
    sta $2100
    sta $3037               ; no IRQ at STOP

    ; The two lines into the cache (GO is clear after reset).
    rep #$30
    .a16
    .i16
    lda #32 - 1
    ldx #.loword(cache_lines)
    ldy #$3100
    mvn $00, $00            ; data bank 0 after it, as before
    sep #$20
    .a8

    rep #$20
    .a16
    lda #$0000
    sta $301E               ; the high byte's write starts the chip
    sep #$20
    .a8
:   lda $3030
    and #$20
    bne :-
    rep #$20
    .a16
    lda $3002
    sta $0000
    lda $3030
    sta $0002

    lda #$0010
    sta $301E
    sep #$20
    .a8
:   lda $3030
    and #$20
    bne :-
    rep #$20
    .a16
    lda $3002
    sta $0004
    lda $3030
    sta $0006
    sep #$20
    .a8
    lda #$A5
    sta DONE
forever:
    bra forever

nmi:
irq:
    rti

.segment "RODATA"
; Line 0 (addresses $0000-$000F): R1 := 5 - 5.
cache_lines:
    gsu_ibt 1, 5
    gsu_with 1
    gsu_sub 1
    gsu_stop
    gsu_nop
    .res 16 - 6, $01
; Line 1 ($0010-$001F): R1 := $7FFF - $8000.
    gsu_iwt 1, $7FFF
    gsu_iwt 2, $8000
    gsu_with 1
    gsu_sub 2
    gsu_stop
    gsu_nop
    .res 16 - 10, $01

cart_header "CORVID SUPERFX CACHE", $20, $07, $05, $13, $05
