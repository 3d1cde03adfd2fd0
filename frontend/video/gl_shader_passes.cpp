// How each pass of the OpenGL chain gets its inputs: GLSL passes through
// uniforms and attributes with fixed names, slang passes (compiled to
// SPIR-V and translated back to GLSL) through their semantic names, set as
// plain uniforms or written into the uniform block.
#include <QOpenGLExtraFunctions>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "bridge/core_settings.h"
#include "gl_capabilities.h"
#include "gl_shader_chain.h"
#include "shader_diagnostics.h"
#include "slang_glsl.h"

namespace {

// Column-major 4x4 matrix that maps the unit quad onto clip space: x' = 2x - 1 and y' = 2y - 1, so
// corner (0,0) lands at (-1,-1) and corner (1,1) at (1,1); z is negated and w is kept.
const GLfloat kProjection[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};

// Quad corners, then the same corners with the texture flipped upright.
const GLfloat kGLSLVertices[16] = {0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0};

// Positions (x, y, z, w), texture coordinates, flipped coordinates.
const GLfloat kSlangVertices[32] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1,
                                    0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0};

// Looks up the four names a GLSL pass may use for one input, such as "PassPrev2Texture" and
// "PassPrev2TexCoord" for the stem "PassPrev2"; each field is -1 when the program does not use
// that name.
GLSLTextureLocations LocateTexture(QOpenGLExtraFunctions *gl, GLuint program, const std::string &stem)
{
    GLSLTextureLocations locations;
    locations.texture = gl->glGetUniformLocation(program, (stem + "Texture").c_str());
    locations.input_size = gl->glGetUniformLocation(program, (stem + "InputSize").c_str());
    locations.texture_size = gl->glGetUniformLocation(program, (stem + "TextureSize").c_str());
    locations.tex_coord = gl->glGetAttribLocation(program, (stem + "TexCoord").c_str());
    return locations;
}

// Copies count values of T into the shadow of a uniform block, but only when the whole range fits
// inside it. A negative offset, or one that would run past the end, writes nothing: four floats
// (16 bytes) at offset 8 of a 16-byte block are dropped.
template <typename T>
void WriteBlock(std::vector<uint8_t> &block, int32_t offset, const T *values, size_t count)
{
    const size_t bytes = sizeof(T) * count;
    if (offset >= 0 && static_cast<size_t>(offset) + bytes <= block.size())
        std::memcpy(block.data() + offset, values, bytes);
}

}  // namespace

// --- GLSL passes -----------------------------------------------------------

