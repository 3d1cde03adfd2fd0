// Where the emulation thread puts each finished frame: the display canvas,
// seen from the thread as no more than this.
#pragma once
#include <QImage>
#include <cstdint>

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Whether it draws the on-screen messages over the picture itself;
    // otherwise the core draws them into the frame.
    virtual bool drawsOverlay() const { return false; }
    // On the emulation thread, before each emulated frame.
    virtual void prepareFrame() {}
    // On the emulation thread, for every frame to be shown: the pixels stay
    // valid until the next frame.
    virtual void output(const uint16_t *buffer, int width, int height, QImage::Format format, int bytesPerLine,
                        double frameRate) = 0;
};
