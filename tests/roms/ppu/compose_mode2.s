; Composition: BG mode 2: two 4-bit layers with offset per tile (BG3's map empty), with sprites at every priority.
MODE = 2
.include "mode_scene.inc"
