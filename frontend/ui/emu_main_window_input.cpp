// The main window's input: key and mouse events become bindings for the
// application's dispatch, and the window actions the shortcuts run.
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "app/emu_application.h"
#include "emu_main_window.h"

namespace {
bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

// A lone modifier key reports without its own modifier, so that its press
// and its release make the same binding.
EmuBinding KeyBinding(const QKeyEvent *event)
{
    int key = event->key();
    Qt::KeyboardModifiers m = event->modifiers();
    if (key == Qt::Key_Shift)
        m &= ~Qt::ShiftModifier;
    else if (key == Qt::Key_Control)
        m &= ~Qt::ControlModifier;
    else if (key == Qt::Key_Alt)
        m &= ~Qt::AltModifier;
    else if (key == Qt::Key_Meta)
        m &= ~Qt::MetaModifier;
    return EmuBinding::keyboard(key, m & Qt::ShiftModifier, m & Qt::AltModifier, m & Qt::ControlModifier,
                                m & Qt::MetaModifier);
}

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

bool EmuMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (handOffCanvasEvent(watched, event))
        return true;
    QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // Key events reach the window's surface first; taking them there
        // sees each once, and never those of dialogs.
        if (!app || watched != windowHandle())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        bool pressed = type == QEvent::KeyPress;
        if (pressed && app->bindingCaptureCallback && app->captureSkipsModifierKeys && IsModifierKey(key->key()))
            return true;
        EmuBinding binding = KeyBinding(key);
        bool bound = app->isBound(binding);
        // Held keys repeat; the game sees one press and one release.
        if (!key->isAutoRepeat())
            app->reportBinding(binding, pressed);
        return bound;
    }
    if (watched == centralWidget())
        return filterMouseEvent(event);
    return false;
}

bool EmuMainWindow::filterMouseEvent(QEvent *event)
{
    QWidget *view = centralWidget();
    QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        int button = MouseButtonNumber(mouse->button());
        if (button == 0)
            return false;
        bool pressed = type == QEvent::MouseButtonPress;
        app->reportBinding(EmuBinding::mouse(button), pressed);
        app->reportMouseButton(button, pressed);
        return false;
    }
    if (type == QEvent::MouseMove) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QPoint position = mouse->position().toPoint();
        if (mouseGrabbed) {
            QPoint centre = view->rect().center();
            QPoint delta = position - centre;
            if (!delta.isNull()) {
                app->reportPointer(delta.x(), delta.y());
                QCursor::setPos(view->mapToGlobal(centre));
            }
        } else if (view->width() > 0 && view->height() > 0) {
            // The frame fills the view: scale to the console's picture.
            app->reportAbsolutePointer(position.x() * 256 / view->width(), position.y() * 224 / view->height());
        }
    }
    return false;
}

void EmuMainWindow::pauseContinue()
{
    if (manualPause) {
        manualPause = false;
        app->unpause();
    } else {
        manualPause = true;
        app->pause();
        centralWidget()->update();
    }
}

void EmuMainWindow::pauseAndAdvanceFrame()
{
    if (!manualPause) {
        manualPause = true;
        app->pause();
    }
    app->advanceFrame();
}

void EmuMainWindow::toggleFullscreen()
{
    bool entering = !isFullScreen();
    if (app->config && app->config->adjustForVRR) {
        app->config->setVrrOverrides(entering);
        app->updateSettings();
    }
    if (entering)
        showFullScreen();
    else
        showNormal();
}

void EmuMainWindow::toggleMouseGrab()
{
    QWidget *view = centralWidget();
    mouseGrabbed = !mouseGrabbed;
    if (mouseGrabbed) {
        view->setMouseTracking(true);
        view->setCursor(Qt::BlankCursor);
        QCursor::setPos(view->mapToGlobal(view->rect().center()));
    } else {
        view->setCursor(Qt::ArrowCursor);
    }
}

void EmuMainWindow::autoGrabMouse()
{
    if (hasCanvas() && !mouseGrabbed && app->config && app->config->portConfiguration == EmuConfig::Mouse)
        toggleMouseGrab();
}

void EmuMainWindow::selectAndOpenFile()
{
    app->pause();
    std::string folder = app->config ? app->config->lastROMFolder : std::string();
    QString path =
        QFileDialog::getOpenFileName(this, tr("Open ROM"), QString::fromStdString(folder), romFileDialogFilter());
    if (!path.isEmpty()) {
        if (app->config)
            app->config->lastROMFolder = QFileInfo(path).absolutePath().toStdString();
        openFile(path.toStdString());
    }
    app->unpause();
}
