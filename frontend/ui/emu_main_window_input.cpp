// The main window's input: key and mouse events become bindings for the
// application's dispatch or for a binding capture, the canvas's paints and
// resizes go to the emulation thread, the pointer feeds the emulated mouse
// and Super Scope, the cursor hides over a running game, and full screen,
// which Escape leaves, comes and goes with the menu bar.
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <algorithm>

#include "app/emu_application.h"
#include "app/emu_config.h"
#include "emu_main_window.h"
#include "video/emu_canvas.h"

namespace {
// True for the keys that only modify others, both Super keys included; a capture that skips
// modifiers swallows their presses instead of binding them, so the key pressed with them is the
// one captured.
bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

// Buttons become 1 to 3 for bindings and the emulated mouse; 0 marks any other button, which every
// caller drops without consuming the event.
int MouseButtonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 3;
    default: return 0;
    }
}
}  // namespace

QPoint SuperScopePoint(const QRect &viewport, const QPoint &point, bool overscan)
{
    int x1 = viewport.left(), y1 = viewport.top(), x2 = viewport.right(), y2 = viewport.bottom();
    int vw = x2 - x1 + 1, vh = y2 - y1 + 1;
    if (vw <= 0 || vh <= 0)
        return QPoint(-1, -1);
    double fx = double(point.x() - x1) / vw;
    double fy = double(point.y() - y1) / vh;
    int x = fx < 0 ? 0 : static_cast<int>(std::min(fx, 1.0) * 255.0);
    int y = static_cast<int>(std::clamp(fy, 0.0, 1.0) * (overscan ? 238.0 : 223.0));
    return QPoint(x, y);
}

// Paints and resizes of a canvas drawn on the emulation thread are handled there; returning true
// keeps Qt's own handling of them from running on this thread.
bool EmuMainWindow::handOffCanvasEvent(QEvent *event)
{
    // The OpenGL and Vulkan canvases draw only on the emulation thread,
    // which owns their context; the Qt canvas paints here.
    if (!canvas->drawsOnEmulationThread())
        return false;
    EmuCanvas *c = canvas;
    app->emuThread->call([c, event] { c->handleOnEmulationThread(event); });
    event->accept();
    return true;
}

// Installed for this window, the canvas and the widgets inside them. A capture sees mouse presses
// and shortcuts first, wherever they land; canvas events come next; keys come last. Returning true
// consumes the event.
bool EmuMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool capturing = bool(app->bindingCaptureCallback);

    if (type == QEvent::MouseButtonPress && capturing) {
        int button = MouseButtonNumber(static_cast<QMouseEvent *>(event)->button());
        if (button == 0)
            return false;
        app->reportBinding(EmuBinding::mouse(button), true);
        event->accept();
        return true;
    }
    // Accepting the override makes Qt send the key as a plain key press rather than firing a menu
    // shortcut, so a key already used as a shortcut can still be captured.
    if (type == QEvent::ShortcutOverride && capturing) {
        event->accept();
        return true;
    }
    // Mouse moves and buttons return false, so the canvas still receives them after they are
    // reported.
    if (canvas && watched == canvas) {
        switch (type) {
        case QEvent::MouseMove: reportCanvasMouseMove(); return false;
        case QEvent::Paint:
        case QEvent::Resize: return handOffCanvasEvent(event);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            reportCanvasMouseButton(static_cast<QMouseEvent *>(event), type == QEvent::MouseButtonPress);
            return false;
        default: break;
        }
    }

    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Keys typed into our dialogs and into the library's search field are
    // theirs; only a capture takes every key.
    if (watched != this && (!canvas || watched != canvas) && !capturing)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool pressed = type == QEvent::KeyPress;
    // Each Escape press does one thing: it releases a grabbed mouse first, then leaves full
    // screen. Otherwise it goes on like any other key and can be bound.
    if (pressed && key->key() == Qt::Key_Escape) {
        if (mouseGrabbed) {
            toggleMouseGrab();
            return true;
        }
        if (isFullScreen()) {
            toggleFullscreen();
            return true;
        }
    }
    if (pressed && capturing && app->captureSkipsModifierKeys && IsModifierKey(key->key())) {
        event->accept();
        return true;
    }
    EmuBinding binding = EmuBinding::keyboard(key);
    // Held keys repeat; the game sees one press and one release.
    if ((capturing || app->isBound(binding)) && !key->isAutoRepeat()) {
        app->reportBinding(binding, pressed);
        event->accept();
        return true;
    }
    return false;
}

