// A window's OpenGL context. The one implementation is Qt's QOpenGLContext
// on the canvas's native window; it is created, made current and used on
// the thread that draws.
#pragma once
#include <QSurfaceFormat>
#include <memory>

class QOpenGLContext;
class QWindow;

class OpenGLContext {
public:
    virtual ~OpenGLContext() = default;
    virtual bool create() = 0;
    virtual void resize() = 0;
    virtual void swapBuffers() = 0;
    virtual void setSwapInterval(int interval) = 0;
    virtual void makeCurrent() = 0;
    virtual bool ready() { return true; }
    // The context may be made current on the calling thread.
    virtual bool usableHere() const { return true; }

    // The drawable's size in device pixels.
    int width = 0;
    int height = 0;
};

class QtGLContext : public OpenGLContext {
public:
    QtGLContext();
    ~QtGLContext() override;
    // The window must have an OpenGL surface.
    bool attach(QWindow *window);
    bool create() override;
    void resize() override;
    void swapBuffers() override;
    void setSwapInterval(int interval) override;
    void makeCurrent() override;
    bool usableHere() const override;

private:
    // The platform's swap-control entry points, resolved once the context
    // is current; all null where it has none.
    struct SwapControl;
    void resolveSwapControl();

    QWindow *window = nullptr;
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<SwapControl> swap;
    int swapInterval = -1;
};
