// The ROM member of a ZIP archive: which member is the game, and the joining
// of dumps split over numbered members (GAME.1, GAME.2 ... or SF32104A.078,
// SF32104B.078 ...). Also run by the game library on its own thread, so it
// keeps every result in the caller's records.
#include <minizip/unzip.h>
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "memory/loader_internal.h"
#include "memory/rom_loader.h"

namespace {

bool EndsWithNoCase(const std::string &text, const char *suffix)
{
    size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The current member's full name and sizes.
bool MemberInfo(unzFile zip, unz_file_info &info, std::string &name)
{
    if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name.assign(info.size_filename, '\0');
    if (info.size_filename == 0)
        return true;
    return unzGetCurrentFileInfo(zip, &info, name.data(), info.size_filename, nullptr, 0, nullptr, 0) == UNZ_OK;
}

enum class MemberRead { Read, NotOpened, Bad };

// Reads the whole current member; a short read or a CRC error is Bad.
MemberRead ReadMember(unzFile zip, uint8_t *out, uint32_t size)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return MemberRead::NotOpened;
    uint32_t done = 0;
    while (done < size) {
        int got = unzReadCurrentFile(zip, out + done, size - done);
        if (got <= 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    // A member longer than its entry says is not taken cut short.
    uint8_t extra;
    bool longer = done == size && unzReadCurrentFile(zip, &extra, 1) > 0;
    int closed = unzCloseCurrentFile(zip);
    return closed != UNZ_CRCERROR && !longer && done > 0 && done == size ? MemberRead::Read : MemberRead::Bad;
}

// The name of the next part of a split dump; empty when the name follows
// neither numbering.
std::string NextPartName(const std::string &name)
{
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::string next = name;
    if (ext.size() == 1 && ext[0] >= '0' && ext[0] <= '8') {
        next[dot + 1]++;
        return next;
    }
    size_t stem_length = dot == std::string::npos ? name.size() : dot;
    if (stem_length != 7 && stem_length != 8)
        return {};
    if (strncasecmp(name.c_str(), "sf", 2) != 0)
        return {};
    for (size_t i = 2; i < 6; i++)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return {};
    if (!std::isalpha(static_cast<unsigned char>(name[stem_length - 1])))
        return {};
    next[stem_length - 1]++;
    return next;
}

}  // namespace

CrvZipResult CrvReadZipROM(const char *path, int32_t *size, uint8_t *buffer, CrvCopierHeaderInfo &headers)
{
    *size = 0;
    if (!path)
        return CrvZipResult::Invalid;
    unzFile zip = unzOpen(path);
    if (!zip)
        return CrvZipResult::Invalid;

    // The game is the largest member that fits, unless a member named like
    // the first part of a split dump, or "program.rom", comes first.
    std::string chosen;
    unz_file_pos chosen_at = {};
    uLong chosen_size = 0;
    bool have = false, stopped = false, skipped = false;
    int rc = unzGoToFirstFile(zip);
    while (rc == UNZ_OK) {
        unz_file_info info;
        std::string name;
        if (!MemberInfo(zip, info, name)) {
            rc = UNZ_ERRNO;
            break;
        }
        skipped = skipped || info.uncompressed_size > kMaxImageSize;
        if (info.uncompressed_size <= kMaxImageSize) {
            bool stop = (name.size() >= 3 && name.compare(name.size() - 2, 2, ".1") == 0) ||
                        strncasecmp(name.c_str(), "program.rom", 11) == 0;
            if (stop || info.uncompressed_size > chosen_size) {
                chosen = name;
                chosen_size = info.uncompressed_size;
                have = unzGetFilePos(zip, &chosen_at) == UNZ_OK;
                if (!have) {
                    rc = UNZ_ERRNO;
                    break;
                }
            }
            if (stop) {
                stopped = true;
                break;
            }
        }
        rc = unzGoToNextFile(zip);
    }
    bool walked = stopped || rc == UNZ_END_OF_LIST_OF_FILE;
    if (!walked || !have || chosen_size == 0) {
        unzClose(zip);
        return walked && skipped ? CrvZipResult::MemberTooLarge : CrvZipResult::Invalid;
    }
    if (std::strlen(path) >= 6 && EndsWithNoCase(path, ".msu1") && strcasecmp(chosen.c_str(), "program.rom") != 0) {
        unzClose(zip);
        return CrvZipResult::Invalid;
    }

    if (unzGoToFilePos(zip, &chosen_at) != UNZ_OK ||
        ReadMember(zip, buffer, static_cast<uint32_t>(chosen_size)) != MemberRead::Read) {
        unzClose(zip);
        return CrvZipResult::Invalid;
    }
    uint32_t part = CrvStripCopierHeaders(headers, static_cast<uint32_t>(chosen_size), buffer);
    uint32_t total = part, at = part;

    // Further parts of a split dump; the first missing one ends the image.
    std::string name = chosen;
    while (at <= kMaxImageSize - 1) {
        name = NextPartName(name);
        if (name.empty() || unzLocateFile(zip, name.c_str(), 1) != UNZ_OK)
            break;
        unz_file_info info;
        std::string found;
        if (!MemberInfo(zip, info, found))
            break;
        if (info.uncompressed_size > kMaxImageSize - at) {
            unzClose(zip);
            return CrvZipResult::TooLarge;
        }
        uint32_t length = static_cast<uint32_t>(info.uncompressed_size);
        MemberRead read = ReadMember(zip, buffer + at, length);
        if (read == MemberRead::NotOpened)
            break;
        if (read == MemberRead::Bad) {
            unzClose(zip);
            return CrvZipResult::Invalid;
        }
        part = CrvStripCopierHeaders(headers, length, buffer + at);
        total += part;
        at += part;
    }
    unzClose(zip);
    *size = static_cast<int32_t>(total);
    return CrvZipResult::Loaded;
}

bool CrvLoadROMFromZip(const char *path, int32_t *size, uint8_t *buffer, CrvCopierHeaderInfo *headers)
{
    CrvCopierHeaderInfo local = {};
    return CrvReadZipROM(path, size, buffer, headers ? *headers : local) == CrvZipResult::Loaded;
}
