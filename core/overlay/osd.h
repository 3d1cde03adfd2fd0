// The core's own on-screen display: text in a built-in bitmap font, the queue
// of short messages, the image shown beside them, and the end-of-frame
// overlay (clock, frame rate, netplay figures, controller lines, messages).
#pragma once
#include <cstdint>
#include <ctime>

#include "host/video.h"

// Glyphs of codes 32-255: 14 groups of 16 codes, 10 rows of 128 characters
// per group ('#' text colour, '.' black outline, ' ' transparent).
extern const char *const OSDFont[14][10];
// Left and right trims in columns of each code from 32.
extern const uint8_t OSDFontTrims[224][2];

void CrvDrawText(const char *text, int32_t row, int32_t x, bool wrap, int32_t monospace);
// The end-of-frame overlay; now is the wall clock (seconds), for the clock
// and the frame rate.
void CrvDrawOSD(time_t now);
// The end-of-frame overlay stamped into the frame, the picture under it kept
// first (only when there is text) so a paused frame can be stamped again.
void CrvStampOSD(time_t now);
// The frame buffer holds a new picture with no text stamped into it.
void CrvForgetStampedFrame();

// The 23-character controller line of a joypad ("#port id:" and its buttons).
void CrvFormatJoypadLine(char line[24], int port, int joypad, uint16_t buttons);
