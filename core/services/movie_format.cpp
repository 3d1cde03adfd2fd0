// The movie file's header and sample layout.
#include <cstring>

#include "input/controls.h"
#include "services/movie.h"

namespace {

// Every header starts with these four bytes; without them the parse fails with -1.
constexpr uint8_t kMagic[4] = {'Q', 'L', 'R', 0x1A};

// Little-endian; the top byte is widened before its shift so that a top byte of 0x80 or more does
// not overflow int. Bytes 01 02 00 00 give 513.
uint32_t Get32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void Put32(uint8_t *p, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        p[k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

// Returns -1 for a short buffer or wrong magic, -2 for any version but 4 or 5, else 1; h is
// cleared first, so fields not read here stay zero.
int CrvParseMovieHeader(const uint8_t *bytes, size_t size, MovieFileHeader &h)
{
    if (size < kMovieHeaderSize || std::memcmp(bytes, kMagic, 4) != 0)
        return -1;
    h = {};
    h.version = Get32(bytes + 4);
    if (h.version != 4 && h.version != 5)
        return -2;
    h.movie_id = Get32(bytes + 8);
    h.rerecord_count = Get32(bytes + 12);
    h.frame_count = Get32(bytes + 16);
    h.controller_mask = bytes[20];
    h.options = bytes[21];
    h.sync_flags = bytes[23];
    h.state_offset = Get32(bytes + 24);
    h.input_offset = Get32(bytes + 28);
    h.sample_count = Get32(bytes + 32);
    // A header with 90 samples and 100 frames reads as 100 samples.
    if (h.sample_count < h.frame_count)
        h.sample_count = h.frame_count;
    for (int port = 0; port < 2; port++) {
        h.port_type[port] = bytes[36 + port];
        std::memcpy(h.port_ids[port], bytes + 38 + 4 * port, 4);
    }
    return 1;
}

void CrvPackMovieHeader(const MovieFileHeader &h, uint8_t out[kMovieHeaderSize])
{
    // Byte 22 and all bytes past the port ids stay zero.
    std::memset(out, 0, kMovieHeaderSize);
    std::memcpy(out, kMagic, 4);
    Put32(out + 4, h.version);
    Put32(out + 8, h.movie_id);
    Put32(out + 12, h.rerecord_count);
    Put32(out + 16, h.frame_count);
    out[20] = h.controller_mask;
    out[21] = h.options;
    out[23] = h.sync_flags;
    Put32(out + 24, h.state_offset);
    Put32(out + 28, h.input_offset);
    Put32(out + 32, h.sample_count);
    for (int port = 0; port < 2; port++) {
        out[36 + port] = h.port_type[port];
        std::memcpy(out + 38 + 4 * port, h.port_ids[port], 4);
    }
}

uint32_t CrvMovieExtraSize(uint8_t port_type)
{
    switch (port_type) {
    case CtlMouse: return 5;
    case CtlSuperScope: return 6;
    case CtlJustifier: return 11;
    default: return 0;
    }
}

// Two bytes per set mask bit plus each port's device bytes: mask 0x03 with a mouse on port 0 gives
// 4 + 5 = 9.
uint32_t CrvMovieSampleSize(uint8_t mask, const uint8_t port_type[2])
{
    uint32_t size = 2 * static_cast<uint32_t>(__builtin_popcount(mask));
    return size + CrvMovieExtraSize(port_type[0]) + CrvMovieExtraSize(port_type[1]);
}
