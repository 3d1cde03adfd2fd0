// The OpenGL shader chain: loading a preset into linked programs, look-up
// textures and a frame history, and drawing every pass each frame.
#include "gl_shader_chain.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "bridge/core_settings.h"
#include "gl_capabilities.h"
#include "shader_diagnostics.h"

// Assumes a context is current on this thread; every helper below acts on that context through
// these functions.
QOpenGLExtraFunctions *current_gl_functions() { return QOpenGLContext::currentContext()->extraFunctions(); }

// The new name is stored in shader whatever the outcome, and the raw GL_COMPILE_STATUS is
// returned. A log from a failed compile goes to the shader diagnostics; a log from a successful
// compile is only printed.
GLint compile_gl_shader(GLenum type, const std::string &source, GLuint &shader)
{
    QOpenGLExtraFunctions *gl = current_gl_functions();
    shader = gl->glCreateShader(type);
    const char *text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    gl->glShaderSource(shader, 1, &text, &length);
    gl->glCompileShader(shader);
    GLint status = GL_FALSE;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // The log is cut to 1024 bytes, terminator included.
    char log[1024] = {};
    gl->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (log[0] && status != GL_TRUE)
        NoteShaderDiagnostic(log);
    else if (log[0])
        std::printf("%s\n", log);
    return status;
}

namespace {

// Fixed part of a TGA header; the identification field, up to 255 bytes, follows it.
constexpr size_t kTgaHeaderBytes = 18;

struct TgaHeader {
    // Offset from the start of the file to the first pixel byte, past the identification field.
    size_t data_offset = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes_per_pixel = 0;
};

// Uncompressed true-colour images of a sane size only.
bool ParseTgaHeader(const uint8_t *header, TgaHeader &out)
{
    // Width and height are little-endian 16-bit fields; byte 16 holds bits per pixel, so 24 gives
    // 3 bytes and 32 gives 4. Types 2 and 3 are the uncompressed kinds accepted.
    const int colour_map_type = header[1], image_type = header[2];
    out.width = header[12] | (header[13] << 8);
    out.height = header[14] | (header[15] << 8);
    out.bytes_per_pixel = header[16] / 8;
    out.data_offset = kTgaHeaderBytes + header[0];  // the identification field is skipped
    return colour_map_type == 0 && (image_type == 2 || image_type == 3) &&
           (out.bytes_per_pixel == 3 || out.bytes_per_pixel == 4) && out.width > 0 && out.height > 0 &&
           out.width <= kMaxLookupTextureSize && out.height <= kMaxLookupTextureSize;
}

size_t TgaDataBytes(const TgaHeader &header)
{
    // Computed in size_t so the product can't wrap; for example, 256 by 256 at 4 bytes needs
    // 262144 bytes.
    return static_cast<size_t>(header.width) * header.height * header.bytes_per_pixel;
}

// Stored rows run bottom-up in B, G, R (, A) order.
void ConvertTga(const TgaHeader &header, const uint8_t *data, TgaImage &image)
{
    image.width = header.width;
    image.height = header.height;
    image.bytes_per_pixel = 4;
    // Output is always four bytes a pixel with the top row first, whatever the stored depth.
    image.pixels.assign(static_cast<size_t>(header.width) * header.height * 4, 0);
    const size_t stored_row = static_cast<size_t>(header.width) * header.bytes_per_pixel;
    for (int32_t r = 0; r < header.height; r++) {
        // Output row r reads stored row height-1-r; with height 4, output row 0 comes from stored
        // row 3.
        const uint8_t *in = data + stored_row * (header.height - 1 - r);
        uint8_t *out = image.pixels.data() + static_cast<size_t>(r) * header.width * 4;
        for (int32_t x = 0; x < header.width; x++, in += header.bytes_per_pixel, out += 4) {
            // Blue and red are swapped into R, G, B order, and a 3-byte pixel gets an opaque alpha
            // of 255.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = header.bytes_per_pixel == 4 ? in[3] : 255;
        }
    }
}

std::string FullPath(const std::string &path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Gives the absolute, normalised form, so "a/../b.png" becomes "<working directory>/b.png"; if
    // that fails, the path is returned unchanged.
    return error ? path : absolute.lexically_normal().string();
}

// Magnification can't use a mipmap filter, so the two mipmap modes map to their base filter; any
// other value passes through.
GLenum PlainFilter(GLenum filter)
{
    if (filter == GL_LINEAR_MIPMAP_LINEAR)
        return GL_LINEAR;
    if (filter == GL_NEAREST_MIPMAP_NEAREST)
        return GL_NEAREST;
    return filter;
}

}  // namespace

