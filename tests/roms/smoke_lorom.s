; Smoke test, low-ROM layout.
.p816
.include "header.inc"
.include "smoke_body.inc"
cart_header "CORVID SMOKE LOROM", $20, $07, $00
