/*
 * Paces frames for the timer speed methods, with the throttle's rate set to the configured fixed
 * rate when that is nonzero, else to the console's rate. Under TimerFrameskip, a frame that is one
 * or more frames late is skipped; methods above it in the enum neither skip nor wait.
 */
#include "frame_pacer.h"

#include "emu_config.h"

void FramePacer::setRate(double frameRate)
{
    throttle.setRate(config->fixedFrameRate != 0.0 ? config->fixedFrameRate : frameRate);
}

bool FramePacer::skipLateFrame(double frameRate)
{
    if (!config || config->speedSyncMethod != EmuConfig::TimerFrameskip) {
        skippedFrames = 0;
        return false;
    }
    setRate(frameRate);
    // A maxFrameSkip of 0 or less means no limit. With 2, two late frames in a row are skipped,
    // the third is rendered, and the count starts again.
    if (throttle.framesLate() >= 1.0 && (config->maxFrameSkip <= 0 || skippedFrames < config->maxFrameSkip)) {
        skippedFrames++;
        throttle.advance();
        // Still a frame behind: start afresh from now rather than race.
        if (throttle.framesLate() >= 1.0)
            throttle.reset();
        return true;
    }
    skippedFrames = 0;
    return false;
}

void FramePacer::waitForFrame(double frameRate)
{
    if (!config || config->speedSyncMethod > EmuConfig::TimerFrameskip)
        return;
    setRate(frameRate);
    throttle.waitForFrame();
}
