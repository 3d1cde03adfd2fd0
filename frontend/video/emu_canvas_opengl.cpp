/*
 * The OpenGL display back-end, run on the emulation thread that owns its context. createContext
 * attaches a context to the canvas's native window, makes it current and builds the overlay, the
 * picture path (a preset's shader chain, or else the built-in program), the frame texture and the
 * vertex buffer. Each draw uploads the frame into that texture, draws it into the aspect rectangle
 * through the chain or the program, lays the Dear ImGui overlay over the whole widget and swaps.
 * shaderChanged and recreateUIAssets rebuild their parts on the live context, and deInit releases
 * everything. The parameter hooks copy a chain's name and values in and out for the shared
 * parameters window.
 */
#include "emu_canvas_opengl.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include "app/emu_config.h"
#include "bridge/hooks.h"
#include "on_screen_display.h"
#include "shader_diagnostics.h"
#include "host/video.h"

namespace {
// Positions arrive already in clip space (-1 to 1), so the viewport set before drawing alone
// decides where and how large the picture is.
const char *const kVertexShader = R"(#version 140
in vec2 in_position;
in vec2 in_texcoord;
out vec2 texcoord;
void main()
{
    gl_Position = vec4(in_position, 0.0, 1.0);
    texcoord = in_texcoord;
}
)";

// Samples texture unit 0; draw points texmap at that unit, where the frame texture is bound.
const char *const kFragmentShader = R"(#version 140
uniform sampler2D texmap;
in vec2 texcoord;
out vec4 fragcolor;
void main()
{
    fragcolor = texture(texmap, texcoord);
}
)";

// Uses whichever context is current on the calling thread, so callers make the context current
// first, as createContext, draw and shaderChanged do.
QOpenGLExtraFunctions *GL() { return QOpenGLContext::currentContext()->extraFunctions(); }

// Compiles one stage; prints the driver's log and returns 0 on failure.
GLuint CompileStage(GLenum stage, const char *source)
{
    QOpenGLExtraFunctions *gl = GL();
    GLuint shader = gl->glCreateShader(stage);
    gl->glShaderSource(shader, 1, &source, nullptr);
    gl->glCompileShader(shader);
    GLint ok = 0;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        // The zeroed 1024-byte buffer keeps the log terminated even when the driver fills it.
        std::printf("Couldn't compile the built-in %s shader: %s\n", stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
                    log);
        // A failed stage is deleted here, so the caller only has to check for 0.
        gl->glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

// The first eight floats are the quad's corners in triangle-strip order (bottom-left,
// bottom-right, top-left, top-right); the last eight are texture coordinates with t = 1 at the
// bottom, so the frame's first row, uploaded at t = 0, shows at the top.
EmuCanvasOpenGL::EmuCanvasOpenGL(EmuConfig *config, QWidget *parent)
    : EmuCanvas(config, parent), vertices{-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f,
                                          0.0f,  1.0f,  1.0f, 1.0f,  0.0f,  0.0f, 1.0f, 0.0f}
{
    setMinimumPictureSize();
    // Gives the canvas its own native window, which the context is later attached to.
    makeNativeSurface();
}

EmuCanvasOpenGL::~EmuCanvasOpenGL()
{
    // The chain is released while the context it was built on still exists.
    shader_chain.reset();
    context.reset();
}

bool EmuCanvasOpenGL::buildProgram()
{
    QOpenGLExtraFunctions *gl = GL();
    program = gl->glCreateProgram();
    GLuint vs = CompileStage(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, kFragmentShader);
    bool ok = vs && fs;
    if (ok) {
        gl->glAttachShader(program, vs);
        gl->glAttachShader(program, fs);
        // Attribute bindings only take effect at link time, so they must come before
        // glLinkProgram; 0 and 1 match the arrays draw enables.
        gl->glBindAttribLocation(program, 0, "in_position");
        gl->glBindAttribLocation(program, 1, "in_texcoord");
        gl->glLinkProgram(program);
        GLint linked = 0;
        gl->glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            char log[1024] = {};
            gl->glGetProgramInfoLog(program, sizeof log, nullptr, log);
            std::printf("Couldn't link the built-in shader program: %s\n", log);
            ok = false;
        }
    }
    // Once attached and linked, the stages can be flagged for deletion; they live on inside the
    // program.
    if (vs)
        gl->glDeleteShader(vs);
    if (fs)
        gl->glDeleteShader(fs);
    // With this set, draw skips the quad and leaves only the black clear.
    program_failed = !ok;
    if (ok)
        gl->glUseProgram(program);
    return ok;
}

