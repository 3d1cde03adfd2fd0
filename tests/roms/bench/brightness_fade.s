; Rendering workload for corvid-bench: the game screen with the brightness
; written by HDMA on every line and faded each frame (see game_scene.inc).
FADE = 1
.include "game_scene.inc"
