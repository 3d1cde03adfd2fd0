; Composition: BG mode 0: four 2-bit layers, with sprites at every priority.
MODE = 0
.include "mode_scene.inc"
