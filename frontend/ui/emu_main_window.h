// The least main window: it owns the display canvas of the configured
// driver and hands it every finished frame, turns key and mouse events into
// bindings, reports core errors and shuts the emulation down on close.
#pragma once
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <atomic>
#include <string>

class EmuApplication;
class EmuCanvas;

class EmuMainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit EmuMainWindow(EmuApplication *app);
    ~EmuMainWindow() override;

    // On the emulation thread, for every finished frame: passed to the
    // canvas, or dropped when there is none.
    void output(const uint16_t *pixels, int width, int height, QImage::Format format, int bytesPerLine,
                double frameRate);
    // Loads the ROM and starts it; false when it could not be loaded.
    bool openFile(const std::string &path);
    void closeCheatDialogs() {}
    bool isActivelyDrawing() const;

    // The canvas of DisplayDriver, falling back to the Qt canvas when its
    // context cannot be made.
    void createCanvas();
    void destroyCanvas();
    void recreateCanvas();
    void recreateUIAssets();
    void shaderChanged();
    QStringList getDisplayDeviceList();
    EmuCanvas *canvas = nullptr;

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

    // How many frames have arrived.
    int framesShown() const { return framesShown_.load(); }

public slots:
    void showCoreError(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    EmuApplication *app;
    std::atomic<int> framesShown_ = 0;
    std::atomic<double> lastFrameRate = 0;
    bool manualPause = false;
    bool mouseGrabbed = false;
    bool filterMouseEvent(QEvent *event);
    // Paints and resizes of a canvas that draws on the emulation thread go
    // there.
    bool handOffCanvasEvent(QObject *watched, QEvent *event);
};