// Buttons reach the game only while the mouse is grabbed or a Super Scope is plugged in. Each is
// reported twice: as the emulated mouse's button and as a binding.
void EmuMainWindow::reportCanvasMouseButton(QMouseEvent *event, bool pressed)
{
    if (!mouseGrabbed && app->config->portConfiguration != EmuConfig::SuperScope)
        return;
    int button = MouseButtonNumber(event->button());
    if (button == 0)
        return;
    app->reportMouseButton(button, pressed);
    app->reportBinding(EmuBinding::mouse(button), pressed);
}

void EmuMainWindow::reportCanvasMouseMove()
{
    // The Super Scope aims at an absolute point, so the cursor stays blank over the canvas.
    // Nothing is reported before the first frame exists.
    if (app->config->portConfiguration == EmuConfig::SuperScope) {
        if (!canvas)
            return;
        canvas->setCursor(Qt::BlankCursor);
        if (!canvas->hasFrame())
            return;
        QPoint local = canvas->mapFromGlobal(QCursor::pos());
        // applyAspect gives the picture's rectangle inside the canvas, so a pointer over the bars
        // is clamped to the picture's nearest edge.
        QRect viewport = canvas->applyAspect(QRect(0, 0, canvas->width(), canvas->height()));
        QPoint aim = SuperScopePoint(viewport, local, app->config->showOverscan);
        if (aim.x() >= 0)
            app->reportAbsolutePointer(aim.x(), aim.y());
        return;
    }
    // Relative motion: the offset from the window centre is reported, then the pointer is warped
    // back. With the anchor at (400,300) and the pointer at (405,298), the report is (5,-2).
    if (mouseGrabbed) {
        QPoint anchor = windowCentre();
        QPoint at = QCursor::pos();
        // The move our own warp back to the anchor caused.
        if (at == anchor)
            return;
        app->reportPointer(at.x() - anchor.x(), at.y() - anchor.y());
        QCursor::setPos(anchor);
    }
    // Any move shows the cursor again and restarts the timer that hides it.
    if (!cursorShown) {
        if (canvas && !mouseGrabbed)
            canvas->setCursor(Qt::ArrowCursor);
        cursorShown = true;
        cursorTimer.start();
    }
}

// The cursor is hidden only while a game runs unpaused; while paused, the timer keeps firing and
// the cursor stays. Stopping the timer leaves the next mouse move to restart it.
void EmuMainWindow::onCursorTimer()
{
    if (!cursorShown || app->isPaused() || !app->isGameActive())
        return;
    if (canvas)
        canvas->setCursor(Qt::BlankCursor);
    cursorShown = false;
    cursorTimer.stop();
}

// Warping to the centre on grabbing gives the first reported move a fresh anchor.
void EmuMainWindow::toggleMouseGrab()
{
    if (!canvas)
        return;
    mouseGrabbed = !mouseGrabbed;
    if (mouseGrabbed) {
        canvas->setCursor(Qt::BlankCursor);
        QCursor::setPos(windowCentre());
    } else {
        canvas->setCursor(Qt::ArrowCursor);
    }
}

void EmuMainWindow::autoGrabMouse()
{
    if (canvas && !mouseGrabbed && app->config->portConfiguration == EmuConfig::Mouse)
        toggleMouseGrab();
}

// Global position of the window's middle pixel; a width of 800 gives x = 399.
QPoint EmuMainWindow::windowCentre() const { return mapToGlobal(QPoint((width() - 1) / 2, (height() - 1) / 2)); }

void EmuMainWindow::toggleFullscreen()
{
    // The VRR overrides are set and pushed before the mode changes, so the new mode starts with
    // them.
    bool entering = !isFullScreen();
    if (app->config->adjustForVRR) {
        app->config->setVrrOverrides(entering);
        app->updateSettings();
    }
    if (entering) {
        QCursor::setPos(windowCentre());
        showFullScreen();
        menuBar()->hide();
    } else {
        showNormal();
        menuBar()->setVisible(true);
    }
}
