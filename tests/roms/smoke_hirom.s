; Smoke test, high-ROM layout.
.p816
.include "header.inc"
.include "smoke_body.inc"
cart_header "CORVID SMOKE HIROM", $21, $07, $00