void EmuCanvasOpenGL::setUpShader()
{
    // Set before the attempt and cleared only on the fall-back path, so it ends true exactly when
    // a chain loaded.
    using_shader = true;
    const std::string &path = settings().shader;
    auto endsWith = [&path](const char *end) {
        const size_t n = std::strlen(end);
        return path.size() >= n && path.compare(path.size() - n, n, end) == 0;
    };
    // The suffix test is case-sensitive: "crt.SLANGP" does not match and goes to the built-in
    // program.
    if (settings().useShader && (endsWith(".glslp") || endsWith(".slangp"))) {
        // Preset numbers are parsed without the C locale, so the
        // process's locale is never switched (the UI thread uses it).
        shader_chain = std::make_unique<GLShaderChain>();
        // Cleared so that the error report shows only what this load said.
        ClearShaderDiagnostics();
        const bool loaded = shader_chain->load(path.c_str());
        if (!loaded) {
            reportShaderPresetError(path);
            shader_chain.reset();
        }
        if (loaded)
            return;
    }
    // Reached with shaders off, an unknown suffix or a failed load: the built-in program draws
    // instead.
    using_shader = false;
    if (!buildProgram())
        CrvPostMessage(MsgTypeError, 0, "Couldn't build the OpenGL display program.");
}

void EmuCanvasOpenGL::drawWithShaderChain(const QRect &viewport)
{
    QOpenGLExtraFunctions *gl = GL();
    // The rectangle is centred, so its top offset serves as the bottom one.
    gl->glViewport(viewport.left(), viewport.top(), viewport.width(), viewport.height());
    // The picture rectangle was worked out for this frame already.
    auto placeOutput = [viewport](int, int, int, int, int, int, int &x, int &y, int &w, int &h) {
        x = viewport.left();
        y = viewport.top();
        w = viewport.width();
        h = viewport.height();
    };
    // Renders from the texture draw just filled, at the frame's own size.
    shader_chain->render(texture, frame_width, frame_height, viewport.left(), viewport.top(), viewport.width(),
                         viewport.height(), placeOutput);
}

bool EmuCanvasOpenGL::createContext()
{
    // An existing context is reused; on either failure below the made object is dropped and
    // context stays empty, so a later call tries again.
    if (context)
        return true;
    auto made = std::make_unique<QtGLContext>();
    if (!made->attach(windowHandle())) {
        std::printf("Couldn't attach to context\n");
        return false;
    }
    if (!made->create()) {
        std::printf("Couldn't create OpenGL context.\n");
        return false;
    }
    context = std::move(made);
    // Made current before anything below, since every GL call goes to the current context.
    context->makeCurrent();

    if (settings().displayMessages == EmuConfig::Onscreen)
        recreateUIAssets();
    setUpShader();

    QOpenGLExtraFunctions *gl = GL();
    gl->glGenTextures(1, &texture);
    GLuint vao = 0;
    gl->glGenVertexArrays(1, &vao);
    // The array object stays bound for the context's life, so the attribute pointers set in draw
    // are recorded in it.
    gl->glBindVertexArray(vao);
    gl->glGenBuffers(1, &vertex_buffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    // sizeof vertices is 16 floats, 64 bytes; the texture coordinates start at byte 32.
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);

    context->setSwapInterval(settings().vsync ? 1 : 0);
    // Without a frame this clears the new surface to black; with one and no game running, it draws
    // that frame.
    paintEvent(nullptr);
    return true;
}

