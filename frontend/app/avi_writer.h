// Records the picture and the sound into an uncompressed AVI file: 24-bit
// RGB frames and 16-bit PCM, interleaved as they arrive, with an index.
// The recording goes to "<path>.part" and takes the real name only when it
// is complete, so a failed recording never replaces a finished one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class AVIWriter {
public:
    // Every offset in the file must fit a signed 32-bit field.
    static constexpr int64_t kMaxFileSize = 0x7FFFFFFF;

    explicit AVIWriter(int64_t sizeLimit = kMaxFileSize) : sizeLimit(sizeLimit) {}
    ~AVIWriter();
    AVIWriter(const AVIWriter &) = delete;
    AVIWriter &operator=(const AVIWriter &) = delete;

    // Ends a recording in progress first. False when the file cannot be
    // created.
    bool start(const std::string &path, int sampleRate, int channels, bool highResolution);
    void addFrame(const uint16_t *pixels, int width, int height, int pitch, double frameRate);
    void addAudio(const int16_t *values, int count);
    // Finishes the file. False when it could not be completed (the reason is
    // left for takeStopReason).
    bool stop();
    bool isRecording() const { return file != nullptr; }

    // Why the last recording ended by itself or failed, once; empty if not.
    std::string takeStopReason();

private:
    struct IndexEntry {
        char code[4];
        uint32_t offset;
        uint32_t size;
    };
    void writeHeader(int width, int height, double frameRate);
    // Room for a chunk of `payload` bytes and the index that must follow;
    // ends the recording cleanly when there is none.
    bool makeRoom(int64_t payload);
    void writeChunk(const char *code, const void *data, uint32_t size);
    bool writeBytes(const void *data, size_t size);
    bool patch(int64_t position, uint32_t value);
    void fail(const std::string &what);
    void discard();

    int64_t sizeLimit;
    std::FILE *file = nullptr;
    std::string finalPath, partPath;
    bool headerWritten = false;
    bool writeFailed = false;
    int width = 0, height = 0;
    int sampleRate = 0;
    int channels = 0;
    int blockAlign = 0;
    bool highResolution = false;
    int64_t position = 0;
    uint32_t frameCount = 0;
    uint32_t sampleCount = 0;
    std::vector<IndexEntry> index;
    std::vector<uint8_t> frameBuffer;
    std::string stopReason;
};
