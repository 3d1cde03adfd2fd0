#include "memory/raw_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <vector>

int64_t CrvReadRawFile(const std::string &path, uint8_t *data, size_t capacity)
{
    if (path.empty())
        return -1;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return -1;
    size_t got = std::fread(data, 1, capacity, file);
    std::fclose(file);
    return static_cast<int64_t>(got);
}

namespace {

// The new file's name: beside the old one, so that the rename stays on one
// file system, and the old name with a unique suffix, cut short where the
// suffix would make it longer than a folder entry may be.
std::vector<char> TemporaryName(const std::string &path)
{
    constexpr char kSuffix[] = ".XXXXXX";
    constexpr size_t kNameRoom = NAME_MAX - (sizeof kSuffix - 1);
    size_t slash = path.rfind('/');
    size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    size_t keep = std::min(path.size(), name_start + kNameRoom);
    std::vector<char> temp(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(keep));
    temp.insert(temp.end(), kSuffix, kSuffix + sizeof kSuffix);
    return temp;
}

}  // namespace

bool CrvReplaceRawFile(const std::string &path, const void *data, size_t size)
{
    if (path.empty())
        return false;
    std::vector<char> temp = TemporaryName(path);
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;

    bool ok = true;
    const uint8_t *p = static_cast<const uint8_t *>(data);
    size_t left = size;
    while (ok && left > 0) {
        ssize_t put = ::write(fd, p, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ok = false;
            break;
        }
        p += put;
        left -= static_cast<size_t>(put);
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat old;
    mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (ok && ::fchmod(fd, mode) != 0)
        ok = false;
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(temp.data(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlink(temp.data());
    return ok;
}
