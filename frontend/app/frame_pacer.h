// The emulation loop's pacing of the frames it shows, for the timer-based
// speed methods: each frame waits for its due time after it is shown, and
// under TimerFrameskip a frame that is late is not rendered at all (at most
// MaxFrameSkip in a row, when that is set); that is asked at the V-blank
// before it.
#pragma once
#include "platform/frame_throttle.h"

struct EmuConfig;

class FramePacer {
public:
    explicit FramePacer(const EmuConfig *config = nullptr) : config(config) {}
    void setConfig(const EmuConfig *settings) { config = settings; }

    // Before a frame at the console's `frameRate` is emulated: true when it
    // is to be skipped.
    bool skipLateFrame(double frameRate);
    // After it was shown: waits until the next one is due.
    void waitForFrame(double frameRate);

    FrameThrottle throttle;
    int skippedFrames = 0;

private:
    void setRate(double frameRate);

    const EmuConfig *config;
};
