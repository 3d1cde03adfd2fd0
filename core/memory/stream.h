// The byte streams every core file is read and written through: files (plain
// or gzip), ZIP members, memory buffers and a counting sink.
#pragma once
#include <minizip/unzip.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Destroying a stream releases nothing; close() releases what it owns and
// deletes the object.
class Stream {
public:
    virtual ~Stream() = default;

    // The next byte (0-255), or -1 at the end of the data.
    virtual int readChar() = 0;
    // Up to n - 1 bytes, stopping after a '\n', NUL-terminated; null when
    // the data ended before any byte.
    virtual char *readLine(char *buffer, size_t n) = 0;
    // One whole line (its '\n' kept) as a malloc'd copy the caller frees;
    // null once the data is exhausted.
    virtual char *readLineCopy();
    // One whole line; *endOfData is set when the data ended while reading it.
    virtual std::string readLineString(bool *endOfData);
    virtual size_t read(void *buffer, size_t n) = 0;
    virtual size_t write(const void *buffer, size_t n) = 0;
    virtual size_t position() = 0;
    virtual size_t size() = 0;
    // origin: 0 start, 1 current position, 2 end. Negative on failure.
    virtual int32_t seek(uint8_t origin, int32_t offset) = 0;
    virtual void close() = 0;
};

// A file through zlib's gzip layer: plain files read unchanged, gzip files
// decompressed; files opened for writing get gzip data.
class FileStream : public Stream {
public:
    explicit FileStream(gzFile handle) : file(handle) {}
    int readChar() override;
    char *readLine(char *buffer, size_t n) override;
    size_t read(void *buffer, size_t n) override;
    size_t write(const void *buffer, size_t n) override;
    size_t position() override;
    size_t size() override;
    int32_t seek(uint8_t origin, int32_t offset) override;
    void close() override;
    // True once the data proved damaged or cut short, or the file could not
    // be read (reads then just end); *systemError gets the errno of the
    // latter, 0 for the former.
    bool failed(int *systemError = nullptr);

private:
    gzFile file;
};

// The current member of a ZIP archive, already opened for reading. The
// stream owns the archive: close() closes it.
class ZipMemberStream : public Stream {
public:
    explicit ZipMemberStream(unzFile handle);
    int readChar() override;
    char *readLine(char *buffer, size_t n) override;
    size_t read(void *buffer, size_t n) override;
    size_t write(const void *buffer, size_t n) override;
    size_t position() override;
    size_t size() override;
    int32_t seek(uint8_t origin, int32_t offset) override;
    void close() override;

private:
    void refill();

    unzFile archive;
    uint8_t buffer[1024];
    size_t bufferPos = 0;
    size_t bufferOffset = 0;
    size_t bufferFill = 0;
    unz_file_pos memberLocation = {};
};

// A fixed buffer, writable or read-only. close() frees it with delete[].
class MemoryStream : public Stream {
public:
    MemoryStream(uint8_t *buffer, size_t length);
    MemoryStream(const uint8_t *buffer, size_t length);
    int readChar() override;
    char *readLine(char *buffer, size_t n) override;
    size_t read(void *buffer, size_t n) override;
    size_t write(const void *buffer, size_t n) override;
    size_t position() override;
    size_t size() override;
    int32_t seek(uint8_t origin, int32_t offset) override;
    void close() override;

private:
    uint8_t *start;
    size_t length;
    size_t bytesLeft;
    uint8_t *cursor;
    bool readOnly;
};

// Stores nothing; counts the bytes written, to size a writer's output.
class NullStream : public Stream {
public:
    int readChar() override;
    char *readLine(char *buffer, size_t n) override;
    size_t read(void *buffer, size_t n) override;
    size_t write(const void *buffer, size_t n) override;
    size_t position() override;
    size_t size() override;
    int32_t seek(uint8_t origin, int32_t offset) override;
    void close() override;

private:
    size_t byteCount = 0;
};

// Null when the file can't be opened. Modes: "rb", "wb", "ab".
FileStream *CrvOpenFileStream(const char *path, const char *mode);
// Over an open descriptor, which closing the stream closes; null for -1.
FileStream *CrvOpenFileStreamFromDescriptor(int descriptor, const char *mode);

// The current member's name in a buffer of `capacity` bytes (longer names
// are cut, always terminated); false when the archive gives no entry.
bool CrvGetZipMemberName(unzFile archive, char *name, size_t capacity);
