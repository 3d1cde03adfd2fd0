/*
 * Byte streams behind one Stream interface: zlib gz files, which read plain and gzip data alike;
 * the current member of a minizip archive; a memory buffer; and a null sink that only counts bytes
 * written. Stream::readLineString joins 1 KB readLine chunks into whole lines, and readLineCopy
 * hands out a malloc'd copy. The ZIP and memory streams build readLine from readChar through
 * ReadLineByChars. Each close() releases what the stream holds and deletes the object itself, so
 * streams live on the heap and must not be touched after close.
 */
#include "memory/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Reads up to n - 1 bytes through readChar, stopping after a '\n'.
char *ReadLineByChars(Stream &stream, char *buffer, size_t n)
{
    // Trace with n = 4 and input "ab\ncd": 'a', 'b' and '\n' are stored, and the newline stops the
    // loop, leaving "ab\n".
    if (n == 0)
        return nullptr;
    size_t stored = 0;
    while (stored + 1 < n) {
        int c = stream.readChar();
        if (c < 0)
            break;
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[stored] = 0;
    // Null only when nothing was read and there was room for a byte; n == 1 stores just the
    // terminator and returns the buffer.
    return stored == 0 && n > 1 ? nullptr : buffer;
}

}  // namespace

// ---- Stream ----

std::string Stream::readLineString(bool *endOfData)
{
    std::string line;
    bool ended = false;
    char chunk[1024];
    // Lines longer than 1023 bytes arrive over several chunks. A last line with no newline is
    // still returned, with *endOfData set.
    for (;;) {
        if (!readLine(chunk, sizeof chunk)) {
            ended = true;
            break;
        }
        line += chunk;
        if (!line.empty() && line.back() == '\n')
            break;
    }
    if (endOfData)
        *endOfData = ended;
    return line;
}

char *Stream::readLineCopy()
{
    bool ended = false;
    std::string line = readLineString(&ended);
    // The caller owns the copy and frees it with free().
    if (line.empty() && ended)
        return nullptr;
    char *copy = static_cast<char *>(std::malloc(line.size() + 1));
    if (copy)
        std::memcpy(copy, line.c_str(), line.size() + 1);
    return copy;
}

// ---- FileStream ----

int FileStream::readChar()
{
    // gzgetc serves from zlib's buffer of decompressed bytes when it can.
    return gzgetc(file);
}

char *FileStream::readLine(char *buffer, size_t n)
{
    // Capped so the count fits gzgets's int parameter.
    if (n == 0 || n > INT32_MAX)
        return nullptr;
    return gzgets(file, buffer, static_cast<int>(n));
}

size_t FileStream::read(void *buffer, size_t n)
{
    size_t done = 0;
    while (done < n) {
        // Each request is at most 2^30 bytes, so it fits gzread's unsigned count and int result.
        unsigned part = static_cast<unsigned>(std::min<size_t>(n - done, 1u << 30));
        int got = gzread(file, static_cast<uint8_t *>(buffer) + done, part);
        if (got <= 0)
            break;  // an error counts as the end of the data
        done += static_cast<size_t>(got);
        // A short read means the data ended; another call would only return 0.
        if (static_cast<unsigned>(got) < part)
            break;
    }
    return done;
}

size_t FileStream::write(const void *buffer, size_t n)
{
    size_t done = 0;
    while (done < n) {
        unsigned part = static_cast<unsigned>(std::min<size_t>(n - done, 1u << 30));
        int put = gzwrite(file, static_cast<const uint8_t *>(buffer) + done, part);
        if (put <= 0)
            break;
        done += static_cast<size_t>(put);
    }
    return done;
}

size_t FileStream::position()
{
    // A failed gztell reads as position 0.
    z_off_t at = gztell(file);
    return at < 0 ? 0 : static_cast<size_t>(at);
}

size_t FileStream::size()
{
    // The uncompressed length is only known by reading it all.
    if (gzrewind(file) != 0)
        return position();
    size_t total = 0;
    uint8_t chunk[16384];
    int got;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0)
        total += static_cast<size_t>(got);
    gzrewind(file);
    return total;
}

