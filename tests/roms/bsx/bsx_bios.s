; A stand-in for the BS-X BIOS (1 MB, titled like it), run from the BIOS
; mapping the reset leaves. It copies a routine into PSRAM and runs it
; there; the routine opens the flash to commands, erases two blocks,
; programs a byte and reads status and identification, programs a small
; routine into flash bank $C1 and calls it twice, once through the unit and
; once from the plain flash map, and checks that plain flash is read-only.
; Back in the BIOS it asks the receiver's time channel and the MMC.
; Results in work RAM $0200:
;   $00 status after $70 ($80)     $01 the programmed byte ($5A)
;   $02 an erased byte ($FF)       $03, $04 identification ($4D, $1A)
;   $05 calls of the flash routine (2)
;   $06 the byte read through the plain map ($5A)
;   $07 the same after a write to it ($5A)
;   $08 queue of channel 0 (1)     $09 its status ($90)
;   $0A MMC register 2 ($80)       $0F $A5 when done
.p816
.include "header.inc"
.include "init.inc"

RESULTS = $7E0200
PSRAM   = $700000
MMC_FLASH_WRITES = $0C5000
MMC_APPLY = $0E5000

.segment "CODE"
reset:
    native_start
    ldx #0
:   lda #0
    sta f:RESULTS,x
    inx
    cpx #$10
    bne :-
    ldx #0
:   lda f:psram_code,x
    sta f:PSRAM,x
    inx
    cpx #psram_end - psram_code
    bne :-
    jsl PSRAM

    ; The receiver's channel 0 carries the time.
    stz $2188
    stz $2189
    lda #1
    sta $218B
    sta $218C
    lda $218A
    sta f:RESULTS+$08
    lda $218B
    sta f:RESULTS+$09
    lda f:$025000
    sta f:RESULTS+$0A

    lda #$A5
    sta f:RESULTS+$0F
    lda #$80
    sta $4200               ; NMI on
    cli
loop:
    wai
    bra loop

; Runs from PSRAM: only long addresses and branches.
psram_code:
    lda #$80
    sta f:MMC_FLASH_WRITES
    sta f:MMC_APPLY         ; the flash banks now take commands
    lda #$20                ; erase flash $00000-$0FFFF and $10000-$1FFFF
    sta f:$C00000
    lda #$D0
    sta f:$C00000
    lda #$20
    sta f:$C10000
    lda #$D0
    sta f:$C10000
    lda #$10                ; program one byte
    sta f:$C00000
    lda #$5A
    sta f:$C01234
    lda #$70                ; status
    sta f:$C00000
    lda f:$C00000
    sta f:RESULTS+$00
    lda f:$C01234
    sta f:RESULTS+$01
    lda f:$C01235
    sta f:RESULTS+$02
    lda #$75                ; identification
    sta f:$C00000
    lda f:$C0FF00
    sta f:RESULTS+$03
    lda f:$C0FF06
    sta f:RESULTS+$04
    ldx #0                  ; the flash routine into bank $C1
:   lda #$10
    sta f:$C10000
    lda f:flash_code,x
    sta f:$C10000,x
    inx
    cpx #flash_end - flash_code
    bne :-
    lda #$FF                ; back to reading
    sta f:$C00000
    jsl $C10000             ; fetched through the unit
    lda #$00
    sta f:MMC_FLASH_WRITES
    sta f:MMC_APPLY         ; plain, read-only flash again
    jsl $C10000
    lda f:$C01234
    sta f:RESULTS+$06
    lda #$00
    sta f:$C01234
    lda f:$C01234
    sta f:RESULTS+$07
    rtl
psram_end:

; Programmed into flash $10000.
flash_code:
    lda f:RESULTS+$05
    inc a
    sta f:RESULTS+$05
    rtl
flash_end:

nmi:
    pha
    lda $4210
    pla
    rti

irq:
    rti

cart_header "Satellaview BS-X", $20, $0A, $00
