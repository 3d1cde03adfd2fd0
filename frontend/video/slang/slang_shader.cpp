#include "slang_shader.h"

#include "preset_ini.h"
#include "shader_diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string_view>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Reads the tokens of a "#pragma parameter" line into a parameter; false
// when there are too few tokens or a number field is not a number.
bool parse_parameter(std::string_view rest, ShaderParameter &parameter)
{
    // Token 0 is the id and token 1 the description. Tokens 2 to 5 fill value, min, max and step
    // in that order, so step may be left out and then keeps its default. Example: `foo "Foo" 0.5
    // 0.0 1.0` gives value 0.5, min 0, max 1 and step 0. decimals is the largest count_decimals
    // result over every number token, including any past the sixth.
    std::vector<std::string> tokens = split_quoted(rest);
    if (tokens.size() < 5)
        return false;
    parameter.id = tokens[0];
    parameter.description = tokens[1];
    float *fields[] = {&parameter.value, &parameter.min, &parameter.max, &parameter.step};
    for (size_t i = 2; i < tokens.size() && i < 6; i++) {
        if (!parse_float_prefix(tokens[i], *fields[i - 2]))
            return false;
    }
    parameter.decimals = 0;
    for (size_t i = 2; i < tokens.size(); i++)
        parameter.decimals = std::max(parameter.decimals, count_decimals(tokens[i]));
    return true;
}

}  // namespace

bool SlangPass::load_file(const std::string &new_path)
{
    // An empty argument reloads from the current path.
    if (!new_path.empty())
        path = new_path;
    // Cleared first because preprocess appends to stage_lines rather than replacing it.
    stage_lines.clear();
    std::vector<std::string> lines;
    if (!preprocess(path, lines)) {
        NoteShaderDiagnostic("Failed to load shader file: " + path);
        return false;
    }
    split_stages(lines);
    return compile();
}

bool SlangPass::preprocess(const std::string &file_path, std::vector<std::string> &lines)
{
    NestedFiles open_files;
    return preprocess_nested(file_path, lines, open_files);
}

bool SlangPass::preprocess_nested(const std::string &file_path, std::vector<std::string> &lines,
                                  NestedFiles &open_files)
{
    std::string contents;
    if (open_nested_file(file_path, open_files, contents) != NestedOpen::Ok)
        return false;

    bool ok = true;
    // for_each_line can't be stopped early, so after a failure the ok flag turns every remaining
    // line into a no-op.
    for_each_line(contents, [&](std::string_view raw) {
        if (!ok)
            return;
        std::string_view view = trim_view(raw);
        if (view.empty())
            return;
        if (starts_with(view, "#include")) {
            // Skips the eight characters of "#include". What remains must be a single
            // double-quoted name.
            std::string_view rest = trim_view(view.substr(8));
            if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
                NoteShaderDiagnostic("Syntax error: #include in " + file_path);
                ok = false;
                return;
            }
            std::string include_path(rest.substr(1, rest.size() - 2));
            resolve_relative_path(include_path, file_path);
            // A missing include would only surface as a puzzling compile
            // error, so it stops the load here with its name.
            if (!preprocess_nested(include_path, lines, open_files)) {
                NoteShaderDiagnostic("Couldn't read included file: " + include_path);
                ok = false;
            }
            return;
        }
        if (starts_with(view, "#pragma parameter")) {
            std::string_view rest = view.substr(17);
            ShaderParameter parameter;
            if (!parse_parameter(rest, parameter)) {
                NoteShaderDiagnostic("Syntax error: #pragma parameter in " + file_path + "\n" + std::string(rest));
                ok = false;
                return;
            }
            parameters.push_back(parameter);
            return;
        }
        if (starts_with(view, "#pragma name")) {
            if (view.size() > 13)
                alias = std::string(view.substr(13));
            return;
        }
        if (starts_with(view, "#pragma format")) {
            if (view.size() > 15)
                format = std::string(view.substr(15));
            return;
        }
        if (starts_with(view, "#pragma stage"))
            stage_lines.push_back(lines.size());
        // Lines are stored untrimmed; only lines that are empty after trimming are discarded.
        lines.emplace_back(raw);
    });
    open_files.close();
    return ok;
}

