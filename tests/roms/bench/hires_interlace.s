; Rendering workload for corvid-bench: BG mode 5 interlaced (512 x 448),
; both layers and sprites on, BG1 and BG2 scrolling each frame.
MODE = 5
INTERLACE = 1
SCROLLING = 1
.include "mode_scene.inc"
