/*
 * Wraps a Qt OpenGL context bound to one window, and sets the swap interval through the platform's
 * own GLX or EGL entry points fetched from the context at run time. attach stores the window,
 * create makes the context current and records its size in device pixels, and later calls assume
 * create succeeded. The SwapControl record is made and resolved lazily on the first
 * setSwapInterval that finds the context current, then reused for later calls.
 */
#include "opengl_context.h"

#include <QOpenGLContext>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <cstring>

// The window-system types as opaque handles: the entry points are taken
// from the context at run time, so neither GLX nor EGL is linked.
using XDisplay = void;
using GLXDrawable = unsigned long;
using EGLHandle = void *;

// Holds whichever swap interval entry points the context offers; resolved marks that lookup was
// done once, even if it found nothing.
struct QtGLContext::SwapControl {
    bool resolved = false;
    // GLX
    XDisplay *display = nullptr;
    GLXDrawable drawable = 0;
    GLXDrawable (*currentDrawable)() = nullptr;
    void (*swapIntervalEXT)(XDisplay *, GLXDrawable, int) = nullptr;
    int (*swapIntervalMESA)(unsigned) = nullptr;
    // EGL
    EGLHandle eglDisplay = nullptr;
    unsigned (*eglSwapInterval)(EGLHandle, int) = nullptr;
};

namespace {
constexpr int kGLXScreen = 0x800C;

// Matches only whole space-separated names: in "GLX_EXT_swap_control_tear" the name
// "GLX_EXT_swap_control" fails because the next character is '_', not a space or the end.
bool HasExtension(const char *list, const char *name)
{
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    for (const char *p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

template <typename F>
F Resolve(QOpenGLContext *context, const char *name)
{
    return reinterpret_cast<F>(context->getProcAddress(name));
}
}  // namespace

void QtGLContext::resolveSwapControl()
{
    SwapControl &s = *swap;
    s.resolved = true;
    QOpenGLContext *c = context.get();
#if QT_CONFIG(xcb_glx_plugin)
    const bool glx = c->nativeInterface<QNativeInterface::QGLXContext>() != nullptr;
#else
    const bool glx = false;
#endif
#if QT_CONFIG(egl)
    auto *egl = c->nativeInterface<QNativeInterface::QEGLContext>();
#else
    void *egl = nullptr;
#endif
    // When GLX offers the EXT call it is preferred over MESA's; a failed query of the context's
    // screen leaves both unset.
    if (glx) {
        // GLX resolves its own names through glXGetProcAddress, which may
        // hand out a stub for a name the server lacks: the extension list
        // decides what may be called.
        auto currentDisplay = Resolve<XDisplay *(*)()>(c, "glXGetCurrentDisplay");
        auto currentDrawable = s.currentDrawable = Resolve<GLXDrawable (*)()>(c, "glXGetCurrentDrawable");
        auto currentContext = Resolve<void *(*)()>(c, "glXGetCurrentContext");
        auto queryContext = Resolve<int (*)(XDisplay *, void *, int, int *)>(c, "glXQueryContext");
        auto extensions = Resolve<const char *(*)(XDisplay *, int)>(c, "glXQueryExtensionsString");
        if (currentDisplay && currentDrawable && currentContext && queryContext && extensions) {
            s.display = currentDisplay();
            s.drawable = currentDrawable();
            int screen = 0;
            void *current = currentContext();
            // glXQueryContext returns 0 on success, so only then is the screen number valid for
            // reading the extension list.
            if (s.display && s.drawable && current && queryContext(s.display, current, kGLXScreen, &screen) == 0) {
                const char *list = extensions(s.display, screen);
                if (HasExtension(list, "GLX_EXT_swap_control"))
                    s.swapIntervalEXT = Resolve<decltype(s.swapIntervalEXT)>(c, "glXSwapIntervalEXT");
                else if (HasExtension(list, "GLX_MESA_swap_control"))
                    s.swapIntervalMESA = Resolve<decltype(s.swapIntervalMESA)>(c, "glXSwapIntervalMESA");
            }
        }
    } else if (egl) {
#if QT_CONFIG(egl)
        s.eglDisplay = egl->display();
#endif
        s.eglSwapInterval = Resolve<decltype(s.eglSwapInterval)>(c, "eglSwapInterval");
    }
    // Reports once when no route was found; later calls then change nothing.
    if (!s.swapIntervalEXT && !s.swapIntervalMESA && !(s.eglDisplay && s.eglSwapInterval))
        std::printf("The OpenGL driver offers no swap interval control: VSync stays as the driver sets it.\n");
}

QtGLContext::QtGLContext() = default;

QtGLContext::~QtGLContext()
{
    // doneCurrent is only called on the thread the context belongs to.
    if (context && usableHere())
        context->doneCurrent();
}

bool QtGLContext::attach(QWindow *window_)
{
    window = window_;
    // Fails for a null window or one whose surface cannot do OpenGL.
    return window && window->supportsOpenGL();
}

bool QtGLContext::create()
{
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(window->requestedFormat());
    // On failure the context is dropped, so setSwapInterval and usableHere see none.
    if (!context->create() || !context->makeCurrent(window)) {
        context.reset();
        return false;
    }
    resize();
    return true;
}

void QtGLContext::resize()
{
    // Stores the size in device pixels: an 800 by 600 window at ratio 1.5 gives 1200 by 900.
    const double r = window->devicePixelRatio();
    width = static_cast<int>(window->width() * r);
    height = static_cast<int>(window->height() * r);
    makeCurrent();
}

void QtGLContext::swapBuffers() { context->swapBuffers(window); }

void QtGLContext::setSwapInterval(int interval)
{
    // Qt reads the window's format only when the native window is made,
    // so the interval goes to the platform directly, with the context
    // current on this thread.
    if (interval == swapInterval || !context || QOpenGLContext::currentContext() != context.get())
        return;
    if (!swap)
        swap = std::make_unique<SwapControl>();
    if (!swap->resolved)
        resolveSwapControl();
    swapInterval = interval;
    SwapControl &s = *swap;
    // The current drawable is read again each time because the EXT call sets the interval per
    // drawable, and the one current now may differ from the one seen at resolve time.
    if (s.currentDrawable)
        s.drawable = s.currentDrawable();
    if (s.swapIntervalEXT && s.drawable)
        s.swapIntervalEXT(s.display, s.drawable, interval);
    else if (s.swapIntervalMESA)
        s.swapIntervalMESA(static_cast<unsigned>(interval));
    else if (s.eglDisplay && s.eglSwapInterval)
        s.eglSwapInterval(s.eglDisplay, interval);
}

void QtGLContext::makeCurrent() { context->makeCurrent(window); }

// True only when a context exists and its thread affinity is the calling thread.
bool QtGLContext::usableHere() const { return context && context->thread() == QThread::currentThread(); }
