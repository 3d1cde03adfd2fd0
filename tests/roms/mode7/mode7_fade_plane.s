; The still Mode 7 plane in perspective with the brightness changed on every
; line by HDMA.
FADE = 1
.include "mode7_plane.inc"
