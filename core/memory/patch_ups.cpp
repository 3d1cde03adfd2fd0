// UPS: XOR records between an input and an output image; the same patch
// turns either into the other. The result is built aside and replaces the
// ROM only when its CRC-32 is the one the patch promises.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "memory/crc32.h"
#include "memory/memmap.h"
#include "memory/patch.h"
#include "memory/patch_internal.h"

bool CrvApplyUPSPatch(Stream *stream, uint32_t, uint32_t *romSize)
{
    LoadedPatch patch;
    if (!CrvLoadCheckedPatch(stream, "UPS1", 18, patch))
        return false;
    const uint32_t input = patch.sourceCRC;
    const uint32_t output = patch.targetCRC;
    const bool checked = !CoreSettings.IgnorePatchChecksums;
    const uint32_t before = computeCrc32(Memory.ROM, *romSize, 0xFFFFFFFF);
    if (checked && before != input && before != output)
        return false;
    const uint8_t *data = patch.bytes.data();
    const size_t footerStart = patch.footerStart;

    size_t pos = 4;
    uint64_t inputSize, outputSize;
    if (!CrvDecodePatchNumber(data, footerStart, pos, inputSize) ||
        !CrvDecodePatchNumber(data, footerStart, pos, outputSize))
        return false;
    // Applied to its output, the patch gives the input back.
    const uint64_t newSize = *romSize == inputSize ? outputSize : inputSize;
    if (newSize > kMaxCartridgeSize)
        return false;

    const size_t oldSize = *romSize;
    const size_t keep = std::min<size_t>(oldSize, newSize);
    std::vector<uint8_t> image(std::max<size_t>(oldSize, newSize), 0);
    std::memcpy(image.data(), Memory.ROM, keep);

    uint64_t position = 0;
    while (pos < footerStart) {
        uint64_t skip;
        if (!CrvDecodePatchNumber(data, footerStart, pos, skip))
            return false;
        position += skip;
        if (position >= kMaxCartridgeSize)
            break;  // nothing may be written there
        while (pos < footerStart) {
            uint8_t x = data[pos++];
            if (position < image.size())
                image[position] ^= x;
            position++;
            if (x == 0 || position >= kMaxCartridgeSize)
                break;
        }
    }

    const uint32_t after = checked ? computeCrc32(image.data(), newSize, 0xFFFFFFFF) : 0;
    if (checked && !((before == input && after == output) || (before == output && after == input))) {
        CrvLog("WARNING: UPS patching failed.");
        CrvLog("ROM has not been altered.");
        return false;
    }
    std::memcpy(Memory.ROM, image.data(), newSize);
    // Bytes the image no longer covers are cleared, as when patching in place.
    if (oldSize > newSize)
        std::memset(Memory.ROM + newSize, 0, oldSize - newSize);
    *romSize = static_cast<uint32_t>(newSize);
    CoreSettings.AppliedPatchKind = 3;
    return true;
}
