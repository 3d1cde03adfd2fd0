// libFuzzer target for the LZMA decoder. The first three input bytes give
// the output size (below 1 MiB); the rest is a framed stream. Whatever the
// stream, decoding ends and writes nothing past the output buffer.
#include <cstdlib>
#include <vector>

#include "memory/lzma_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t guard = 64;
    const size_t output = (size_t(data[0]) << 16 | size_t(data[1]) << 8 | data[2]) & 0xFFFFF;
    std::vector<uint8_t> buffer(output + guard, 0xA5);
    CrvDecodeLzmaBuffer(data + 3, int(size - 3), buffer.data(), int(output));
    for (size_t i = output; i < buffer.size(); i++)
        if (buffer[i] != 0xA5)
            std::abort();
    return 0;
}
