// What the current OpenGL context offers: its version, and whether sRGB and
// floating-point render targets may be used. The version is measured once
// and then kept for the life of the process.
#pragma once

int gl_version_number();
bool gl_srgb_supported();
bool gl_float_textures_supported();

// The rules behind the three, on given texts: "%d.%d" read into major and
// minor (left as they are when the text does not start with two numbers),
// and a null extension text counting as empty.
int gl_parse_version(const char *version, int &major, int &minor);
bool gl_srgb_supported_by(int version, const char *extensions);
bool gl_float_textures_supported_by(int version, const char *extensions);
