// Battery RAM, clock data and memory packs are kept on disk byte for byte
// (never compressed), and a write never leaves a half-written file behind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reads up to `capacity` bytes; the count read, or -1 when the file does
// not open.
int64_t CrvReadRawFile(const std::string &path, uint8_t *data, size_t capacity);

// Writes `size` bytes to a new file beside `path` and renames it over
// `path`; false (with `path` unchanged) on any failure.
bool CrvReplaceRawFile(const std::string &path, const void *data, size_t size);
