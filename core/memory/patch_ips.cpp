// IPS: "PATCH", records of (offset, count, bytes) or (offset, 0, run, value),
// then "EOF" with an optional length that shortens the image. The records
// are applied to a copy of the image, which replaces it only when the whole
// patch has been read: a patch cut short or out of bounds changes nothing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bridge/core_settings.h"
#include "memory/memmap.h"
#include "memory/patch.h"
#include "memory/patch_internal.h"
#include "memory/stream.h"

namespace {

// A big-endian number of `bytes` bytes; false when the patch ends first.
bool ReadBigEndian(Stream *stream, int bytes, uint32_t &value)
{
    value = 0;
    for (int i = 0; i < bytes; i++) {
        int c = stream->readChar();
        if (c < 0)
            return false;
        value = value << 8 | static_cast<uint32_t>(c);
    }
    return true;
}

// The patched image, grown on demand from the bytes the ROM buffer holds
// beyond the image (a patch that lengthens the image keeps them).
class ImageCopy {
public:
    explicit ImageCopy(uint32_t size) : bytes_(Memory.ROM, Memory.ROM + size) {}

    // Room for [0, end); end is at most kMaxCartridgeSize.
    uint8_t *reach(uint32_t end)
    {
        if (end > bytes_.size())
            bytes_.insert(bytes_.end(), Memory.ROM + bytes_.size(), Memory.ROM + end);
        return bytes_.data();
    }
    void commit() const
    {
        if (!bytes_.empty())
            std::memcpy(Memory.ROM, bytes_.data(), bytes_.size());
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

bool CrvApplyIPSPatch(Stream *stream, uint32_t headerOffset, uint32_t *romSize)
{
    char magic[5];
    if (stream->read(magic, 5) != 5 || std::memcmp(magic, "PATCH", 5) != 0)
        return false;

    ImageCopy image(std::min(*romSize, kMaxCartridgeSize));
    uint32_t size = *romSize;
    std::vector<uint8_t> record(0xFFFF);
    for (;;) {
        uint32_t offset;
        if (!ReadBigEndian(stream, 3, offset))
            return false;
        if (offset == 0x454F46) {
            uint32_t length;
            // The optional length counts the copier header too.
            if (ReadBigEndian(stream, 3, length) && length >= headerOffset && length - headerOffset < size)
                size = length - headerOffset;
            image.commit();
            *romSize = size;
            CoreSettings.AppliedPatchKind = 1;
            return true;
        }
        // Offsets count the copier header; one inside it lies before the image.
        if (offset < headerOffset)
            return false;
        uint32_t position = offset - headerOffset;
        uint32_t count;
        if (!ReadBigEndian(stream, 2, count))
            return false;
        uint32_t end;
        if (count > 0) {
            end = position + count;
            if (end > kMaxCartridgeSize || stream->read(record.data(), count) != count)
                return false;
            std::memcpy(image.reach(end) + position, record.data(), count);
        } else {
            uint32_t run, value;
            if (!ReadBigEndian(stream, 2, run) || !ReadBigEndian(stream, 1, value))
                return false;
            end = position + run;
            if (end > kMaxCartridgeSize)
                return false;
            std::memset(image.reach(end) + position, static_cast<int>(value), run);
        }
        if (end > size)
            size = end;
    }
}
