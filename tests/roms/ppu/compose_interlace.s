; Composition: BG mode 5 interlaced (448 lines), with sprites at every priority.
MODE = 5
INTERLACE = 1
.include "mode_scene.inc"