void GLShaderChain::locate_uniforms()
{
    QOpenGLExtraFunctions *gl = current_gl_functions();
    // Recomputed from scratch: after the loop it is the deepest Prev input any pass reads.
    history_length = 0;
    // One row per pass entry; row 0 stays empty because entry 0, the input frame, has no program.
    parameter_locations.assign(passes.size(), {});
    for (size_t i = 1; i < passes.size(); i++) {
        GLShaderPass &pass = passes[i];
        const GLuint program = pass.program;
        GLSLLocations &l = pass.glsl;
        // glUniform* calls act on the program in use, so the program is selected here; that lets
        // MVPMatrix be set once at lookup time.
        gl->glUseProgram(program);
        auto uniform = [&](const char *name) { return gl->glGetUniformLocation(program, name); };
        auto attribute = [&](const char *name) { return gl->glGetAttribLocation(program, name); };
        l.mvp = uniform("MVPMatrix");
        if (l.mvp >= 0)
            gl->glUniformMatrix4fv(l.mvp, 1, GL_FALSE, kProjection);
        l.texture = uniform("Texture");
        l.input_size = uniform("InputSize");
        l.output_size = uniform("OutputSize");
        l.texture_size = uniform("TextureSize");
        l.frame_count = uniform("FrameCount");
        l.frame_direction = uniform("FrameDirection");
        l.tex_coord = attribute("TexCoord");
        l.lut_tex_coord = attribute("LUTTexCoord");
        l.vertex_coord = attribute("VertexCoord");
        l.orig = LocateTexture(gl, program, "Orig");
        l.prev[0] = LocateTexture(gl, program, "Prev");
        for (int n = 1; n < kMaxGLSLHistory; n++)
            l.prev[n] = LocateTexture(gl, program, "Prev" + std::to_string(n));
        // PassN and PassPrevN are looked up for every n from 0 to passes.size() - 1, so each pass
        // has one slot per entry, whether or not that n can be bound later.
        l.pass.assign(passes.size(), {});
        l.pass_prev.assign(passes.size(), {});
        for (size_t n = 0; n < passes.size(); n++) {
            l.pass[n] = LocateTexture(gl, program, "Pass" + std::to_string(n));
            l.pass_prev[n] = LocateTexture(gl, program, "PassPrev" + std::to_string(n));
        }
        l.lookup.clear();
        for (const GLLookupTexture &lut : lookup_textures)
            l.lookup.push_back(uniform(lut.id.c_str()));
        for (const ShaderParameter &parameter : parameters)
            parameter_locations[i].push_back(uniform(parameter.id.c_str()));

        // Slot n of prev is Prev for n = 0 and Prev n otherwise, so a pass that reads Prev4 raises
        // history_length to 5 and one that reads only Prev raises it to 1.
        for (int n = 0; n < kMaxGLSLHistory; n++)
            if (l.prev[n].texture >= 0)
                history_length = std::max(history_length, n + 1);
    }
    gl->glUseProgram(0);
}