bool decode_tga_image(const std::vector<uint8_t> &file, TgaImage &image)
{
    TgaHeader header;
    // The header is checked before any of its fields are trusted.
    if (file.size() < kTgaHeaderBytes || !ParseTgaHeader(file.data(), header))
        return false;
    // Ensures the identification field and every pixel byte lie inside the buffer before
    // conversion reads them.
    if (file.size() < header.data_offset + TgaDataBytes(header))
        return false;
    ConvertTga(header, file.data() + header.data_offset, image);
    return true;
}

bool load_tga_image(const std::string &path, TgaImage &image)
{
    std::ifstream file(path, std::ios::binary);
    uint8_t bytes[kTgaHeaderBytes];
    // The file is read in two steps: the fixed header first, then exactly the identification field
    // plus the pixel bytes. A short file fails the second read.
    if (!file || !file.read(reinterpret_cast<char *>(bytes), sizeof bytes))
        return false;
    TgaHeader header;
    if (!ParseTgaHeader(bytes, header))
        return false;
    // The buffer starts just after the fixed header, so the pixels begin data_offset - 18 bytes
    // into it.
    std::vector<uint8_t> data(header.data_offset - kTgaHeaderBytes + TgaDataBytes(header));
    if (!file.read(reinterpret_cast<char *>(data.data()), static_cast<std::streamsize>(data.size())))
        return false;
    ConvertTga(header, data.data() + (header.data_offset - kTgaHeaderBytes), image);
    return true;
}

// Gives a pass's size along one axis. Source scales the previous pass, viewport scales the output
// area, and absolute takes scale as pixels; an unset type fills the viewport on the last pass and
// otherwise scales the source. For example, source 2.0 on a 256-wide input gives 512, and viewport
// 0.5 of 1280 gives 640.
int32_t gl_pass_extent(int32_t scale_type, float scale, int32_t previous, int32_t viewport, bool last)
{
    float extent = 0.0f;
    switch (scale_type) {
    case ScaleSource: extent = static_cast<float>(previous) * scale; break;
    case ScaleViewport: extent = scale * static_cast<float>(viewport); break;
    case ScaleAbsolute: extent = scale; break;
    default:
        if (last)
            return viewport;
        extent = static_cast<float>(previous) * scale;
        break;
    }
    // A preset may ask for anything; no texture is larger than this.
    if (!(extent > 0.0f))
        return 0;
    // The cast truncates, so 299.9 becomes 299.
    return static_cast<int32_t>(std::min(extent, static_cast<float>(kMaxGLTargetSize)));
}

// Names are freed only if the loading context is current when the chain is destroyed.
GLShaderChain::~GLShaderChain() { release(); }

void GLShaderChain::release()
{
    // The names belong to the context the chain was loaded on; without it
    // they go when that context goes.
    if (!owner_context || QOpenGLContext::currentContext() != owner_context)
        return;
    QOpenGLExtraFunctions *gl = current_gl_functions();
    // Index 0 is skipped because its texture is the caller's input frame.
    for (size_t i = 1; i < passes.size(); i++) {
        GLShaderPass &pass = passes[i];
        if (pass.program)
            gl->glDeleteProgram(pass.program);
        GLuint textures[] = {pass.texture, pass.feedback_texture};
        // glDeleteTextures ignores zero names, so both textures are passed without a check.
        gl->glDeleteTextures(2, textures);
        if (pass.framebuffer)
            gl->glDeleteFramebuffers(1, &pass.framebuffer);
        if (pass.uniform_buffer)
            gl->glDeleteBuffers(1, &pass.uniform_buffer);
    }
    for (GLLookupTexture &lut : lookup_textures)
        gl->glDeleteTextures(1, &lut.texture);
    for (GLHistoryFrame &frame : history)
        gl->glDeleteTextures(1, &frame.texture);
    if (vertex_buffer)
        gl->glDeleteBuffers(1, &vertex_buffer);
    // Cleared so that a later call, such as the destructor's after an explicit release, does
    // nothing.
    owner_context = nullptr;
}

