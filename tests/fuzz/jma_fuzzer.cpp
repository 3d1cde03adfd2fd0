// libFuzzer target for the JMA reader. Bit 0 of the first input byte repairs
// the chunk CRC-32 values, so that the decoder behind the checks is reached;
// the rest is the archive, handed to the reader through a memory file.
// Whatever the archive, the reader either succeeds or throws a JMAError
// value, and never writes past the buffer it is given.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "memory/byte_order.h"
#include "memory/crc32.h"
#include "memory/jma.h"

namespace {

constexpr size_t kGuard = 64;
constexpr uint64_t kMaxWork = 1 << 20;  // keeps each run quick

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void RepairChunkCrcs(std::vector<uint8_t> &a)
{
    if (a.size() < 10 || CrvLoadBE32(&a[6]) == 0)
        return;
    size_t pos = 10;
    while (pos + 4 <= a.size()) {
        uint64_t length = CrvLoadBE32(&a[pos]);
        if (pos + 8 + length > a.size())
            return;
        uint32_t crc = computeCrc32(&a[pos + 4], size_t(length), 0xFFFFFFFF);
        for (int i = 0; i < 4; i++)
            a[pos + 4 + length + i] = uint8_t(crc >> (24 - 8 * i));
        pos += 8 + length;
    }
}

// The buffer is filled with a marker; the bytes past `size` must keep it.
std::vector<uint8_t> Guarded(size_t size) { return std::vector<uint8_t>(size + kGuard, 0xA5); }

bool GuardIntact(const std::vector<uint8_t> &buffer)
{
    for (size_t i = buffer.size() - kGuard; i < buffer.size(); i++)
        if (buffer[i] != 0xA5)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint8_t> archive(data + 1, data + size);
    if (data[0] & 1)
        RepairChunkCrcs(archive);

    static int fd = memfd_create("jma-fuzz", 0);
    Require(fd >= 0);
    Require(ftruncate(fd, 0) == 0);
    Require(pwrite(fd, archive.data(), archive.size(), 0) == ssize_t(archive.size()));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    try {
        JMAArchive reader(path);
        std::vector<JMAFileInfo> list = reader.listMembers();
        uint64_t total = 0;
        for (const JMAFileInfo &member : list)
            total += member.size;
        // A chunk decodes whole, so every extraction may cost the total.
        if (total > kMaxWork)
            return 0;
        for (const JMAFileInfo &member : list) {
            std::vector<uint8_t> buffer = Guarded(member.size);
            try {
                reader.extractMember(member.name, buffer.data(), member.size);
            } catch (JMAError) {
            }
            Require(GuardIntact(buffer));
        }
        std::vector<uint8_t> all = Guarded(size_t(total));
        try {
            reader.decompressAll(all.data(), size_t(total));
        } catch (JMAError) {
        }
        Require(GuardIntact(all));
    } catch (JMAError) {
    }
    return 0;
}
