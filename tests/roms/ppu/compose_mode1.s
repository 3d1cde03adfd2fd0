; Composition: BG mode 1: two 4-bit layers and a 2-bit one, with sprites at every priority.
MODE = 1
.include "mode_scene.inc"