void GLShaderChain::bind_glsl_pass_inputs(size_t i, bool to_target)
{
    // glUniform* calls go to the program in use, so the caller must already have made this pass's
    // program current.
    QOpenGLExtraFunctions *gl = current_gl_functions();
    const GLShaderPass &pass = passes[i];
    const GLSLLocations &l = pass.glsl;
    if (l.mvp >= 0)
        gl->glUniformMatrix4fv(l.mvp, 1, GL_FALSE, kProjection);
    // glVertexAttribPointer records the buffer bound at the time it is called, so the quad is
    // uploaded and left bound until every attribute below has been pointed at it.
    gl->glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof kGLSLVertices, kGLSLVertices, GL_STATIC_DRAW);

    // Texture units are handed out in binding order: each sampler the program uses takes the next
    // free unit, and unused ones take none.
    GLint unit = 0;
    auto bind_sampler = [&](GLint location, GLuint texture) {
        if (location < 0)
            return;
        gl->glActiveTexture(GL_TEXTURE0 + unit);
        gl->glBindTexture(GL_TEXTURE_2D, texture);
        gl->glUniform1i(location, unit);
        unit++;
    };
    auto size = [&](GLint location, int32_t width, int32_t height) {
        if (location >= 0)
            gl->glUniform2f(location, static_cast<float>(width), static_cast<float>(height));
    };
    // InputSize and TextureSize of an extra input both receive the texture's width and height.
    auto bind_texture = [&](const GLSLTextureLocations &t, GLuint texture, int32_t width, int32_t height) {
        bind_sampler(t.texture, texture);
        size(t.input_size, width, height);
        size(t.texture_size, width, height);
    };

    // The input of pass i is the output of entry i - 1; for i = 1 this is entry 0, the frame being
    // filtered.
    const GLShaderPass &previous = passes[i - 1];
    bind_sampler(l.texture, previous.texture);
    size(l.input_size, previous.width, previous.height);
    size(l.texture_size, previous.width, previous.height);
    size(l.output_size, pass.width, pass.height);

    // A nonzero frame_count_mod wraps the counter: at frame 250 with a mod of 100 the shader sees
    // 50. Zero passes the raw count.
    if (l.frame_count >= 0) {
        uint32_t count = frame_count;
        if (pass.frame_count_mod != 0)
            count %= static_cast<uint32_t>(pass.frame_count_mod);
        gl->glUniform1i(l.frame_count, static_cast<GLint>(count));
    }
    if (l.frame_direction >= 0)
        gl->glUniform1i(l.frame_direction, CoreSettings.Rewinding ? -1 : 1);

    // Each attribute reads pairs of floats, tightly packed, from the bound quad. Vertex positions
    // always start at byte 0; texture coordinates start at byte 32 (the flipped second half of
    // kGLSLVertices) when to_target is set, and otherwise coincide with the positions.
    auto enable = [&](GLint location, bool texture_coordinates) {
        if (location < 0)
            return;
        const size_t offset = texture_coordinates && to_target ? 32 : 0;
        gl->glEnableVertexAttribArray(static_cast<GLuint>(location));
        gl->glVertexAttribPointer(static_cast<GLuint>(location), 2, GL_FLOAT, GL_FALSE, 0,
                                  reinterpret_cast<const void *>(offset));
        enabled_attributes.push_back(static_cast<GLuint>(location));
    };
    enable(l.vertex_coord, false);
    enable(l.tex_coord, true);
    enable(l.lut_tex_coord, true);
    enable(l.orig.tex_coord, true);
    for (const GLSLTextureLocations &t : l.prev)
        enable(t.tex_coord, true);
    for (const GLSLTextureLocations &t : l.pass)
        enable(t.tex_coord, true);
    for (const GLSLTextureLocations &t : l.pass_prev)
        enable(t.tex_coord, true);

    // Orig is always entry 0, the unfiltered input frame.
    bind_texture(l.orig, passes[0].texture, passes[0].width, passes[0].height);

    // History is newest first: history[0] feeds Prev and history[n] feeds Prev n. Nothing is bound
    // unless some pass reads history and the newest frame has been filled, and the walk stops at
    // the first frame whose width is still 0.
    if (history_length > 0 && !history.empty() && history[0].width != 0) {
        bind_texture(l.prev[0], history[0].texture, history[0].width, history[0].height);
        for (size_t n = 1; n < history.size() && n < static_cast<size_t>(kMaxGLSLHistory); n++) {
            if (history[n].width == 0)
                break;
            bind_texture(l.prev[n], history[n].texture, history[n].width, history[n].height);
        }
    }

    // Bounded by both sizes, so a look-up list that is longer than the locations found leaves the
    // extra textures unbound.
    for (size_t t = 0; t < lookup_textures.size() && t < l.lookup.size(); t++)
        bind_sampler(l.lookup[t], lookup_textures[t].texture);

    // PassN is bound only for n <= i - 2, because the output of entry i - 1 already arrives as
    // Texture. For i = 4, Pass1 and Pass2 are bound and Pass3 is not.
    for (size_t n = 1; n + 2 <= i && n < l.pass.size(); n++)
        bind_texture(l.pass[n], passes[n].texture, passes[n].width, passes[n].height);
    // PassPrevN counts back from this pass: for i = 3, PassPrev1 is entry 2, PassPrev2 is entry 1
    // and PassPrev3 is the input frame. The unsigned n stops once it reaches 0.
    for (size_t n = i; n >= 1; n--)
        if (n < l.pass_prev.size())
            bind_texture(l.pass_prev[n], passes[i - n].texture, passes[i - n].width, passes[i - n].height);

    const std::vector<GLint> &locations = parameter_locations[i];
    for (size_t p = 0; p < parameters.size() && p < locations.size(); p++)
        if (locations[p] >= 0)
            gl->glUniform1f(locations[p], parameters[p].value);

    // Leaves unit 0 active and no array buffer bound; the attribute pointers set above keep their
    // buffer.
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// --- Slang passes ----------------------------------------------------------

