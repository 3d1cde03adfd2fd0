; Rendering workload for corvid-bench: a Mode 7 plane in perspective, its
; matrix loaded on every line by two HDMA channels, scrolling each frame.
SCROLLING = 1
.include "mode7_plane.inc"
