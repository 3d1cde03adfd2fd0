; Composition: BG mode 4: an 8-bit layer and a 2-bit one, offset per tile, with sprites at every priority.
MODE = 4
.include "mode_scene.inc"
