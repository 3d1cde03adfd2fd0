// The widget that shows the emulated picture. The emulation thread hands it
// every finished frame; it paces and skips frames for the timer-based speed
// methods, works out where in the widget the picture goes, and leaves the
// drawing to a back-end (Qt, OpenGL or Vulkan).
#pragma once
#include <QImage>
#include <QRect>
#include <QSurface>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "frame_throttle.h"

class EmuMainWindow;
struct EmuConfig;

class EmuCanvas : public QWidget {
    Q_OBJECT

public:
    EmuCanvas(EmuConfig *config, QWidget *parent);
    ~EmuCanvas() override;

    virtual void deInit() {}
    virtual void draw() = 0;
    virtual bool createContext() { return false; }
    virtual void recreateUIAssets() {}
    virtual QStringList getDeviceList() { return {"Default"}; }
    virtual void showParametersDialog() {}
    virtual void shaderChanged() {}
    virtual void saveParameters(const std::string &) {}
    virtual void prepareFrame() {}

    // Emulation thread, for every finished frame: stores it, then draws it
    // or, when frame skipping allows and the frame is late, skips it.
    void output(const uint16_t *buffer, int width, int height, QImage::Format format, int bytesPerLine,
                double frameRate);
    // Back-ends call this after rendering and before presenting.
    void throttle();
    // Where the picture goes inside rect (origin 0, 0).
    QRect applyAspect(const QRect &rect) const;
    bool isActivelyDrawing() const;
    void reportShaderPresetError(const std::string &path, const std::string &reason = {});
    bool hasFrame() const { return has_frame; }
    // The OpenGL and Vulkan canvases draw only on the emulation thread: the
    // main window hands their paint and resize events there.
    virtual bool drawsOnEmulationThread() const { return false; }
    void handleOnEmulationThread(QEvent *event);
    // The kind of native window the back-end draws into; the main window
    // prepares it on the user-interface thread once the canvas is placed.
    virtual QSurface::SurfaceType nativeSurfaceType() const { return QSurface::RasterSurface; }
    void prepareNativeSurface();

    // The frame road's fields. Frame width and height are named apart from
    // QWidget's own width() and height().
    bool has_frame = false;
    const uint16_t *buffer = nullptr;
    int frame_width = 0;
    int frame_height = 0;
    QImage::Format format = QImage::Format_RGB16;
    int bytes_per_line = 0;
    double frame_rate = 0.0;
    int skipped_frames = 0;
    EmuMainWindow *main_window = nullptr;
    EmuConfig *config = nullptr;
    FrameThrottle frame_throttle;

protected:
    // The widget's rectangle in device pixels (each product truncated).
    QRect deviceRect() const;
    // (256, 224) in device pixels at this widget's pixel ratio.
    void setMinimumPictureSize();
    // The native-window attributes the OpenGL and Vulkan canvases share.
    void makeNativeSurface();

private:
    void setThrottleRate();
    // While paused nothing draws: on-screen messages are redrawn so that
    // they age and leave by the wall clock.
    void redrawPausedMessages();
    QTimer paused_messages;
};
