// Headless host for tests and the benchmark: implements the core's hooks,
// loads a ROM, runs frames and exposes memory, the picture and the sound.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvid::test {

struct PostedMessage {
    int32_t type;
    int32_t id;
    std::string text;
};

class Host {
public:
    // Installs the hooks, sets up the core's memories (once per process) and
    // the default settings, and creates a private temporary folder (in
    // $TMPDIR, else /tmp).
    Host();
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // Loads a cartridge file the way the frontend does (the real loader,
    // then the battery RAM from the temporary folder).
    bool loadROM(const std::filesystem::path &path);
    // Prepares and sets up an image held in memory, named "image.sfc" in
    // the temporary folder.
    bool loadROMImage(const std::vector<uint8_t> &image);
    // Writes the battery RAM of the loaded cartridge to its ".srm" file.
    bool saveSRAM();

    // Runs frames; scripted input for a frame goes in just before it runs.
    void runFrames(int count);
    // Frames run since construction: the index of the next frame.
    int framesRun() const { return framesRun_; }

    // Input as the frontend hands it over: a command name bound to an id of
    // ours (button or pointer commands), then reports of that id, scripted
    // for the frame with the given index.
    bool bindInput(uint32_t id, const std::string &command);
    void scriptButton(int frame, uint32_t id, bool pressed);
    void scriptPointer(int frame, uint32_t id, int16_t x, int16_t y);

    const std::vector<PostedMessage> &messages() const { return messages_; }
    void clearMessages() { messages_.clear(); }
    bool hasMessage(int32_t type, int32_t id, const std::string &text) const;

    // Folder handed out for every directory kind, removed on destruction.
    const std::filesystem::path &tempDir() const { return tempDir_; }
    // Hands out `folder` (created if missing) for one directory kind instead.
    void setDirectory(int32_t kind, const std::filesystem::path &folder);

    // The last finished frame (RGB565, tightly packed rows).
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }
    const std::vector<uint16_t> &framePixels() const { return frame_; }
    int framesFinished() const { return framesFinished_; }
    uint64_t frameHash() const;
    bool writeFramePNG(const std::filesystem::path &path) const;

    // Calls of the samples-available handler the host installs.
    int samplesNotifications() const { return samplesNotifications_; }
    // Interleaved stereo output at the playback rate, kept while capturing.
    void captureSamples(bool on) { captureSamples_ = on; }
    const std::vector<int16_t> &samples() const { return samples_; }
    void clearSamples() { samples_.clear(); }
    // 32,040 Hz hands the S-DSP's own samples over unchanged.
    void setPlaybackRate(uint32_t hz);

    static Host *current() { return current_; }

private:
    static void onMessage(int32_t type, int32_t id, const char *text);
    static std::string onResolveDirectory(int32_t kind);
    static void onFinishFrame(const uint16_t *pixels, int width, int height);
    static void onSampleReady(void *user);

    struct ScriptedReport {
        uint32_t id;
        bool pointer;
        int16_t a;  // pressed, or x
        int16_t b;  // y
    };

    std::vector<PostedMessage> messages_;
    std::multimap<int, ScriptedReport> script_;
    int framesRun_ = 0;
    std::filesystem::path tempDir_;
    std::map<int32_t, std::filesystem::path> directories_;
    std::vector<uint16_t> frame_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    int framesFinished_ = 0;
    int samplesNotifications_ = 0;
    bool captureSamples_ = false;
    std::vector<int16_t> samples_;
    std::vector<int16_t> mixBuffer_;
    static Host *current_;
};

// 64-bit FNV-1a over a byte range (for pinned frame and memory hashes).
uint64_t Fnv1a64(const void *data, size_t size);

// RGB565 to 8-bit RGB by bit replication, written as a PNG file (all six
// green bits kept).
bool WriteRGB565PNG(const std::filesystem::path &path, const uint16_t *pixels, int width, int height, int pitch_pixels);
// A PNG written by WriteRGB565PNG read back as RGB565 (exactly).
bool ReadRGB565PNG(const std::filesystem::path &path, std::vector<uint16_t> &pixels, int &width, int &height);

// The last frame against a pinned picture, pixel for pixel. Empty when they
// agree; otherwise what differs, with the frame written to out_dir as
// "<name>.png" and, when the sizes agree, the differing pixels in red over
// the dimmed frame as "<name>-diff.png".
std::string CompareFrameWithPNG(const Host &host, const std::filesystem::path &golden,
                                const std::filesystem::path &out_dir, const std::string &name);

}  // namespace corvid::test
