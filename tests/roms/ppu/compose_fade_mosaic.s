; Composition: mosaic on BG1 and BG2 with a half add of the sub screen and
; the brightness changed on every line.
MODE = 1
MATH = 1
MOSAIC = 1
FADE = 1
.include "mode_scene.inc"
