; Composition: BG mode 6: one hires 4-bit layer with offset per tile, with sprites at every priority.
MODE = 6
.include "mode_scene.inc"
