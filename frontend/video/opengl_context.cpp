#include "opengl_context.h"

#include <QOpenGLContext>
#include <QThread>
#include <QWindow>

QtGLContext::~QtGLContext()
{
    if (context && usableHere())
        context->doneCurrent();
}

bool QtGLContext::attach(QWindow *window_)
{
    window = window_;
    return window && window->supportsOpenGL();
}

bool QtGLContext::create()
{
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(window->requestedFormat());
    if (!context->create() || !context->makeCurrent(window)) {
        context.reset();
        return false;
    }
    resize();
    return true;
}

void QtGLContext::resize()
{
    const double r = window->devicePixelRatio();
    width = static_cast<int>(window->width() * r);
    height = static_cast<int>(window->height() * r);
    makeCurrent();
}

void QtGLContext::swapBuffers() { context->swapBuffers(window); }

void QtGLContext::setSwapInterval(int interval)
{
    // The interval is part of the surface's format; GLX and EGL take it
    // at the next swap after the format changes.
    if (interval == swapInterval)
        return;
    swapInterval = interval;
    QSurfaceFormat format = window->format();
    format.setSwapInterval(interval);
    window->setFormat(format);
}

void QtGLContext::makeCurrent() { context->makeCurrent(window); }

bool QtGLContext::usableHere() const { return context && context->thread() == QThread::currentThread(); }
