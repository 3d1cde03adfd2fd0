; Composition: BG mode 1 subtracting the fixed colour inside two windows, BG3 hidden in window 2, with sprites at every priority.
MODE = 1
MATH = 2
.include "mode_scene.inc"
