// BPS: the target is built aside from the source (the ROM) and the patch's
// actions, and replaces the ROM only when every check passes.
#include <cstring>
#include <vector>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "memory/memmap.h"
#include "memory/patch.h"
#include "memory/crc32.h"
#include "memory/patch_internal.h"

namespace {

enum BPSAction { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

// Moves a copy's relative offset by the signed delta coded next (bit 0 the
// sign, the rest the distance); false unless `length` bytes from the new
// offset lie inside [0, limit).
bool MoveRelative(const uint8_t *data, size_t end, size_t &pos, int64_t &relative, uint64_t length, uint64_t limit)
{
    uint64_t coded;
    if (!CrvDecodePatchNumber(data, end, pos, coded))
        return false;
    int64_t distance = static_cast<int64_t>(coded >> 1);
    relative += coded & 1 ? -distance : distance;
    return relative >= 0 && static_cast<uint64_t>(relative) + length <= limit;
}

// Runs the actions in data[pos, end) into target; false on any action that
// would leave the target, the ROM buffer or the patch data.
bool BuildTarget(const uint8_t *data, size_t pos, size_t end, std::vector<uint8_t> &target)
{
    const uint8_t *source = Memory.ROM;
    const uint64_t sourceCapacity = kMaxImageSize;
    const uint64_t targetSize = target.size();
    uint64_t output = 0;
    int64_t sourceRelative = 0;
    int64_t targetRelative = 0;
    while (pos < end) {
        uint64_t coded;
        if (!CrvDecodePatchNumber(data, end, pos, coded))
            return false;
        uint64_t length = (coded >> 2) + 1;
        if (length > targetSize - output)
            return false;
        switch (coded & 3) {
        case SourceRead:
            if (output + length > sourceCapacity)
                return false;
            std::memcpy(target.data() + output, source + output, length);
            break;
        case TargetRead:
            if (length > end - pos)
                return false;
            std::memcpy(target.data() + output, data + pos, length);
            pos += length;
            break;
        case SourceCopy:
            if (!MoveRelative(data, end, pos, sourceRelative, length, sourceCapacity))
                return false;
            std::memcpy(target.data() + output, source + sourceRelative, length);
            sourceRelative += static_cast<int64_t>(length);
            break;
        case TargetCopy:
            if (!MoveRelative(data, end, pos, targetRelative, length, targetSize))
                return false;
            // Byte by byte: the copy may overlap its own output.
            for (uint64_t i = 0; i < length; i++)
                target[output + i] = target[targetRelative + i];
            targetRelative += static_cast<int64_t>(length);
            break;
        }
        output += length;
    }
    return true;
}

}  // namespace

bool CrvApplyBPSPatch(Stream *stream, uint32_t, uint32_t *romSize)
{
    LoadedPatch patch;
    if (!CrvLoadCheckedPatch(stream, "BPS1", 19, patch))
        return false;
    const bool checked = !CoreSettings.IgnorePatchChecksums;
    if (checked && computeCrc32(Memory.ROM, *romSize, 0xFFFFFFFF) != patch.sourceCRC)
        return false;
    const uint8_t *data = patch.bytes.data();
    const size_t footerStart = patch.footerStart;

    size_t pos = 4;
    uint64_t sourceSize, targetSize, metadataSize;
    if (!CrvDecodePatchNumber(data, footerStart, pos, sourceSize) ||
        !CrvDecodePatchNumber(data, footerStart, pos, targetSize) ||
        !CrvDecodePatchNumber(data, footerStart, pos, metadataSize))
        return false;
    if (metadataSize > footerStart - pos || targetSize > kMaxCartridgeSize)
        return false;
    pos += metadataSize;

    std::vector<uint8_t> target(targetSize, 0);
    if (!BuildTarget(data, pos, footerStart, target))
        return false;
    if (checked && computeCrc32(target.data(), target.size(), 0xFFFFFFFF) != patch.targetCRC) {
        CrvLog("WARNING: BPS patching failed.");
        CrvLog("ROM has not been altered.");
        return false;
    }
    if (!target.empty())
        std::memcpy(Memory.ROM, target.data(), target.size());
    *romSize = static_cast<uint32_t>(targetSize);
    CoreSettings.AppliedPatchKind = 2;
    return true;
}
