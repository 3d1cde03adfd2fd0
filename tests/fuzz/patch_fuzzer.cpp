// libFuzzer target for the IPS, BPS and UPS appliers. The first input byte
// picks the format (bits 0-1), a copier-header offset (bit 2) and whether
// to repair the BPS/UPS footer CRCs (bit 3) so that the actions and records
// behind the checks are reached; the rest is the patch. Whatever the patch,
// nothing outside the image may change, the size stays within the buffer,
// and a failed patch leaves the image as it was.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bridge/core_settings.h"
#include "memory/memmap.h"
#include "memory/patch.h"
#include "memory/stream.h"

namespace {

constexpr uint32_t kImageSize = 0x10000;
constexpr uint32_t kGuard = 256;

std::vector<uint8_t> Image()
{
    std::vector<uint8_t> image(kImageSize);
    for (uint32_t i = 0; i < kImageSize; i++)
        image[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    return image;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void PutLE32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = CrvInitMemory();
    static const std::vector<uint8_t> image = Image();
    if (!ready || size < 1)
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> patch(data + 1, data + size);
    const uint32_t imageCRC = static_cast<uint32_t>(crc32(0, image.data(), kImageSize));
    if ((mode & 8) && patch.size() >= 12) {
        PutLE32(&patch[patch.size() - 12], imageCRC);
        PutLE32(&patch[patch.size() - 4], static_cast<uint32_t>(crc32(0, patch.data(), patch.size() - 4)));
    }

    static const CrvPatchApplier appliers[] = {CrvApplyIPSPatch, CrvApplyBPSPatch, CrvApplyUPSPatch, CrvApplyIPSPatch};
    const int kind = mode & 3;
    std::memcpy(Memory.ROM, image.data(), kImageSize);
    uint8_t guard[kGuard];
    std::memcpy(guard, Memory.ROM - kGuard, kGuard);
    uint32_t romSize = kImageSize;
    CoreSettings.AppliedPatchKind = 0;

    MemoryStream stream(patch.data(), patch.size());
    bool ok = appliers[kind](&stream, mode & 4 ? 512 : 0, &romSize);

    Require(romSize <= 0xC00000);
    Require(std::memcmp(guard, Memory.ROM - kGuard, kGuard) == 0);
    for (uint32_t i = 0xC00000; i < kMaxImageSize; i++)
        Require(Memory.ROM[i] == 0);
    if (!ok) {
        Require(romSize == kImageSize);
        Require(std::memcmp(Memory.ROM, image.data(), kImageSize) == 0);
        Require(CoreSettings.AppliedPatchKind == 0);
    }
    // Clear what may have been written past the image for the next input:
    // BPS and UPS write below the larger size, an applied IPS patch below
    // the largest size it reached, which an end-record length may have cut
    // again.
    uint32_t touched = romSize > kImageSize ? romSize : kImageSize;
    if ((kind == 0 || kind == 3) && ok)
        touched = 0xC00000;
    std::memset(Memory.ROM + kImageSize, 0, touched - kImageSize);
    return 0;
}
