// Cartridge images for the loader tests: a filled image with an internal
// header at the low-ROM or high-ROM position, and the interleaved form of
// an image as a copier would have stored it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace corvid::test {

struct CartImage {
    std::vector<uint8_t> image;
    uint32_t header;  // image offset of the byte shown at $7FB0 / $FFB0

    // `base` moves the header into a later part (0x400000 for the header of
    // an extended image).
    CartImage(uint32_t size, bool high, uint8_t map_byte, uint32_t base = 0)
        : image(size), header(base + (high ? 0xFFB0 : 0x7FB0))
    {
        // Filler that scores badly as a header wherever it is read.
        for (uint32_t i = 0; i < size; i++)
            image[i] = static_cast<uint8_t>(((i * 13) ^ (i >> 11)) | 0x80);
        std::memset(&image[header], 0, 0x50);
        title("CORVID LOADER TEST");
        at(0x00) = '0';
        at(0x01) = '1';
        std::memcpy(&at(0x02), "CRVL", 4);
        at(0x25) = map_byte;
        at(0x27) = 0x0A;
        at(0x29) = 0x01;
        at(0x2A) = 0x33;
        at(0x4C) = 0x00;  // reset vector $8000
        at(0x4D) = 0x80;
        sign();
    }
    uint8_t &at(uint32_t offset) { return image[header + offset]; }
    CartImage &title(const std::string &t)
    {
        std::memset(&at(0x10), ' ', 21);
        std::memcpy(&at(0x10), t.data(), t.size());
        return *this;
    }
    // A checksum and complement that agree with each other.
    CartImage &sign()
    {
        at(0x2C) = 0x34;
        at(0x2D) = 0x12;
        at(0x2E) = 0xCB;
        at(0x2F) = 0xED;
        return *this;
    }
};

// The stored order of an interleaved dump of `units` 64 KB units: the odd
// 32 KB blocks of the real image first, then the even ones.
inline std::vector<uint8_t> Interleave(const std::vector<uint8_t> &real, uint32_t units)
{
    std::vector<uint8_t> out = real;
    for (uint32_t k = 0; k < units; k++) {
        std::memcpy(&out[(units + k) * 0x8000], &real[(2 * k) * 0x8000], 0x8000);
        std::memcpy(&out[k * 0x8000], &real[(2 * k + 1) * 0x8000], 0x8000);
    }
    return out;
}

}  // namespace corvid::test