void EmuCanvasOpenGL::draw()
{
    if (!isVisible() || !context)
        return;
    context->makeCurrent();
    // Set on every frame so a vsync change in the settings takes effect without rebuilding the
    // context.
    context->setSwapInterval(settings().vsync ? 1 : 0);
    QOpenGLExtraFunctions *gl = GL();

    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = settings().bilinearFilter ? GL_LINEAR : GL_NEAREST;
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL counts the row length in pixels, two bytes each: bytes_per_line 1024 gives 512, so a
    // 256-wide frame's rows are read at the right stride.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, bytes_per_line / 2);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The texture is reallocated every frame at the frame's size, so a size change such as 256x224
    // to 512x448 needs no other handling.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, frame_width, frame_height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                     buffer);

    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // Attribute 1 reads its pairs from byte 32, the second half of the buffer (8 floats of 4
    // bytes).
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void *>(32));
    // The pointers keep the buffer they captured, so it can be unbound now.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glClearColor(0, 0, 0, 0);
    // glClear ignores the viewport, so the whole surface, bars around the picture included,
    // becomes black.
    gl->glClear(GL_COLOR_BUFFER_BIT);

    // In device pixels, as GL viewports are: an 800x600 widget at ratio 1.5 gives 1200x900 before
    // the aspect rule.
    QRect viewport = applyAspect(deviceRect());
    if (shader_chain) {
        drawWithShaderChain(viewport);
    } else if (!program_failed) {
        gl->glViewport(viewport.left(), viewport.top(), viewport.width(), viewport.height());
        gl->glUseProgram(program);
        // Points texmap at unit 0, where the frame texture is bound.
        gl->glUniform1i(gl->glGetUniformLocation(program, "texmap"), 0);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    if (onScreenDisplayExists()) {
        ImGui_ImplOpenGL3_NewFrame();
        QRect device = deviceRect();
        // When the context holds no positive size, the overlay is sized from the device rectangle
        // instead.
        if (context->width <= 0 || context->height <= 0) {
            context->width = device.width();
            context->height = device.height();
        }
        const OSDImageState &image = CrvOSDImage();
        // The overlay image is uploaded again only when its generation changes; an empty image
        // leaves osd_texture 0, and that is what the overlay is handed.
        if (image.ImageGeneration != osd_generation) {
            osd_generation = image.ImageGeneration;
            if (osd_texture) {
                gl->glDeleteTextures(1, &osd_texture);
                osd_texture = 0;
            }
            if (image.ImageWidth > 0 && image.ImageHeight > 0) {
                gl->glGenTextures(1, &osd_texture);
                gl->glBindTexture(GL_TEXTURE_2D, osd_texture);
                gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                // Reset to 0 (rows as wide as the image) because the frame upload set it to the
                // frame's stride.
                gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.ImageWidth, image.ImageHeight, 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, image.ImagePixels.data());
                gl->glBindTexture(GL_TEXTURE_2D, 0);
            }
            setOnScreenImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(osd_texture)));
        }
        // The overlay covers the whole widget, not just the picture's rectangle.
        gl->glViewport(0, 0, device.width(), device.height());
        if (buildOnScreenDisplay(context->width, context->height))
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }

    context->swapBuffers();
    // Waits until the GPU has finished this frame before returning to the emulation thread.
    if (settings().reduceInputLag)
        gl->glFinish();
}

void EmuCanvasOpenGL::paintEvent(QPaintEvent *)
{
    if (!context || !isVisible())
        return;
    // While a game runs its own frames repaint the canvas, so only a paused one is redrawn here.
    if (has_frame) {
        if (!isActivelyDrawing())
            draw();
        return;
    }
    // No frame yet: the surface is fitted to the window and cleared to opaque black.
    context->resize();
    QOpenGLExtraFunctions *gl = GL();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    context->swapBuffers();
}