// Compiles and links the program for the pass at index, then names its framebuffer and output
// texture; render gives that texture storage each frame. On failure a diagnostic is noted and
// false is returned, and a failed link leaves the program at 0.
bool GLShaderChain::build_pass(size_t index)
{
    QOpenGLExtraFunctions *gl = current_gl_functions();
    GLShaderPass &pass = passes[index];
    // Stored back into the pass so that every later message shows the absolute path.
    pass.path = FullPath(pass.path);
    std::vector<std::string> lines;
    if (!read_source(pass.path, lines, index) || lines.empty()) {
        NoteShaderDiagnostic("Couldn't read shader file \"" + pass.path + "\"");
        return false;
    }

    GLuint vertex = 0, fragment = 0;
    // Each slang stage comes back as a shader name, or as a negative value on failure.
    if (is_slang) {
        GLint made = compile_slang_stage(lines, "vertex");
        if (made < 0) {
            NoteShaderDiagnostic("Vertex shader in \"" + pass.path + "\" failed to compile.");
            return false;
        }
        vertex = static_cast<GLuint>(made);
        made = compile_slang_stage(lines, "fragment");
        if (made < 0) {
            gl->glDeleteShader(vertex);
            NoteShaderDiagnostic("Fragment shader in \"" + pass.path + "\" failed to compile.");
            return false;
        }
        fragment = static_cast<GLuint>(made);
    } else {
        // A plain GLSL file holds both stages, picked by the VERTEX or FRAGMENT define placed
        // before the source; a zero name counts as failure even if the call reported success.
        if (!compile_glsl_stage(lines, "#define VERTEX\n#define PARAMETER_UNIFORM\n", "", GL_VERTEX_SHADER, vertex) ||
            !vertex) {
            if (vertex)
                gl->glDeleteShader(vertex);
            NoteShaderDiagnostic("Couldn't compile vertex shader in \"" + pass.path + "\".");
            return false;
        }
        if (!compile_glsl_stage(lines, "#define FRAGMENT\n#define PARAMETER_UNIFORM\n", "", GL_FRAGMENT_SHADER,
                                fragment) ||
            !fragment) {
            gl->glDeleteShader(vertex);
            if (fragment)
                gl->glDeleteShader(fragment);
            NoteShaderDiagnostic("Couldn't compile fragment shader in \"" + pass.path + "\".");
            return false;
        }
    }

    pass.program = gl->glCreateProgram();
    gl->glAttachShader(pass.program, vertex);
    gl->glAttachShader(pass.program, fragment);
    gl->glLinkProgram(pass.program);
    GLint linked = GL_FALSE;
    gl->glGetProgramiv(pass.program, GL_LINK_STATUS, &linked);
    char log[1024] = {};
    gl->glGetProgramInfoLog(pass.program, sizeof log, nullptr, log);
    if (log[0] && !linked)
        NoteShaderDiagnostic(log);
    else if (log[0])
        std::printf("%s\n", log);
    // The shaders are deleted straight after linking; GL keeps them alive while they stay attached
    // to the program.
    gl->glDeleteShader(vertex);
    gl->glDeleteShader(fragment);
    if (!linked) {
        NoteShaderDiagnostic("Failed to link the program of \"" + pass.path + "\"");
        gl->glDeleteProgram(pass.program);
        pass.program = 0;
        return false;
    }

    // Border clamping and nearest filtering are only defaults here, because render resets sampling
    // on this texture before the next pass reads it.
    gl->glGenFramebuffers(1, &pass.framebuffer);
    gl->glGenTextures(1, &pass.texture);
    gl->glBindTexture(GL_TEXTURE_2D, pass.texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

// Applies the preset's wrap and filter, then uploads a PNG through QImage or a TGA through
// load_tga_image, chosen by extension with case ignored. A file that fails to load, or has another
// extension, leaves the texture without storage and its width and height unchanged.
void GLShaderChain::load_lookup_texture(GLLookupTexture &lut)
{
    QOpenGLExtraFunctions *gl = current_gl_functions();
    gl->glGenTextures(1, &lut.texture);
    gl->glBindTexture(GL_TEXTURE_2D, lut.texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, lut.wrap_mode);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, lut.wrap_mode);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, lut.filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, PlainFilter(lut.filter));

    lut.path = FullPath(lut.path);
    auto upload = [&](int width, int height, const void *pixels) {
        // A row length equal to width with alignment 1 lets tightly packed rows of any width
        // upload correctly. The row length is reset afterwards so later uploads aren't affected.
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        lut.width = width;
        lut.height = height;
    };
    // Requiring more than 4 characters rules out a name that is only the extension.
    if (lut.path.size() > 4 && ends_with_ignore_case(lut.path, ".png")) {
        QImage image(QString::fromStdString(lut.path), "PNG");
        if (!image.isNull() && image.width() <= kMaxLookupTextureSize && image.height() <= kMaxLookupTextureSize) {
            image = image.convertToFormat(QImage::Format_RGBA8888);
            upload(image.width(), image.height(), image.constBits());
        } else {
            std::printf("Failed to load PNG LUT: %s\n", lut.path.c_str());
        }
    } else if (lut.path.size() > 4 && ends_with_ignore_case(lut.path, ".tga")) {
        TgaImage image;
        if (load_tga_image(lut.path, image))
            upload(image.width, image.height, image.pixels.data());
        else
            std::printf("Failed to load TGA LUT: %s\n", lut.path.c_str());
    }
    if (lut.mipmap)
        gl->glGenerateMipmap(GL_TEXTURE_2D);
}

