// Keeping battery RAM, clock data and memory packs on disk byte for byte
// (never compressed): a write never leaves a half-written file behind. They
// are opened as every user's file is (host/files.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/files.h"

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
