#include "emu_canvas.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QWindow>
#include <QResizeEvent>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "app/emu_config.h"
#include "bridge/hooks.h"
#include "on_screen_display.h"
#include "shader_diagnostics.h"
#include "shader_parameters_dialog.h"

EmuCanvas::EmuCanvas(EmuConfig *config, QWidget *) : QWidget(nullptr), config(config)
{
    setFocus();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    paused_messages.setInterval(100);
    connect(&paused_messages, &QTimer::timeout, this, &EmuCanvas::redrawPausedMessages);
    paused_messages.start();
}

void EmuCanvas::redrawPausedMessages()
{
    // The window that placed the canvas hands the paint to the emulation
    // thread, which owns the context and the message queue.
    if (!activelyDrawing || !drawsOnEmulationThread() || !has_frame || isActivelyDrawing() || !isVisible() ||
        !onScreenMessagesPending())
        return;
    QPaintEvent paint(rect());
    QCoreApplication::sendEvent(this, &paint);
}

EmuCanvas::~EmuCanvas() = default;

void EmuCanvas::onDrawingThread(std::function<void()> work, bool blocking)
{
    if (drawingThread)
        drawingThread(std::move(work), blocking);
    else
        work();
}

bool EmuCanvas::saveParameters(const std::string &path)
{
    bool written = false;
    onDrawingThread([&] { written = writeChainPreset(path); }, true);
    return written;
}

std::string EmuCanvas::presetExtension()
{
    std::string extension;
    onDrawingThread([&] { extension = chainPresetExtension(); }, true);
    return extension;
}

EmuCanvas::ParametersRequest EmuCanvas::openParametersDialog()
{
    if (!parameters_dialog) {
        std::string name;
        std::vector<ShaderParameter> list;
        bool chain = false;
        onDrawingThread([&] { chain = chainParameters(name, list); }, true);
        if (!chain)
            return ParametersRequest::NoChain;
        if (list.empty())
            return ParametersRequest::NoParameters;
        parameter_preset_name = std::move(name);
        edited_parameters = std::move(list);
        parameters_dialog = std::make_unique<ShaderParametersDialog>(this, parameter_preset_name, edited_parameters);
    }
    parameters_dialog->show();
    parameters_dialog->raise();
    parameters_dialog->activateWindow();
    return ParametersRequest::Shown;
}

void EmuCanvas::closeParametersDialog()
{
    // Closed as by its close box first: unsaved values go back to the
    // chain, which a canvas may keep when its preset did not change.
    if (parameters_dialog && parameters_dialog->isVisible())
        parameters_dialog->close();
    parameters_dialog.reset();
}

void EmuCanvas::publishParameters()
{
    onDrawingThread([this, name = parameter_preset_name, list = edited_parameters] { setChainParameters(name, list); },
                    false);
    // A paused game sends no frames: the last one is drawn again with the
    // new values (the placing window hands the paint to the drawing thread).
    if (drawsOnEmulationThread() && activelyDrawing && has_frame && !isActivelyDrawing() && isVisible()) {
        QPaintEvent paint(rect());
        QCoreApplication::sendEvent(this, &paint);
    }
}

void EmuCanvas::output(const uint16_t *buffer_, int width_, int height_, QImage::Format format_, int bytesPerLine,
                       double frameRate)
{
    buffer = buffer_;
    frame_width = width_;
    frame_height = height_;
    format = format_;
    bytes_per_line = bytesPerLine;
    frame_rate = frameRate;
    has_frame = true;
    draw();
}

QRect EmuCanvas::applyAspect(const QRect &rect) const
{
    const int W = rect.width(), H = rect.height();
    const int fw = frame_width, fh = frame_height;
    if (!settings().scaleImage)
        return QRect((W - fw) / 2, (H - fh) / 2, fw, fh);
    if (!settings().maintainAspectRatio)
        return rect;

    // Wide enough for any stored ratio times the overscan and the frame.
    int64_t a = settings().aspectRatioNumerator, b = settings().aspectRatioDenominator;
    // A ratio with a zero side would divide by zero below.
    if (a <= 0 || b <= 0) {
        a = 4;
        b = 3;
    }
    if (settings().showOverscan) {
        a *= 224;
        b *= 239;
    }

    if (settings().useIntegerScaling) {
        int k = 19;
        for (int i = 1; i <= 18; i++)
            if (((i + 1) * fh) * a / b > W || (i + 1) * fh > H) {
                k = i;
                break;
            }
        const int sh = fh * k, sw = static_cast<int>(std::min<int64_t>(a * sh / b, INT_MAX / 2));
        return QRect((W - sw) / 2, (H - sh) / 2, sw, sh);
    }

    if (static_cast<double>(W) / H > static_cast<double>(a) / b) {
        const int nw = static_cast<int>(H * a / b);
        return QRect((W - nw) / 2, rect.top(), nw, H);
    }
    const int nh = static_cast<int>(W * b / a);
    return QRect(rect.left(), (H - nh) / 2, W, nh);
}

void EmuCanvas::handleOnEmulationThread(QEvent *event)
{
    if (event->type() == QEvent::Paint)
        paintEvent(static_cast<QPaintEvent *>(event));
    else if (event->type() == QEvent::Resize)
        resizeEvent(static_cast<QResizeEvent *>(event));
}

bool EmuCanvas::isActivelyDrawing() const { return activelyDrawing && activelyDrawing(); }

void EmuCanvas::reportShaderPresetError(const std::string &path, const std::string &reason)
{
    std::string text = "Couldn't load shader preset: " + path;
    if (!reason.empty())
        text += " (" + reason + ")";
    std::printf("%s\n", text.c_str());
    // What the loader and the compiler said, as the console has it.
    const std::string said = TakeShaderDiagnostics();
    if (!said.empty())
        text += "\n\n" + said;
    CrvPostMessage(MsgTypeError, 0, text.c_str());
}

QRect EmuCanvas::deviceRect() const
{
    const double r = devicePixelRatioF();
    return QRect(0, 0, static_cast<int>(QWidget::width() * r), static_cast<int>(QWidget::height() * r));
}

void EmuCanvas::setMinimumPictureSize()
{
    const double r = devicePixelRatioF();
    setMinimumSize(static_cast<int>(256 / r), static_cast<int>(224 / r));
}

void EmuCanvas::makeNativeSurface()
{
    setUpdatesEnabled(false);
    setAutoFillBackground(false);
    if (QGuiApplication::platformName() == "wayland") {
        if (parentWidget())
            parentWidget()->winId();
        return;
    }
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EmuCanvas::prepareNativeSurface()
{
    winId();
    QWindow *window = windowHandle();
    if (!window || window->surfaceType() == nativeSurfaceType())
        return;
    // A widget's native window is made for raster painting; an OpenGL or
    // Vulkan surface needs the platform window made anew with that type.
    window->destroy();
    window->setSurfaceType(nativeSurfaceType());
    window->create();
}
