// The user's files as a host reads them: regular files only, never
// blocking on a FIFO, with the reason of a failure in words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Why a file could not be had.
enum class CrvFileProblem {
    None,
    Missing,     // "not found": the one case that is not a fault of the file
    NotAFile,    // a folder, FIFO, device or socket
    Unreadable,  // no permission, an I/O error ...
    TooLarge,
};

struct CrvFileError {
    CrvFileProblem problem = CrvFileProblem::None;
    std::string reason;  // "not found", "not a file", "permission denied" or the system's text

    void set(CrvFileProblem p, const std::string &why)
    {
        problem = p;
        reason = why;
    }
};

// A file descriptor open for reading when `path` is a regular file (a link
// to one counts); -1 with `error` filled otherwise. Opening never blocks.
int CrvOpenRegularFile(const std::string &path, CrvFileError &error);

// Reads up to `capacity` bytes; the count read, or -1 with `error` filled
// (Missing when there is no such file).
int64_t CrvReadRawFile(const std::string &path, uint8_t *data, size_t capacity, CrvFileError &error);
