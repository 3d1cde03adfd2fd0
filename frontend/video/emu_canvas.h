// The widget that shows the emulated picture. The emulation thread hands it
// every frame to be shown (the thread skips and paces them); it works out
// where in the widget the picture goes and leaves the drawing to a back-end
// (Qt, OpenGL or Vulkan).
#pragma once
#include <QImage>
#include <QRect>
#include <QSurface>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "app/frame_sink.h"

struct EmuConfig;

class EmuCanvas : public QWidget, public FrameSink {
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

    // Emulation thread, for every frame to be shown: stores it and draws
    // it; for a skipped one, only stores it.
    void output(const uint16_t *buffer, int width, int height, QImage::Format format, int bytesPerLine,
                double frameRate) override;
    void keep(const uint16_t *buffer, int width, int height, QImage::Format format, int bytesPerLine,
              double frameRate) override;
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
    // Whether a game runs unpaused (its frames keep coming); the window
    // that places the canvas answers.
    std::function<bool()> activelyDrawing;
    EmuConfig *config = nullptr;

signals:
    // A frame was painted on the user-interface thread (the Qt canvas).
    void painted();

protected:
    // The widget's rectangle in device pixels (each product truncated).
    QRect deviceRect() const;
    // (256, 224) in device pixels at this widget's pixel ratio.
    void setMinimumPictureSize();
    // The native-window attributes the OpenGL and Vulkan canvases share.
    void makeNativeSurface();
};