int32_t FileStream::seek(uint8_t origin, int32_t offset)
{
    // gzseek has no SEEK_END, so it is refused with -1.
    if (origin != SEEK_SET && origin != SEEK_CUR)
        return -1;
    z_off_t at = gzseek(file, offset, origin);
    return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

bool FileStream::failed(int *systemError)
{
    // errno is saved before gzerror can change it. A Z_ERRNO error reports the saved errno, or EIO
    // when that was 0.
    int saved = errno;
    int error = Z_OK;
    gzerror(file, &error);
    if (systemError)
        *systemError = error == Z_ERRNO ? (saved ? saved : EIO) : 0;
    return error != Z_OK;
}

void FileStream::close()
{
    gzclose(file);
    delete this;
}

FileStream *CrvOpenFileStream(const char *path, const char *mode)
{
    gzFile handle = gzopen(path, mode);
    return handle ? new FileStream(handle) : nullptr;
}

FileStream *CrvOpenFileStreamFromDescriptor(int descriptor, const char *mode)
{
    // -1 is refused before gzdopen.
    if (descriptor == -1)
        return nullptr;
    gzFile handle = gzdopen(descriptor, mode);
    return handle ? new FileStream(handle) : nullptr;
}

// ---- ZipMemberStream ----

ZipMemberStream::ZipMemberStream(unzFile handle) : archive(handle)
{
    // bufferOffset is the member offset of buffer[0]. memberLocation lets seek return to this
    // member's start.
    z_off_t at = unztell(archive);
    bufferOffset = at < 0 ? 0 : static_cast<size_t>(at);
    unzGetFilePos(archive, &memberLocation);
}

void ZipMemberStream::refill()
{
    z_off_t at = unztell(archive);
    // If unztell fails, the offset advances past the previous fill.
    bufferOffset = at < 0 ? bufferOffset + bufferFill : static_cast<size_t>(at);
    int got = unzReadCurrentFile(archive, buffer, sizeof buffer);
    bufferFill = got > 0 ? static_cast<size_t>(got) : 0;  // an error ends the data
    bufferPos = 0;
}

int ZipMemberStream::readChar()
{
    if (bufferPos >= bufferFill) {
        refill();
        if (bufferFill == 0)
            return -1;
    }
    return buffer[bufferPos++];
}

char *ZipMemberStream::readLine(char *line, size_t n) { return ReadLineByChars(*this, line, n); }

size_t ZipMemberStream::read(void *out, size_t n)
{
    uint8_t *dest = static_cast<uint8_t *>(out);
    size_t done = 0;
    while (done < n) {
        if (bufferPos >= bufferFill) {
            refill();
            if (bufferFill == 0)
                break;
        }
        size_t part = std::min(n - done, bufferFill - bufferPos);
        std::memcpy(dest + done, buffer + bufferPos, part);
        bufferPos += part;
        done += part;
    }
    return done;
}

// The stream is read-only: every write reports 0 bytes.
size_t ZipMemberStream::write(const void *, size_t) { return 0; }

size_t ZipMemberStream::position() { return bufferOffset + bufferPos; }

size_t ZipMemberStream::size()
{
    unz_file_info info;
    if (unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return 0;
    return static_cast<uint32_t>(info.uncompressed_size);
}

int32_t ZipMemberStream::seek(uint8_t origin, int32_t offset)
{
    int64_t target = offset;
    if (origin == SEEK_CUR)
        target += static_cast<int64_t>(position());
    else if (origin == SEEK_END)
        target += static_cast<int64_t>(size());
    else if (origin != SEEK_SET)
        target = 0;

    // A negative target is past any end: the stream is left at the end.
    uint64_t want = target < 0 ? UINT64_MAX : static_cast<uint64_t>(target);
    // A target inside the current buffer only moves bufferPos, with no decompression.
    if (want >= bufferOffset && want < bufferOffset + bufferFill) {
        bufferPos = static_cast<size_t>(want - bufferOffset);
        return 0;
    }

    // Back to the member's start; decompression begins again from there.
    unzCloseCurrentFile(archive);
    unzGoToFilePos(archive, &memberLocation);
    unzOpenCurrentFile(archive);
    bufferOffset = 0;
    bufferFill = 0;
    bufferPos = 0;
    // With B = sizeof buffer and want = 2.5·B, there are 3 refills, covering 0..B, B..2B and
    // 2B..3B, and bufferPos becomes 0.5·B.
    for (uint64_t i = want / sizeof buffer + 1; i > 0; i--) {
        refill();
        if (bufferFill == 0)
            break;
    }
    // Past the end of the member the fill is short: stay at its end.
    bufferPos = std::min(static_cast<size_t>(want % sizeof buffer), bufferFill);
    // Reports 0 even when the target lay beyond the member.
    return 0;
}

void ZipMemberStream::close()
{
    unzClose(archive);
    delete this;
}

bool CrvGetZipMemberName(unzFile archive, char *name, size_t capacity)
{
    // With capacity 0, the name is not touched.
    if (capacity == 0)
        return false;
    unz_file_info info;
    // minizip leaves a cut name unterminated.
    if (unzGetCurrentFileInfo(archive, &info, name, static_cast<uLong>(capacity - 1), nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
        name[0] = 0;
        return false;
    }
    // The terminator goes at min(name length, capacity - 1), so a long name is cut to capacity - 1
    // characters.
    name[std::min<size_t>(info.size_filename, capacity - 1)] = 0;
    return true;
}

// ---- MemoryStream ----

MemoryStream::MemoryStream(uint8_t *buffer, size_t size)
    : start(buffer), length(size), bytesLeft(size), cursor(buffer), readOnly(false)
{
}

// This constructor marks the stream read-only, so write returns 0.
MemoryStream::MemoryStream(const uint8_t *buffer, size_t size)
    : start(const_cast<uint8_t *>(buffer)), length(size), bytesLeft(size), cursor(start), readOnly(true)
{
}

int MemoryStream::readChar()
{
    if (bytesLeft == 0)
        return -1;
    bytesLeft--;
    return *cursor++;
}

char *MemoryStream::readLine(char *line, size_t n) { return ReadLineByChars(*this, line, n); }

size_t MemoryStream::read(void *out, size_t n)
{
    size_t part = std::min(n, bytesLeft);
    if (part)
        std::memcpy(out, cursor, part);
    cursor += part;
    bytesLeft -= part;
    return part;
}

size_t MemoryStream::write(const void *in, size_t n)
{
    if (readOnly)
        return 0;
    size_t part = std::min(n, bytesLeft);
    if (part)
        std::memcpy(cursor, in, part);
    cursor += part;
    bytesLeft -= part;
    return part;
}

size_t MemoryStream::position() { return length - bytesLeft; }

size_t MemoryStream::size() { return length; }

int32_t MemoryStream::seek(uint8_t origin, int32_t offset)
{
    int64_t target = offset;
    if (origin == SEEK_CUR)
        target += static_cast<int64_t>(position());
    else if (origin == SEEK_END)
        target += static_cast<int64_t>(length);
    else if (origin != SEEK_SET) {
        cursor = start;
        bytesLeft = length;
        return 0;
    }
    // Targets from 0 to length, inclusive, are accepted; anything else returns -1 and leaves the
    // cursor in place.
    if (target < 0 || static_cast<uint64_t>(target) > length)
        return -1;
    cursor = start + target;
    bytesLeft = length - static_cast<size_t>(target);
    return 0;
}

void MemoryStream::close()
{
    // The stream owns its buffer and frees it with delete[], whichever constructor was used.
    delete[] start;
    delete this;
}

// ---- NullStream ----

int NullStream::readChar() { return 0; }

// Always reports no line, leaving an empty string when there is room.
char *NullStream::readLine(char *line, size_t n)
{
    if (n > 0)
        line[0] = 0;
    return nullptr;
}

size_t NullStream::read(void *, size_t) { return 0; }

// Bytes are discarded; only their count is kept, and size() reports it.
size_t NullStream::write(const void *, size_t n)
{
    byteCount += n;
    return n;
}

size_t NullStream::position() { return 0; }

size_t NullStream::size() { return byteCount; }

int32_t NullStream::seek(uint8_t origin, int32_t offset)
{
    // SEEK_SET and SEEK_CUR set the count to offset, SEEK_END adds offset to it, and an unknown
    // origin sets it to 0; position() stays 0 throughout.
    int64_t count = offset;
    if (origin == SEEK_END)
        count += static_cast<int64_t>(byteCount);
    else if (origin != SEEK_SET && origin != SEEK_CUR)
        count = 0;
    byteCount = static_cast<size_t>(count);
    return 0;
}

void NullStream::close() { delete this; }
