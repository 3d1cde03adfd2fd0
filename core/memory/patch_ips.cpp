// IPS: "PATCH", records of (offset, count, bytes) or (offset, 0, run, value),
// then "EOF" with an optional length that shortens the image.
#include <cstring>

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

}  // namespace

bool CrvApplyIPSPatch(Stream *stream, uint32_t headerOffset, uint32_t *romSize)
{
    char magic[5];
    if (stream->read(magic, 5) != 5 || std::memcmp(magic, "PATCH", 5) != 0)
        return false;

    static uint8_t record[0xFFFF];
    uint8_t *rom = Memory.ROM;
    for (;;) {
        uint32_t offset;
        if (!ReadBigEndian(stream, 3, offset))
            return false;
        if (offset == 0x454F46) {
            uint32_t length;
            // The optional length counts the copier header too.
            if (ReadBigEndian(stream, 3, length) && length >= headerOffset && length - headerOffset < *romSize)
                *romSize = length - headerOffset;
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
            if (end > kMaxCartridgeSize)
                return false;
            // A record cut short by the end of the patch writes nothing.
            if (stream->read(record, count) != count)
                return false;
            std::memcpy(rom + position, record, count);
        } else {
            uint32_t run, value;
            if (!ReadBigEndian(stream, 2, run) || !ReadBigEndian(stream, 1, value))
                return false;
            end = position + run;
            if (end > kMaxCartridgeSize)
                return false;
            std::memset(rom + position, static_cast<int>(value), run);
        }
        if (end > *romSize)
            *romSize = end;
    }
}