std::string extract_stage_source(const std::vector<std::string> &lines, const std::string &stage)
{
    std::string text;
    // An empty stage name yields empty text.
    if (stage.empty())
        return text;
    const std::string wanted = "#pragma stage " + stage;
    bool keep = true;
    for (const std::string &line : lines) {
        if (line.compare(0, 13, "#pragma stage") == 0) {
            keep = line.find(wanted) != std::string::npos;
            continue;
        }
        if (keep) {
            text += line;
            text += '\n';
        }
    }
    return text;
}

bool match_indexed_prefix(const std::string &name, const std::string &prefix, int32_t base_kind, int32_t &kind,
                          int32_t &index)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    int32_t found_kind = base_kind;
    // A "Size" right after the prefix moves the kind one up, which relies on each texture kind
    // being followed by its size kind (1 and 2, 3 and 4, 5 and 6). "PassOutputSize2" with prefix
    // "PassOutput" gives base_kind + 1 and index 2.
    if (rest.substr(0, 4) == "Size") {
        rest.remove_prefix(4);
        found_kind = base_kind + 1;
    }
    // A bare prefix, or prefix plus "Size" with no digits, is no match.
    if (rest.empty())
        return false;
    // Digits only, so signs and trailing letters are refused before parsing.
    for (char c : rest)
        if (c < '0' || c > '9')
            return false;
    int32_t value = 0;
    // from_chars also refuses numbers too large for int32_t. kind and index are written only on
    // success.
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end != rest.data() + rest.size())
        return false;
    kind = found_kind;
    index = value;
    return true;
}

SlangUniformMatch classify_slang_uniform_name(const GLShaderChain &chain, size_t j, const std::string &name)
{
    SlangUniformMatch m;
    const int32_t pass = static_cast<int32_t>(j);
    // Index of the last pass entry. With three shader passes the entries are 0 to 3 and last is 3.
    const int32_t last = static_cast<int32_t>(chain.passes.size()) - 1;
    auto set = [&](int32_t kind, int32_t index) {
        m.kind = kind;
        m.index = index;
        return m;
    };
    if (name == "MVP")
        return set(SlangMvp, 0);
    // Source is the output of the entry before pass j, which for j = 1 is the input frame.
    if (name == "Source")
        return set(SlangPassTexture, pass - 1);
    if (name == "Original")
        return set(SlangPassTexture, 0);
    if (name == "SourceSize")
        return set(SlangPassSize, pass - 1);
    if (name == "OutputSize")
        return set(SlangPassSize, pass);
    if (name == "FrameCount")
        return set(SlangFrameCount, 0);
    if (name == "OriginalSize")
        return set(SlangPassSize, 0);

    // Names that select an entry the chain does not have are ignored.
    int32_t kind = 0, n = 0;
    // OriginalHistory0 is the current input frame itself, entry 0. OriginalHistoryN for N of 1 to
    // 32 keeps N as its index (read later as history[N - 1]) and asks for N frames of history;
    // deeper requests are ignored.
    if (match_indexed_prefix(name, "OriginalHistory", SlangHistoryTexture, kind, n)) {
        if (n > kMaxGLSlangHistory)
            return SlangUniformMatch();
        if (n == 0)
            return set(kind == SlangHistoryTexture ? SlangPassTexture : SlangPassSize, 0);
        m.history_needed = n;
        return set(kind, n);
    }
    // PassOutputN names the Nth shader pass, which is entry N + 1 because entry 0 is the input
    // frame. With last = 3, PassOutput0 to PassOutput2 map to entries 1 to 3.
    if (match_indexed_prefix(name, "PassOutput", SlangPassTexture, kind, n)) {
        if (n >= last)
            return SlangUniformMatch();
        return set(kind, n + 1);
    }
    // PassFeedbackNSize is the plain size of entry N + 1, while the texture form reads that
    // entry's feedback texture and flags that the entry must keep its previous output.
    if (match_indexed_prefix(name, "PassFeedback", SlangPassTexture, kind, n)) {
        if (n >= last)
            return SlangUniformMatch();
        if (kind == SlangPassSize)
            return set(SlangPassSize, n + 1);
        m.feedback = true;
        return set(SlangFeedbackTexture, n + 1);
    }
    if (match_indexed_prefix(name, "User", SlangLutTexture, kind, n)) {
        if (n >= static_cast<int32_t>(chain.lookup_textures.size()))
            return SlangUniformMatch();
        return set(kind, n);
    }

    // The loop does not stop at a match, so when several ids match, the last one wins.
    for (size_t t = 0; t < chain.lookup_textures.size(); t++) {
        const std::string &id = chain.lookup_textures[t].id;
        if (name == id)
            set(SlangLutTexture, static_cast<int32_t>(t));
        else if (name == id + "Size")
            set(SlangLutSize, static_cast<int32_t>(t));
    }
    if (m.kind != SlangUnclassified)
        return m;

    // Only aliases of entries before pass j are searched, so a pass cannot sample its own output
    // or a later one by alias.
    for (size_t k = 0; k < j && k < chain.passes.size(); k++) {
        const std::string &alias = chain.passes[k].alias;
        if (alias.empty())
            continue;
        if (name == alias)
            set(SlangPassTexture, static_cast<int32_t>(k));
        else if (name == alias + "Size")
            set(SlangPassSize, static_cast<int32_t>(k));
    }
    if (m.kind != SlangUnclassified)
        return m;

    // Parameters are tried last, so a parameter whose id equals a look-up texture id or an alias
    // is never matched as a parameter.
    for (size_t p = 0; p < chain.parameters.size(); p++)
        if (name == chain.parameters[p].id)
            return set(SlangParameterValue, static_cast<int32_t>(p));
    return m;
}