// Loads only into an empty chain with a non-empty path, and records the current context as owner
// so release acts only there. The steps run in order: parse the preset, build programs for pass 1
// onward, load the look-up textures, set parameters, then find uniforms, which needs the linked
// programs. If a pass fails, false is returned and the objects already made are left for release.
bool GLShaderChain::load(const char *path)
{
    if (!path || !*path || !passes.empty())
        return false;
    QOpenGLExtraFunctions *gl = current_gl_functions();
    // Capability checks run before parsing, with this context current.
    owner_context = QOpenGLContext::currentContext();
    float_framebuffers_allowed = gl_float_textures_supported();
    srgb_framebuffers_allowed = gl_srgb_supported();
    if (!parse_preset(path))
        return false;

    for (size_t i = 1; i < passes.size(); i++)
        if (!build_pass(i))
            return false;
    for (GLLookupTexture &lut : lookup_textures)
        load_lookup_texture(lut);

    // Values from the preset override the defaults and are clamped to the parameter's range; a
    // value of 3 with range 0 to 2 becomes 2.
    for (ShaderParameter &parameter : parameters) {
        parameter.value = preset.get_float(parameter.id, parameter.value);
        if (parameter.value < parameter.min)
            parameter.value = parameter.min;
        if (parameter.value > parameter.max)
            parameter.value = parameter.max;
    }

    gl->glActiveTexture(GL_TEXTURE0);
    if (is_slang)
        classify_slang_uniforms();
    else
        locate_uniforms();

    // The history_length textures are only named here; render gives each one storage as frames
    // rotate through it.
    history.resize(static_cast<size_t>(history_length));
    for (GLHistoryFrame &frame : history)
        gl->glGenTextures(1, &frame.texture);
    gl->glGenBuffers(1, &vertex_buffer);
    // Restarts the count that render increments once per drawn frame.
    frame_count = 0;
    return true;
}

// With mipmapping, the min filter becomes the mip form of filter, and any filter other than
// GL_LINEAR gets GL_NEAREST_MIPMAP_NEAREST. The mipmaps are rebuilt from level 0 on every call.
void GLShaderChain::set_input_sampling(GLuint texture, GLenum filter, GLenum wrap_mode, bool mipmap)
{
    QOpenGLExtraFunctions *gl = current_gl_functions();
    GLenum min_filter = filter;
    if (mipmap)
        min_filter = filter == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_mode);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_mode);
    if (mipmap)
        gl->glGenerateMipmap(GL_TEXTURE_2D);
}

