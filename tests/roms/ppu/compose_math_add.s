; Composition: BG mode 1 with half add of the sub screen on BG2, with sprites at every priority.
MODE = 1
MATH = 1
.include "mode_scene.inc"
