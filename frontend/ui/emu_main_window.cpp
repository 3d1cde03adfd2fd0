#include "emu_main_window.h"

#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include "app/emu_application.h"
#include "app/emu_config.h"
#include "video/emu_canvas.h"
#include "video/emu_canvas_opengl.h"
#include "video/emu_canvas_qt.h"
#include "video/emu_canvas_vulkan.h"

EmuMainWindow::EmuMainWindow(EmuApplication *application) : app(application)
{
    setWindowTitle("Corvid");
    int width = 640, height = 480;
    if (app && app->config && app->config->mainWindowWidth > 0 && app->config->mainWindowHeight > 0) {
        width = app->config->mainWindowWidth;
        height = app->config->mainWindowHeight;
    }
    resize(width, height);
    qApp->installEventFilter(this);
}

EmuMainWindow::~EmuMainWindow() { destroyCanvas(); }

void EmuMainWindow::output(const uint16_t *pixels, int width, int height, QImage::Format format, int bytesPerLine,
                           double frameRate)
{
    if (!canvas)
        return;
    canvas->output(pixels, width, height, format, bytesPerLine, frameRate);
    lastFrameRate = frameRate;
    framesShown_++;
}

void EmuMainWindow::createCanvas()
{
    if (canvas)
        return;
    EmuConfig *config = app->config.get();
    const std::string driver = config->displayDriver;
    QString failed;
    if (driver == "vulkan") {
        canvas = new EmuCanvasVulkan(config, this);
        setCentralWidget(canvas);
        canvas->prepareNativeSurface();
        if (!canvas->createContext())
            failed = "vulkan";
    } else if (driver == "opengl") {
        canvas = new EmuCanvasOpenGL(config, this);
        setCentralWidget(canvas);
        canvas->prepareNativeSurface();
        bool ok = false;
        EmuCanvas *made = canvas;
        // The context belongs to the thread that draws.
        app->runOnThread([made, &ok] { ok = made->createContext(); }, true);
        if (!ok)
            failed = "opengl";
    } else {
        config->displayDriver = "qt";
    }
    if (!failed.isEmpty()) {
        destroyCanvas();
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Unable to Start Display Driver"),
                                    tr("Unable to create a %1 context. Attempting to use qt.").arg(failed),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    if (!canvas) {
        canvas = new EmuCanvasQt(config, this);
        setCentralWidget(canvas);
    }
    canvas->show();
}

void EmuMainWindow::destroyCanvas()
{
    if (!canvas)
        return;
    EmuCanvas *old = canvas;
    canvas = nullptr;
    old->deInit();
    // The central widget is deleted here, not by the window.
    if (centralWidget() == old)
        takeCentralWidget();
    delete old;
}

void EmuMainWindow::recreateCanvas()
{
    app->suspendThread();
    destroyCanvas();
    createCanvas();
    app->unsuspendThread();
}

void EmuMainWindow::recreateUIAssets()
{
    if (EmuCanvas *c = canvas)
        app->runOnThread([c] { c->recreateUIAssets(); }, true);
}

void EmuMainWindow::shaderChanged()
{
    if (EmuCanvas *c = canvas)
        app->runOnThread([c] { c->shaderChanged(); }, false);
}

QStringList EmuMainWindow::getDisplayDeviceList() { return canvas ? canvas->getDeviceList() : QStringList{"Default"}; }

bool EmuMainWindow::handOffCanvasEvent(QObject *watched, QEvent *event)
{
    // The OpenGL and Vulkan canvases draw only on the emulation thread,
    // which owns their context: their paints and resizes are handed to it.
    if (canvas && watched == canvas && canvas->drawsOnEmulationThread() &&
        (event->type() == QEvent::Paint || event->type() == QEvent::Resize)) {
        EmuCanvas *c = canvas;
        app->runOnThread([c, event] { c->handleOnEmulationThread(event); }, true);
        event->accept();
        return true;
    }
    return false;
}

bool EmuMainWindow::openFile(const std::string &path)
{
    if (!app->loadROM(path))
        return false;
    createCanvas();
    app->startGame();
    return true;
}

bool EmuMainWindow::isActivelyDrawing() const { return app->isGameActive() && !app->isPaused(); }

void EmuMainWindow::showCoreError(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Critical, tr("Error"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void EmuMainWindow::closeEvent(QCloseEvent *event)
{
    // Never undone: the thread is gone afterwards.
    app->suspendThread();
    QCoreApplication::processEvents();
    // The canvas lets go of its context on the thread that drew with it.
    if (EmuCanvas *c = canvas)
        app->runOnThread([c] { c->deInit(); }, true);
    app->stopThread();
    event->accept();
}
