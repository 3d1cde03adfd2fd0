// Multi-pass shader presets on the OpenGL back-end: ".glslp" presets and
// single ".glsl" files, and slang presets (".slangp", ".slang") translated
// to GLSL. Every operation runs on the thread whose GL context is current.
#pragma once
#include <qopengl.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "preset_ini.h"
#include "slang_shader.h"

class QOpenGLExtraFunctions;
// The current context's functions; there must be a current context.
QOpenGLExtraFunctions *current_gl_functions();
// Compiles one stage from its text into a new shader object (kept either
// way) and prints the driver's log when it has one; the compile status.
GLint compile_gl_shader(GLenum type, const std::string &source, GLuint &shader);

// Presets are outside input: what one may ask of the chain is bounded.
inline constexpr int kMaxGLShaderPasses = 64;
inline constexpr int kMaxGLLookupTextures = 32;
// Prev1 .. Prev6 and Prev: seven previous frames for GLSL passes.
inline constexpr int kMaxGLSLHistory = 7;
// Deepest "OriginalHistory" a slang pass may ask for on OpenGL.
inline constexpr int kMaxGLSlangHistory = 32;
// Look-up textures larger than this on a side are refused.
inline constexpr int kMaxLookupTextureSize = 8192;
// No pass renders larger than this on a side, whatever its scale asks.
inline constexpr int kMaxGLTargetSize = 16384;

enum GLScaleType : int32_t { ScaleUndefined = 0, ScaleSource = 1, ScaleViewport = 2, ScaleAbsolute = 3 };

// Where a GLSL pass finds one of its input textures.
struct GLSLTextureLocations {
    GLint texture = -1;
    GLint input_size = -1;
    GLint texture_size = -1;
    GLint tex_coord = -1;
};

struct GLSLLocations {
    GLint mvp = -1;
    GLint texture = -1;
    GLint input_size = -1;
    GLint output_size = -1;
    GLint texture_size = -1;
    GLint frame_count = -1;
    GLint frame_direction = -1;
    GLint tex_coord = -1;
    GLint lut_tex_coord = -1;
    GLint vertex_coord = -1;
    GLSLTextureLocations orig;
    GLSLTextureLocations prev[kMaxGLSLHistory];   // Prev, then Prev1 .. Prev6
    std::vector<GLSLTextureLocations> pass;       // PassN, one per pass entry
    std::vector<GLSLTextureLocations> pass_prev;  // PassPrevN, one per pass entry
    std::vector<GLint> lookup;                    // one per look-up texture
};

enum GLSlangUniformKind : int32_t {
    SlangUnclassified = 0,
    SlangPassTexture = 1,
    SlangPassSize = 2,
    SlangHistoryTexture = 3,
    SlangHistorySize = 4,
    SlangLutTexture = 5,
    SlangLutSize = 6,
    SlangMvp = 7,
    SlangFrameCount = 8,
    SlangParameterValue = 9,
    SlangFeedbackTexture = 10,
};

struct GLSlangUniform {
    int32_t kind = SlangUnclassified;
    int32_t index = 0;
    int32_t location = -1;  // -1: a member of the uniform block
    int32_t offset = 0;     // byte offset in the block
};

struct GLShaderPass {
    std::string path;
    std::string alias;
    int32_t scale_type_x = ScaleUndefined;
    int32_t scale_type_y = ScaleUndefined;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    bool float_framebuffer = false;
    bool srgb_framebuffer = false;
    int32_t frame_count_mod = 0;
    GLuint program = 0;
    GLuint texture = 0;
    GLenum wrap_mode = GL_CLAMP_TO_BORDER;
    GLuint framebuffer = 0;
    int32_t width = 0;
    int32_t height = 0;
    GLenum filter = 0;  // 0: the chain's default for the pass
    bool mipmap_input = true;
    GLSLLocations glsl;
    std::vector<GLSlangUniform> slang_uniforms;
    std::vector<uint8_t> uniform_block_bytes;
    GLuint uniform_buffer = 0;
    bool uses_feedback = false;
    GLuint feedback_texture = 0;
};

