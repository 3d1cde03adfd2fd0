; Composition: BG mode 3 with BG1 in direct colour, the fixed colour
; subtracted inside two windows and the brightness changed on every line.
MODE = 3
MATH = 2
DIRECT = 1
FADE = 1
.include "mode_scene.inc"
