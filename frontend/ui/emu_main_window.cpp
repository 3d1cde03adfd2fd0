#include "emu_main_window.h"

#include <QCloseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <QWidget>

#include "app/emu_application.h"
#include "app/emu_core.h"

// Paints the window's copy of the last frame.
class FrameView : public QWidget {
public:
    explicit FrameView(EmuMainWindow *owner) : QWidget(owner), window(owner) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        std::lock_guard<std::mutex> lock(window->frameMutex);
        if (window->frame.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(rect(), window->frame);
    }

private:
    EmuMainWindow *window;
};

EmuMainWindow::EmuMainWindow(EmuApplication *application) : app(application)
{
    setWindowTitle("Corvid");
    view = new FrameView(this);
    setCentralWidget(view);
    int width = 640, height = 480;
    if (app && app->config && app->config->mainWindowWidth > 0 && app->config->mainWindowHeight > 0) {
        width = app->config->mainWindowWidth;
        height = app->config->mainWindowHeight;
    }
    resize(width, height);
    qApp->installEventFilter(this);
}

EmuMainWindow::~EmuMainWindow() = default;

void EmuMainWindow::output(const uint16_t *pixels, int width, int height, QImage::Format format, int bytesPerLine,
                           double frameRate)
{
    {
        QImage wrapped(reinterpret_cast<const uchar *>(pixels), width, height, bytesPerLine, format);
        std::lock_guard<std::mutex> lock(frameMutex);
        frame = wrapped.copy();
    }
    lastFrameRate = frameRate;
    framesShown_++;
    QMetaObject::invokeMethod(view, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    pacer.wait(frameRate);
}

QImage EmuMainWindow::lastFrame() const
{
    std::lock_guard<std::mutex> lock(frameMutex);
    return frame.copy();
}

bool EmuMainWindow::openFile(const std::string &path)
{
    if (!app->loadROM(path))
        return false;
    pacer.reset();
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
    app->stopThread();
    event->accept();
}