void SlangPass::split_stages(const std::vector<std::string> &lines)
{
    enum class Target { Both, Vertex, Fragment };
    Target target = Target::Both;
    std::string vertex, fragment;
    size_t next_stage = 0;
    for (size_t position = 0; position < lines.size(); position++) {
        const std::string &line = lines[position];
        // stage_lines is ascending because preprocess pushes ever-growing sizes, so a single
        // cursor meets each stage line in order.
        if (next_stage < stage_lines.size() && stage_lines[next_stage] == position) {
            next_stage++;
            // A stage line that names neither keyword leaves the target unchanged.
            if (line.find("vertex") != std::string::npos)
                target = Target::Vertex;
            else if (line.find("fragment") != std::string::npos)
                target = Target::Fragment;
            continue;
        }
        // Lines before the first stage line go to both sources. Example: [A, stage vertex, B,
        // stage fragment, C] with stage_lines {1, 3} gives vertex "A\nB\n" and fragment "A\nC\n".
        if (target != Target::Fragment)
            vertex.append(line).push_back('\n');
        if (target != Target::Vertex)
            fragment.append(line).push_back('\n');
    }
    vertex_source = std::move(vertex);
    fragment_source = std::move(fragment);
}

bool SlangPass::compile()
{
    // The fragment stage is attempted only after the vertex stage has compiled.
    vertex_spirv = compile_glsl_to_spirv(vertex_source, "vertex");
    if (vertex_spirv.empty()) {
        NoteShaderDiagnostic("The vertex stage of " + path + " did not compile.");
        return false;
    }
    fragment_spirv = compile_glsl_to_spirv(fragment_source, "fragment");
    if (fragment_spirv.empty()) {
        NoteShaderDiagnostic("The fragment stage of " + path + " did not compile.");
        return false;
    }
    return true;
}

void init_glslang_once()
{
    static std::once_flag initialised;
    // call_once runs glslang's process-wide setup exactly once, even when callers race.
    std::call_once(initialised, [] { glslang::InitializeProcess(); });
}

std::vector<uint32_t> compile_glsl_to_spirv(const std::string &source, const std::string &stage)
{
    init_glslang_once();
    // Any stage name other than "vertex" or "fragment" compiles as a compute shader.
    EShLanguage language = stage == "vertex" ? EShLangVertex : stage == "fragment" ? EShLangFragment : EShLangCompute;
    glslang::TShader shader(language);
    const char *text = source.c_str();
    shader.setStrings(&text, 1);

    const EShMessages messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
    const TBuiltInResource *resources = GetDefaultResources();
    // Includes were already expanded by preprocess, so any #include left in the text is refused.
    glslang::TShader::ForbidIncluder includer;
    std::string preprocessed;
    auto fail = [&](const std::string &shown) {
        // The source goes to the console only; the compiler's verdict is
        // also kept for the user.
        printf("%s\n", shown.c_str());
        NoteShaderDiagnostic(shader.getInfoLog());
        printf("%s\n", shader.getInfoDebugLog());
        return std::vector<uint32_t>();
    };
    // Preprocessing first yields the expanded text that is printed on a later failure. Version 450
    // with no profile applies when the source names none.
    if (!shader.preprocess(resources, 450, ENoProfile, false, false, messages, &preprocessed, includer))
        return fail(std::string());
    if (!shader.parse(resources, 450, ENoProfile, false, false, messages, includer))
        return fail(preprocessed);

    glslang::TProgram program;
    program.addShader(&shader);
    // The link step is needed for getIntermediate, which GlslangToSpv reads.
    if (!program.link(messages))
        return fail(preprocessed);

    std::vector<uint32_t> spirv;
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv);
    return spirv;
}
