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
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_sink.h"
#include "app/thread_settings.h"
#include "slang_shader.h"

struct EmuConfig;
class ShaderParametersDialog;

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
    // Writes the running chain, with the values now set, as a preset; false
    // when there is no chain or the file could not be written.
    bool saveParameters(const std::string &path);
    // The kind of preset the running chain writes (".slangp", ".glslp"), or
    // empty.
    std::string presetExtension();

    // The shader parameters window, made on the first request; it edits a
    // copy of the chain's parameters, and every change is handed to the
    // drawing thread, which alone touches the chain. Closed and destroyed
    // with the chain it belongs to (user-interface thread).
    ShaderParametersDialog *parametersDialog() const { return parameters_dialog.get(); }
    void closeParametersDialog();
    // The edited copy goes to the running chain.
    void publishParameters();
    // How work reaches the thread that draws (blocking, or queued in
    // order); set by the window that places the canvas. Unset, work runs at
    // once.
    std::function<void(std::function<void()> work, bool blocking)> drawingThread;

    // Emulation thread, for every frame to be shown: stores it and draws it.
    void output(const uint16_t *buffer, int width, int height, QImage::Format format, int bytesPerLine,
                double frameRate) override;
    // Where the picture goes inside rect (origin 0, 0).
    QRect applyAspect(const QRect &rect) const;
    bool isActivelyDrawing() const;
    void reportShaderPresetError(const std::string &path, const std::string &reason = {});
    bool hasFrame() const { return has_frame; }
    // The OpenGL and Vulkan canvases draw only on the emulation thread: the
    // main window hands their paint and resize events there.
    virtual bool drawsOnEmulationThread() const { return false; }
    // Those are the ones with an overlay (Dear ImGui) of their own.
    bool drawsOverlay() const override { return drawsOnEmulationThread(); }
    void handleOnEmulationThread(QEvent *event);
    // The kind of native window the back-end draws into; the main window
    // prepares it on the user-interface thread once the canvas is placed.
    virtual QSurface::SurfaceType nativeSurfaceType() const { return QSurface::RasterSurface; }
    void prepareNativeSurface();

    // The frame road's fields, written by the emulation thread. Frame width
    // and height are named apart from QWidget's own width() and height();
    // they and `has_frame` are read on the user-interface thread too (where
    // the picture goes, whether there is one).
    std::atomic<bool> has_frame = false;
    const uint16_t *buffer = nullptr;
    std::atomic<int> frame_width = 0;
    std::atomic<int> frame_height = 0;
    QImage::Format format = QImage::Format_RGB16;
    int bytes_per_line = 0;
    double frame_rate = 0.0;
    // Whether a game runs unpaused (its frames keep coming); the window
    // that places the canvas answers.
    std::function<bool()> activelyDrawing;
    EmuConfig *config = nullptr;
    // The configuration as this thread reads it: the emulation thread, which
    // draws, reads its own copy.
    const EmuConfig &settings() const { return SettingsHere(*config); }

signals:
    // A frame was painted on the user-interface thread (the Qt canvas).
    void painted();

protected:
    // What the shader parameters window needs of a back-end, run on the
    // drawing thread: the chain's preset name and parameters (false without
    // a chain), the edited ones back into the same chain, the chain written
    // as a preset, and the kind of preset it writes.
    virtual bool chainParameters(std::string &, std::vector<ShaderParameter> &) { return false; }
    virtual void setChainParameters(const std::string &, const std::vector<ShaderParameter> &) {}
    virtual bool writeChainPreset(const std::string &) { return false; }
    virtual std::string chainPresetExtension() { return {}; }
    enum class ParametersRequest { NoChain, NoParameters, Shown };
    // Makes the window on the first call, then shows, raises and activates
    // it; what a back-end's showParametersDialog says otherwise comes back.
    ParametersRequest openParametersDialog();
    void onDrawingThread(std::function<void()> work, bool blocking);

    // The widget's rectangle in device pixels (each product truncated).
    QRect deviceRect() const;
    // (256, 224) in device pixels at this widget's pixel ratio.
    void setMinimumPictureSize();
    // The native-window attributes the OpenGL and Vulkan canvases share.
    void makeNativeSurface();

private:
    // While paused nothing draws: on-screen messages are redrawn so that
    // they age and leave by the wall clock.
    void redrawPausedMessages();
    QTimer paused_messages;
    std::string parameter_preset_name;
    std::vector<ShaderParameter> edited_parameters;
    std::unique_ptr<ShaderParametersDialog> parameters_dialog;
};
