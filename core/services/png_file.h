// RGB565 pictures as PNG files, through libpng: 8 bits per sample, each
// channel widened by repeating its top bits, with the significant bits
// recorded in an sBIT chunk.
#pragma once
#include <cstdint>
#include <string>

// green_bits 6 keeps every bit of the picture; 5 drops green's lowest bit so
// that all three channels have the same depth (screenshots).
// The file is written beside `path` and renamed over it only when whole;
// false, with `path` untouched and `error` saying why, on any failure.
bool CrvWritePNGFile(const std::string &path, const uint16_t *pixels, int width, int height, int pitch_pixels,
                     int green_bits, std::string &error);
