; Rendering workload for corvid-bench: a game screen (see game_scene.inc).
.include "game_scene.inc"
