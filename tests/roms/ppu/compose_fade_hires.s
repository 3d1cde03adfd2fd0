; Composition: hires BG mode 5 with the brightness changed on every line.
MODE = 5
FADE = 1
.include "mode_scene.inc"
