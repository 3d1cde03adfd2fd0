; Composition: BG mode 1 with 4x4 mosaic on BG1 and BG2, with sprites at every priority.
MODE = 1
MOSAIC = 1
.include "mode_scene.inc"
