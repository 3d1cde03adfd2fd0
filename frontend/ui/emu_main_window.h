// The least main window: it shows each finished frame, scaled to fill the
// window, reports core errors and shuts the emulation down on close.
#pragma once
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <atomic>
#include <mutex>
#include <string>

#include "platform/frame_pacer.h"

class EmuApplication;
class FrameView;

class EmuMainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit EmuMainWindow(EmuApplication *app);
    ~EmuMainWindow() override;

    // On the emulation thread, for every finished frame: keeps a copy for
    // painting and holds the thread back to the frame rate.
    void output(const uint16_t *pixels, int width, int height, QImage::Format format, int bytesPerLine,
                double frameRate);
    // Loads the ROM and starts it; false when it could not be loaded.
    bool openFile(const std::string &path);
    void closeCheatDialogs() {}
    bool isActivelyDrawing() const;

    // Input and the shortcuts' window actions (emu_main_window_input.cpp).
    void pauseContinue();
    void pauseAndAdvanceFrame();
    void toggleFullscreen();
    void toggleMouseGrab();
    void autoGrabMouse();
    void selectAndOpenFile();
    void showCheatsDialog() {}
    void showCheatSearchDialog() {}
    bool hasCanvas() const { return framesShown_.load() > 0; }
    double frameRate() const { return lastFrameRate.load(); }
    bool isMouseGrabbed() const { return mouseGrabbed; }
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The last frame shown and how many have arrived.
    QImage lastFrame() const;
    int framesShown() const { return framesShown_.load(); }

public slots:
    void showCoreError(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class FrameView;

    EmuApplication *app;
    FrameView *view;
    mutable std::mutex frameMutex;
    QImage frame;
    std::atomic<int> framesShown_ = 0;
    platform::FramePacer pacer;
    std::atomic<double> lastFrameRate = 0;
    bool manualPause = false;
    bool mouseGrabbed = false;
    bool filterMouseEvent(QEvent *event);
};