void EmuCanvasOpenGL::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (context)
        context->resize();
}

void EmuCanvasOpenGL::deInit()
{
    // Normally run on the emulation thread, which owns the context; after
    // that thread is gone the GL objects go with the context unreleased.
    const bool current = context && context->usableHere();
    // Only a context current on this thread may be used; otherwise its objects are abandoned with
    // it.
    if (current)
        context->makeCurrent();
    if (onScreenDisplayExists()) {
        // The ImGui renderer is shut down only with a usable context, but the overlay itself is
        // always destroyed.
        if (current)
            ImGui_ImplOpenGL3_Shutdown();
        destroyOnScreenDisplay();
    }
    shader_chain.reset();
    context.reset();
    osd_texture = 0;
    // Zeroed so a later context starts without the old texture name and compares image generations
    // against 0.
    osd_generation = 0;
}

void EmuCanvasOpenGL::shaderChanged()
{
    if (!context)
        return;
    context->makeCurrent();
    // Only the path in use is removed: the chain, or else the built-in program.
    if (shader_chain) {
        shader_chain.reset();
    } else {
        GL()->glDeleteProgram(program);
        program = 0;
    }
    setUpShader();
    // Repaints at once so the change shows even while paused.
    paintEvent(nullptr);
}

void EmuCanvasOpenGL::recreateUIAssets()
{
    if (onScreenDisplayExists()) {
        // The renderer goes before the overlay it draws for.
        ImGui_ImplOpenGL3_Shutdown();
        destroyOnScreenDisplay();
    }
    if (settings().displayMessages != EmuConfig::Onscreen)
        return;
    OnScreenDisplaySettings overlay;
    overlay.fontSize = settings().osdSize;
    // Truncated: an osdSize of 24 gives a spacing of 10.
    overlay.spacing = static_cast<int>(settings().osdSize / 2.4);
    createOnScreenDisplay(&overlay);
    // A null version string lets the renderer pick its default GLSL version.
    ImGui_ImplOpenGL3_Init(nullptr);
}

void EmuCanvasOpenGL::showParametersDialog()
{
    // Only the two failures need a message; Shown has already opened the window.
    switch (openParametersDialog()) {
    case ParametersRequest::NoChain:
        QMessageBox::warning(this, tr("OpenGL Driver"),
                             tr("The driver isn't using a specialized shader preset right now."));
        break;
    case ParametersRequest::NoParameters:
        QMessageBox::information(this, tr("OpenGL Driver"),
                                 tr("This shader preset doesn't offer any configurable parameters."));
        break;
    case ParametersRequest::Shown: break;
    }
}

bool EmuCanvasOpenGL::chainParameters(std::string &name, std::vector<ShaderParameter> &list)
{
    // Without a loaded chain there is nothing to edit, and the caller reports NoChain.
    if (!using_shader || !shader_chain)
        return false;
    name = shader_chain->name;
    list = shader_chain->parameters;
    return true;
}

void EmuCanvasOpenGL::setChainParameters(const std::string &name, const std::vector<ShaderParameter> &list)
{
    // A chain loaded since has parameters of its own.
    if (!shader_chain || shader_chain->parameters.size() != list.size())
        return;
    shader_chain->name = name;
    shader_chain->parameters = list;
}

std::string EmuCanvasOpenGL::chainPresetExtension()
{
    if (!shader_chain)
        return {};
    // The kind follows the preset the chain was loaded from.
    return shader_chain->is_slang ? ".slangp" : ".glslp";
}

bool EmuCanvasOpenGL::writeChainPreset(const std::string &path)
{
    // False without a chain, otherwise whatever the chain's writer reports.
    return shader_chain && shader_chain->write_preset(path.c_str());
}
