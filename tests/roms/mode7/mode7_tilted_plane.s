; A still Mode 7 plane in perspective, its matrix loaded per line by HDMA.
.include "mode7_plane.inc"