GLint GLShaderChain::compile_slang_stage(const std::vector<std::string> &lines, const char *stage)
{
    // Any stage name other than "fragment" is compiled as a vertex shader.
    const bool fragment = std::strcmp(stage, "fragment") == 0;
    const std::string text = extract_stage_source(lines, stage);
    std::vector<uint32_t> spirv = compile_glsl_to_spirv(text, fragment ? "fragment" : "vertex");
    // An empty SPIR-V result means the stage failed; -1 is the failure value throughout.
    if (spirv.empty())
        return -1;
    std::string glsl, error;
    // The GLSL version written out follows the version of the current context.
    if (!translate_spirv_to_glsl(spirv, fragment, slang_glsl_target_version(gl_version_number()), glsl, error)) {
        NoteShaderDiagnostic(error);
        return -1;
    }

    GLuint shader = 0;
    // compile_gl_shader keeps the shader object even when compilation fails, so it is deleted here
    // before failing.
    if (!compile_gl_shader(fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, glsl, shader)) {
        current_gl_functions()->glDeleteShader(shader);
        return -1;
    }
    return static_cast<GLint>(shader);
}

void GLShaderChain::classify_slang_uniforms()
{
    QOpenGLExtraFunctions *gl = current_gl_functions();
    history_length = 0;
    uses_feedback = false;
    for (size_t j = 1; j < passes.size(); j++) {
        GLShaderPass &pass = passes[j];
        pass.feedback_texture = 0;
        pass.slang_uniforms.clear();
        GLint count = 0;
        // Active uniforms are numbered 0 to count - 1, so the index list is just that range.
        gl->glGetProgramiv(pass.program, GL_ACTIVE_UNIFORMS, &count);
        if (count <= 0)
            continue;
        std::vector<GLuint> indices(static_cast<size_t>(count));
        for (GLint k = 0; k < count; k++)
            indices[k] = static_cast<GLuint>(k);
        std::vector<GLint> blocks(indices.size()), offsets(indices.size());
        // For uniforms outside any block, GL reports a block index and an offset of -1.
        gl->glGetActiveUniformsiv(pass.program, count, indices.data(), GL_UNIFORM_BLOCK_INDEX, blocks.data());
        gl->glGetActiveUniformsiv(pass.program, count, indices.data(), GL_UNIFORM_OFFSET, offsets.data());

        bool in_block = false;
        for (GLint k = 0; k < count; k++) {
            char text[1024] = {};
            GLint array_size = 0;
            GLenum type = 0;
            gl->glGetActiveUniform(pass.program, indices[k], sizeof text, nullptr, &array_size, &type, text);
            GLSlangUniform uniform;
            // GL gives members of a named uniform block no location (-1), so these are the ones
            // that must be written into the block.
            uniform.location = gl->glGetUniformLocation(pass.program, text);
            if (uniform.location == -1) {
                // Only the one uniform block can be written.
                if (blocks[k] != 0)
                    continue;
                uniform.offset = offsets[k];
            }
            // Block members may be reported with the block's name in front, so the part after the
            // first dot is the name that gets matched: "params.SourceSize" becomes "SourceSize".
            std::string full(text);
            size_t dot = full.find('.');
            std::string name = dot == std::string::npos ? full : full.substr(dot + 1);
            SlangUniformMatch m = classify_slang_uniform_name(*this, j, name);
            if (m.kind == SlangUnclassified)
                continue;
            uniform.kind = m.kind;
            uniform.index = m.index;
            // Stays 0 unless some pass reads OriginalHistoryN with N above 0.
            history_length = std::max(history_length, m.history_needed);
            if (m.feedback) {
                // The flag goes on the pass whose output is sampled (entry m.index), not on pass j
                // that samples it.
                passes[static_cast<size_t>(m.index)].uses_feedback = true;
                uses_feedback = true;
            }
            in_block |= uniform.location == -1;
            pass.slang_uniforms.push_back(uniform);
        }
        // The buffer and its shadow copy are sized to block 0's data size; a negative size becomes
        // an empty shadow.
        if (in_block) {
            GLint bytes = 0;
            gl->glGetActiveUniformBlockiv(pass.program, 0, GL_UNIFORM_BLOCK_DATA_SIZE, &bytes);
            gl->glGenBuffers(1, &pass.uniform_buffer);
            pass.uniform_block_bytes.assign(static_cast<size_t>(std::max(bytes, 0)), 0);
        }
    }
    // Feedback textures are created only for the entries that were flagged above.
    if (uses_feedback)
        for (size_t j = 1; j < passes.size(); j++)
            if (passes[j].uses_feedback)
                gl->glGenTextures(1, &passes[j].feedback_texture);
}

