// Opening the user's files safely (regular files only, never blocking on a
// FIFO, with the reason of a failure in words), and keeping battery RAM,
// clock data and memory packs on disk byte for byte (never compressed): a
// write never leaves a half-written file behind.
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

// Writes `size` bytes to a new file beside `path` and renames it over
// `path`; false (with `path` unchanged, and `why` saying why when given) on
// any failure. A link is written through: its target is replaced, the link
// kept. A file marked with CrvKeepUnreadFile is never replaced.
bool CrvReplaceRawFile(const std::string &path, const void *data, size_t size, std::string *why = nullptr);

// A file that exists but could not be read may hold the player's only copy
// of a save: it is not written over for the rest of the session. A later
// read that succeeds lifts the mark.
void CrvKeepUnreadFile(const std::string &path);
void CrvReleaseUnreadFile(const std::string &path);
bool CrvIsKeptUnreadFile(const std::string &path);

// The system's text for an errno value, in the words the messages use.
std::string CrvDescribeFileErrno(int error);