// A previous input frame; width 0 until it has been filled.
struct GLHistoryFrame {
    GLuint texture = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct GLLookupTexture {
    std::string id;
    std::string path;
    GLenum filter = GL_NEAREST;
    GLuint texture = 0;
    GLenum wrap_mode = GL_CLAMP_TO_BORDER;
    bool mipmap = false;
    int32_t width = 0;
    int32_t height = 0;
};

// Where the final image goes, as glViewport values, given the last pass's
// output size and the caller's viewport.
using GLViewportCallback =
    std::function<void(int source_width, int source_height, int viewport_x, int viewport_y, int viewport_width,
                       int viewport_height, int &out_x, int &out_y, int &out_width, int &out_height)>;

class GLShaderChain {
public:
    GLShaderChain() = default;
    ~GLShaderChain();
    GLShaderChain(const GLShaderChain &) = delete;
    GLShaderChain &operator=(const GLShaderChain &) = delete;

    bool load(const char *path);
    void render(GLuint &texture, int width, int height, int viewport_x, int viewport_y, int viewport_width,
                int viewport_height, const GLViewportCallback &place_output);
    bool write_preset(const char *path) const;

    // The preset file (the pass records and look-up textures, no GL work).
    bool parse_preset(const std::string &path);
    // A pass's source with its includes; its pragmas go to the pass record
    // and to the parameters. False when the file or an include is refused.
    bool read_source(const std::string &path, std::vector<std::string> &lines, size_t pass_index);
    GLint compile_glsl_stage(const std::vector<std::string> &lines, const char *prefix, const char *suffix, GLenum type,
                             GLuint &shader);
    GLint compile_slang_stage(const std::vector<std::string> &lines, const char *stage);
    void locate_uniforms();
    void classify_slang_uniforms();

    PresetIni preset;
    std::string name;
    std::vector<GLShaderPass> passes;  // entry 0 is the input frame
    std::vector<GLLookupTexture> lookup_textures;
    std::vector<ShaderParameter> parameters;
    std::vector<std::vector<GLint>> parameter_locations;
    int32_t history_length = 0;
    std::deque<GLHistoryFrame> history;  // previous input frames, newest first
    std::vector<GLuint> enabled_attributes;
    uint32_t frame_count = 0;
    GLuint vertex_buffer = 0;
    bool is_slang = false;
    bool uses_feedback = false;
    // Whether "float_framebuffer" and "srgb_framebuffer" are honoured; load
    // asks the context before the preset is read.
    bool float_framebuffers_allowed = true;
    bool srgb_framebuffers_allowed = true;

private:
    bool read_source_nested(const std::string &path, std::vector<std::string> &lines, size_t pass_index,
                            NestedFiles &open_files);
    void add_parameter_line(const std::string &line);
    bool build_pass(size_t index);
    void load_lookup_texture(GLLookupTexture &lut);
    void bind_glsl_pass_inputs(size_t i, bool to_target);
    void bind_slang_pass_inputs(size_t i, bool to_target);
    void unbind_slang_pass();
    void set_input_sampling(GLuint texture, GLenum filter, GLenum wrap_mode, bool mipmap);
    void release();

    const void *owner_context = nullptr;  // the context the GL names belong to
};

// A TGA look-up texture: uncompressed true colour, 24 or 32 bits, as RGBA
// bytes with the first row being the one stored last.
struct TgaImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes_per_pixel = 4;
    std::vector<uint8_t> pixels;
};
bool load_tga_image(const std::string &path, TgaImage &image);
// The same from the file's bytes.
bool decode_tga_image(const std::vector<uint8_t> &file, TgaImage &image);

// The text of one stage of a slang source: lines before the first
// "#pragma stage" go to both stages.
std::string extract_stage_source(const std::vector<std::string> &lines, const std::string &stage);
// prefix [Size] digits; kind is base_kind, or base_kind + 1 with "Size".
bool match_indexed_prefix(const std::string &name, const std::string &prefix, int32_t base_kind, int32_t &kind,
                          int32_t &index);
// The uniform a slang pass j names, from the chain's passes, look-up
// textures and parameters; SlangUnclassified when nothing matches or the
// name selects an entry that does not exist.
struct SlangUniformMatch {
    int32_t kind = SlangUnclassified;
    int32_t index = 0;
    int32_t history_needed = 0;  // "OriginalHistoryN" raises the history to N
    bool feedback = false;       // "PassFeedbackN": pass index samples its previous output
};
SlangUniformMatch classify_slang_uniform_name(const GLShaderChain &chain, size_t j, const std::string &uniform_name);
// "#pragma parameter" lines of GLSL sources: id, quoted description and up
// to four numbers (value, min, max, step); what is missing stays 0.
bool parse_glsl_parameter_line(const std::string &line, ShaderParameter &parameter);
// The size a pass renders at along one axis.
int32_t gl_pass_extent(int32_t scale_type, float scale, int32_t previous, int32_t viewport, bool last);
