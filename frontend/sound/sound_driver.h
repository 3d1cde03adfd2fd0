// Sound output: the emulation thread writes blocks of signed 16-bit
// interleaved stereo values; the sound library's own thread plays them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class CrvSoundDriver {
public:
    virtual ~CrvSoundDriver() = default;
    // Counts are 16-bit values, two per stereo frame. A block that does not
    // fit is cut; false only when the device was never opened.
    virtual bool writeSamples(int16_t *values, int count) = 0;
    virtual int spaceFree() = 0;
    // Low 32 bits the free values, high 32 bits the ring size in values.
    virtual uint64_t bufferLevel() = 0;
    virtual void init() = 0;
    virtual void deinit() = 0;
    // The default playback device; a buffer length of 0 or less means the
    // shortest one the settings offer.
    virtual bool openDevice(int playbackRate, int bufferMs) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

std::unique_ptr<CrvSoundDriver> CrvCreateCubebSoundDriver();
std::unique_ptr<CrvSoundDriver> CrvCreateSDL3SoundDriver();

// The driver the setting names: "cubeb" exactly, else SDL3, the fallback,
// whose name is then written back into `name`.
std::unique_ptr<CrvSoundDriver> CrvCreateSoundDriver(std::string &name);