// Draws every pass from texture into the framebuffer bound on entry, then rotates the frame
// history, so texture may come back as a different name for the caller's next upload. With fewer
// than two passes nothing is drawn and texture is left as it is.
void GLShaderChain::render(GLuint &texture, int width, int height, int viewport_x, int viewport_y, int viewport_width,
                           int viewport_height, const GLViewportCallback &place_output)
{
    if (passes.size() < 2)
        return;
    QOpenGLExtraFunctions *gl = current_gl_functions();
    GLint target = 0;
    // The caller's framebuffer is saved so the last pass, and the clean-up at the end, return to
    // it.
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    frame_count++;

    // Pass 0 stands for the input frame, and its size drives source scaling in pass 1.
    passes[0].texture = texture;
    passes[0].width = width;
    passes[0].height = height;

    // Each feedback pass swaps its textures, so last frame's output becomes the feedback texture
    // read now while the other texture is drawn into.
    if (is_slang && uses_feedback)
        for (size_t i = 1; i < passes.size(); i++)
            if (passes[i].uses_feedback)
                std::swap(passes[i].texture, passes[i].feedback_texture);

    const size_t last = passes.size() - 1;
    const GLenum default_linear = CoreSettings.BilinearFilter ? GL_LINEAR : GL_NEAREST;
    auto place = [&](const GLShaderPass &pass) {
        int x = viewport_x, y = viewport_y, w = viewport_width, h = viewport_height;
        if (place_output)
            place_output(pass.width, pass.height, viewport_x, viewport_y, viewport_width, viewport_height, x, y, w, h);
        gl->glViewport(x, y, w, h);
        return std::array<int, 4>{x, y, w, h};
    };

    for (size_t i = 1; i <= last; i++) {
        GLShaderPass &pass = passes[i];
        const GLShaderPass &previous = passes[i - 1];
        const bool is_last = i == last;
        pass.width = gl_pass_extent(pass.scale_type_x, pass.scale_x, previous.width, viewport_width, is_last);
        pass.height = gl_pass_extent(pass.scale_type_y, pass.scale_y, previous.height, viewport_height, is_last);

        // The last pass draws straight to the target unless it keeps its own output for feedback
        // and has explicit scale types on both axes; in that case it draws offscreen and is then
        // blitted.
        const bool to_target = is_last && !(uses_feedback && pass.scale_type_x != ScaleUndefined &&
                                            pass.scale_type_y != ScaleUndefined && pass.uses_feedback);
        if (to_target) {
            gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
            place(pass);
        } else {
            gl->glBindTexture(GL_TEXTURE_2D, pass.texture);
            // Storage is reallocated every frame at the pass's current size, as sRGB, float or
            // plain 8-bit RGBA by the pass's flags; sRGB writes stay enabled until the end of the
            // pass.
            if (pass.srgb_framebuffer) {
                gl->glEnable(GL_FRAMEBUFFER_SRGB);
                gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, pass.width, pass.height, 0, GL_RGBA,
                                 GL_UNSIGNED_INT_8_8_8_8, nullptr);
            } else if (pass.float_framebuffer) {
                gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, pass.width, pass.height, 0, GL_RGBA, GL_FLOAT, nullptr);
            } else {
                gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pass.width, pass.height, 0, GL_RGBA,
                                 GL_UNSIGNED_INT_8_8_8_8, nullptr);
            }
            gl->glViewport(0, 0, pass.width, pass.height);
            gl->glBindFramebuffer(GL_FRAMEBUFFER, pass.framebuffer);
            gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pass.texture, 0);
        }

        // The pass's own filter wins; otherwise the last pass follows the bilinear setting and
        // other passes use nearest.
        const GLenum filter = pass.filter ? pass.filter : is_last ? default_linear : GL_NEAREST;
        set_input_sampling(previous.texture, filter, pass.wrap_mode, pass.mipmap_input);

        gl->glUseProgram(pass.program);
        if (is_slang)
            bind_slang_pass_inputs(i, to_target);
        else
            bind_glsl_pass_inputs(i, to_target);

        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        // A four-vertex strip draws a single quad.
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        if (is_last && !to_target) {
            // The offscreen output of the last pass is scaled onto the placed rectangle by a blit.
            set_input_sampling(pass.texture, filter, pass.wrap_mode, false);
            std::array<int, 4> rect = place(pass);
            gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
            gl->glClear(GL_COLOR_BUFFER_BIT);
            gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, pass.framebuffer);
            gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
            // The destination runs from the rectangle's top to its bottom, so the blit flips the
            // image vertically.
            gl->glBlitFramebuffer(0, 0, pass.width, pass.height, rect[0], rect[1] + rect[3], rect[0] + rect[2], rect[1],
                                  GL_COLOR_BUFFER_BIT, default_linear);
        }

        if (is_slang) {
            unbind_slang_pass();
        } else {
            // Attributes enabled for this pass are disabled so that none carry over into the next
            // pass.
            for (GLuint location : enabled_attributes)
                gl->glDisableVertexAttribArray(location);
            enabled_attributes.clear();
        }
        if (pass.srgb_framebuffer)
            gl->glDisable(GL_FRAMEBUFFER_SRGB);
    }

    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glUseProgram(0);

    // The oldest history texture is handed back in texture, and this frame's input moves to the
    // front. With [A, B] held and input C, texture becomes B and the history becomes [C, A]. The
    // texture handed back gets fresh storage that matches the input's internal format and size.
    if (!history.empty()) {
        texture = history.back().texture;
        history.pop_back();
        history.push_front(GLHistoryFrame{passes[0].texture, width, height});
        GLint format = GL_RGBA;
        gl->glBindTexture(GL_TEXTURE_2D, passes[0].texture);
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    }
    // Leaves the texture handed back bound on unit 0, ready for the caller's next upload.
    gl->glBindTexture(GL_TEXTURE_2D, texture);
}
