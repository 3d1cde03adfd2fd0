#include "memory/raw_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace {

// Files whose read failed in this session, by their resolved name.
std::set<std::string> &KeptFiles()
{
    static std::set<std::string> kept;
    return kept;
}

// One name per file on disk: links and "." or ".." steps resolved.
std::string FileIdentity(const std::string &path)
{
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}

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

// Where a write to `path` must land: the final target of a link.
std::string WriteTarget(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    return FileIdentity(path);
}

bool Fail(std::string *why, const std::string &text)
{
    if (why)
        *why = text;
    return false;
}

}  // namespace

std::string CrvDescribeFileErrno(int error)
{
    switch (error) {
    case ENOENT: return "not found";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "not a file";
    default: return std::strerror(error);
    }
}

int CrvOpenRegularFile(const std::string &path, CrvFileError &error)
{
    if (path.empty()) {
        error.set(CrvFileProblem::Missing, "not found");
        return -1;
    }
    // Checked before opening: opening a FIFO for reading waits for a writer.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        int e = errno;
        error.set(e == ENOENT || e == ENOTDIR ? CrvFileProblem::Missing : CrvFileProblem::Unreadable,
                  CrvDescribeFileErrno(e == ENOTDIR ? ENOENT : e));
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error.set(CrvFileProblem::NotAFile, "not a file");
        return -1;
    }
    // Non-blocking and checked again, in case the name changed in between.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int e = errno;
        error.set(e == ENOENT ? CrvFileProblem::Missing : CrvFileProblem::Unreadable, CrvDescribeFileErrno(e));
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error.set(CrvFileProblem::NotAFile, "not a file");
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    error = {};
    return fd;
}

int64_t CrvReadRawFile(const std::string &path, uint8_t *data, size_t capacity, CrvFileError &error)
{
    int fd = CrvOpenRegularFile(path, error);
    if (fd < 0)
        return -1;
    size_t got = 0;
    while (got < capacity) {
        ssize_t n = ::read(fd, data + got, capacity - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error.set(CrvFileProblem::Unreadable, CrvDescribeFileErrno(errno));
            ::close(fd);
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return static_cast<int64_t>(got);
}

void CrvKeepUnreadFile(const std::string &path)
{
    if (!path.empty())
        KeptFiles().insert(FileIdentity(path));
}

void CrvReleaseUnreadFile(const std::string &path)
{
    if (!path.empty())
        KeptFiles().erase(FileIdentity(path));
}

bool CrvIsKeptUnreadFile(const std::string &path)
{
    if (path.empty() || KeptFiles().empty())
        return false;
    // Once it is gone there is nothing left to protect.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        return false;
    return KeptFiles().count(FileIdentity(path)) != 0;
}

bool CrvReplaceRawFile(const std::string &path, const void *data, size_t size, std::string *why)
{
    if (path.empty())
        return Fail(why, "no file name");
    if (CrvIsKeptUnreadFile(path))
        return Fail(why, "it could not be read, so it is kept as it is");
    const std::string target = WriteTarget(path);
    std::vector<char> temp = TemporaryName(target);
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return Fail(why, CrvDescribeFileErrno(errno));

    int failure = 0;
    const uint8_t *p = static_cast<const uint8_t *>(data);
    size_t left = size;
    while (!failure && left > 0) {
        ssize_t put = ::write(fd, p, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            failure = put < 0 ? errno : ENOSPC;
            break;
        }
        p += put;
        left -= static_cast<size_t>(put);
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat old;
    mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (!failure && ::fchmod(fd, mode) != 0)
        failure = errno;
    if (!failure && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (!failure && std::rename(temp.data(), target.c_str()) != 0)
        failure = errno;
    if (failure) {
        ::unlink(temp.data());
        return Fail(why, CrvDescribeFileErrno(failure));
    }
    return true;
}
