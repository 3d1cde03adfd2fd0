; Composition: BG mode 5: hires, a 4-bit layer and a 2-bit one, with sprites at every priority.
MODE = 5
.include "mode_scene.inc"
