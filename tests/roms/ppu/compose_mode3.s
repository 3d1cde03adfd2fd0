; Composition: BG mode 3: an 8-bit layer and a 4-bit one, with sprites at every priority.
MODE = 3
.include "mode_scene.inc"