void GLShaderChain::bind_slang_pass_inputs(size_t i, bool to_target)
{
    QOpenGLExtraFunctions *gl = current_gl_functions();
    GLShaderPass &pass = passes[i];
    // The attribute pointers capture this buffer, so it may be unbound once both are set. Position
    // reads four floats from byte 0; TexCoord reads two floats from byte 64, or from the flipped
    // set at byte 96 when to_target is set.
    gl->glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof kSlangVertices, kSlangVertices, GL_STATIC_DRAW);
    const GLint position = gl->glGetAttribLocation(pass.program, "Position");
    const GLint tex_coord = gl->glGetAttribLocation(pass.program, "TexCoord");
    if (position >= 0) {
        gl->glVertexAttribPointer(static_cast<GLuint>(position), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        gl->glEnableVertexAttribArray(static_cast<GLuint>(position));
    }
    if (tex_coord >= 0) {
        gl->glVertexAttribPointer(static_cast<GLuint>(tex_coord), 2, GL_FLOAT, GL_FALSE, 0,
                                  reinterpret_cast<const void *>(to_target ? 96 : 64));
        gl->glEnableVertexAttribArray(static_cast<GLuint>(tex_coord));
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Units are given out in the order of slang_uniforms, one per texture uniform.
    GLint unit = 0;
    // The default branch serves history: index n reads history[n - 1] and gives texture 0 when the
    // history is not yet that deep.
    auto texture_of = [&](const GLSlangUniform &u) -> GLuint {
        const size_t index = static_cast<size_t>(u.index);
        switch (u.kind) {
        case SlangPassTexture: return passes[index].texture;
        case SlangFeedbackTexture: return passes[index].feedback_texture;
        case SlangLutTexture: return lookup_textures[index].texture;
        default: return index >= 1 && index - 1 < history.size() ? history[index - 1].texture : 0;
        }
    };
    auto size_of = [&](const GLSlangUniform &u, int32_t &width, int32_t &height) {
        const size_t index = static_cast<size_t>(u.index);
        width = height = 0;
        if (u.kind == SlangPassSize) {
            width = passes[index].width;
            height = passes[index].height;
        } else if (u.kind == SlangLutSize) {
            width = lookup_textures[index].width;
            height = lookup_textures[index].height;
        } else if (index >= 1 && index - 1 < history.size()) {
            width = history[index - 1].width;
            height = history[index - 1].height;
        }
    };

    for (const GLSlangUniform &u : pass.slang_uniforms) {
        const bool plain = u.location >= 0;
        switch (u.kind) {
        case SlangPassTexture:
        case SlangHistoryTexture:
        case SlangLutTexture:
        case SlangFeedbackTexture:
            gl->glActiveTexture(GL_TEXTURE0 + unit);
            gl->glBindTexture(GL_TEXTURE_2D, texture_of(u));
            if (plain)
                gl->glUniform1i(u.location, unit);
            else
                WriteBlock(pass.uniform_block_bytes, u.offset, &unit, 1);
            unit++;
            break;
        case SlangPassSize:
        case SlangHistorySize:
        case SlangLutSize: {
            int32_t width = 0, height = 0;
            size_of(u, width, height);
            // Sizes go out as vec4 (width, height, 1/width, 1/height): 320x240 gives (320, 240,
            // 0.003125, 0.0041667).
            const GLfloat size[4] = {static_cast<float>(width), static_cast<float>(height), 1.0f / width,
                                     1.0f / height};
            if (plain)
                gl->glUniform4fv(u.location, 1, size);
            else
                WriteBlock(pass.uniform_block_bytes, u.offset, size, 4);
            break;
        }
        case SlangMvp:
            if (plain)
                gl->glUniformMatrix4fv(u.location, 1, GL_FALSE, kProjection);
            else
                WriteBlock(pass.uniform_block_bytes, u.offset, kProjection, 16);
            break;
        case SlangFrameCount:
            // FrameCount is an unsigned value; inside the block its four raw bytes are copied.
            if (plain)
                gl->glUniform1ui(u.location, frame_count);
            else
                WriteBlock(pass.uniform_block_bytes, u.offset, &frame_count, 1);
            break;
        case SlangParameterValue: {
            const float value = parameters[static_cast<size_t>(u.index)].value;
            if (plain)
                gl->glUniform1f(u.location, value);
            else
                WriteBlock(pass.uniform_block_bytes, u.offset, &value, 1);
            break;
        }
        default: break;
        }
    }

    // The whole shadow is uploaded again on every call, then buffer binding point 0 is tied to
    // block 0 of the program.
    if (!pass.uniform_block_bytes.empty()) {
        gl->glBindBuffer(GL_UNIFORM_BUFFER, pass.uniform_buffer);
        gl->glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(pass.uniform_block_bytes.size()),
                         pass.uniform_block_bytes.data(), GL_DYNAMIC_DRAW);
        gl->glBindBufferBase(GL_UNIFORM_BUFFER, 0, pass.uniform_buffer);
        gl->glUniformBlockBinding(pass.program, 0, 0);
    }
}

void GLShaderChain::unbind_slang_pass()
{
    QOpenGLExtraFunctions *gl = current_gl_functions();
    // Arrays 0 and 1 are disabled by number, not by the locations bind_slang_pass_inputs looked
    // up.
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, 0);
}
