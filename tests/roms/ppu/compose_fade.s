; Composition: BG mode 1 with the brightness changed on every line by HDMA,
; a full add of the sub screen (capped while no line was at full
; brightness) and black outside a window, with sprites at every priority.
MODE = 1
MATH = 3
FADE = 1
.include "mode_scene.inc"
