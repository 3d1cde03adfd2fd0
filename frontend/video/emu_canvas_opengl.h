// The OpenGL display back-end: a texture per frame drawn as one quad by a
// small built-in program or through a shader preset's passes, and the
// on-screen display through Dear ImGui's OpenGL 3 renderer. Its context
// lives on the emulation thread.
#pragma once
#include <memory>

#include "emu_canvas.h"
#include "gl_shader_chain.h"
#include "opengl_context.h"

class EmuCanvasOpenGL : public EmuCanvas {
    Q_OBJECT

public:
    EmuCanvasOpenGL(EmuConfig *config, QWidget *parent);
    ~EmuCanvasOpenGL() override;

    void deInit() override;
    void draw() override;
    bool createContext() override;
    void recreateUIAssets() override;
    void showParametersDialog() override;
    void shaderChanged() override;
    bool drawsOnEmulationThread() const override { return true; }
    QSurface::SurfaceType nativeSurfaceType() const override { return QSurface::OpenGLSurface; }
    QPaintEngine *paintEngine() const override { return nullptr; }

    // The built-in program's build failed (and was reported).
    bool programFailed() const { return program_failed; }
    // A preset's chain draws the picture.
    bool usingShader() const { return using_shader; }

protected:
    bool chainParameters(std::string &name, std::vector<ShaderParameter> &list) override;
    void setChainParameters(const std::string &name, const std::vector<ShaderParameter> &list) override;
    bool writeChainPreset(const std::string &path) override;
    std::string chainPresetExtension() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpShader();
    bool buildProgram();
    void drawWithShaderChain(const QRect &viewport);

    unsigned program = 0;
    unsigned texture = 0;
    unsigned vertex_buffer = 0;
    unsigned osd_texture = 0;
    uint32_t osd_generation = 0;
    std::unique_ptr<OpenGLContext> context;
    bool using_shader = false;
    std::unique_ptr<GLShaderChain> shader_chain;
    bool program_failed = false;
    float vertices[16];
};
