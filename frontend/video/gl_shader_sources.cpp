// Reading a pass's source for the OpenGL chain (includes resolved, the
// pragmas that describe the pass taken out) and compiling a GLSL stage with
// a version line and stage selector in front.
#include <QOpenGLExtraFunctions>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "gl_capabilities.h"
#include "gl_shader_chain.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void SkipSpace(std::string_view &text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
}

// The first run of non-space characters, after any space.
std::string FirstWord(std::string_view text)
{
    SkipSpace(text);
    size_t end = 0;
    while (end < text.size() && !IsSpace(text[end]))
        end++;
    return std::string(text.substr(0, end));
}

// One number as "%f" reads it, whatever the locale; false when there is none.
bool ReadNumber(std::string_view &text, float &out)
{
    SkipSpace(text);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    float value = 0.0f;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end == digits.data() || !std::isfinite(value))
        return false;
    out = value;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

// Digits straight after the line's last '.', where a lone "0" counts none.
int32_t ParameterDecimals(std::string_view line)
{
    size_t dot = line.rfind('.');
    if (dot == std::string_view::npos)
        return 0;
    size_t end = dot + 1;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
        end++;
    std::string_view run = line.substr(dot + 1, end - dot - 1);
    return run == "0" ? 0 : static_cast<int32_t>(run.size());
}

std::string FullPath(const std::string &path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::string FolderOf(const std::string &path)
{
    size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string(".") : path.substr(0, separator);
}

bool FormatSetsFloat(const std::string &format)
{
    return format == "R16G16B16A16_SFLOAT" || format == "R32G32B32A32_SFLOAT";
}

}  // namespace

bool parse_glsl_parameter_line(const std::string &line, ShaderParameter &parameter)
{
    if (!StartsWith(line, "#pragma parameter"))
        return false;
    std::string_view rest = std::string_view(line).substr(17);
    parameter = ShaderParameter();
    parameter.id = FirstWord(rest);
    if (parameter.id.empty())
        return false;
    SkipSpace(rest);
    rest.remove_prefix(parameter.id.size());
    SkipSpace(rest);
    size_t close = rest.size() > 1 && rest.front() == '"' ? rest.find('"', 1) : std::string_view::npos;
    if (close != std::string_view::npos && close > 1) {
        parameter.description = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        float *fields[] = {&parameter.value, &parameter.min, &parameter.max, &parameter.step};
        for (float *field : fields)
            if (!ReadNumber(rest, *field))
                break;
    }
    parameter.decimals = ParameterDecimals(line);
    if (parameter.step == 0.0f)
        parameter.step = 1.0f;
    return true;
}

void GLShaderChain::add_parameter_line(const std::string &line)
{
    ShaderParameter parameter;
    if (!parse_glsl_parameter_line(line, parameter))
        return;
    for (const ShaderParameter &known : parameters)
        if (known.id == parameter.id)
            return;
    parameters.push_back(std::move(parameter));
}

bool GLShaderChain::read_source(const std::string &path, std::vector<std::string> &lines, size_t pass_index)
{
    NestedFiles open_files;
    return read_source_nested(path, lines, pass_index, open_files);
}

bool GLShaderChain::read_source_nested(const std::string &path, std::vector<std::string> &lines, size_t pass_index,
                                       NestedFiles &open_files)
{
    std::string contents;
    switch (open_nested_file(path, open_files, contents)) {
    case NestedOpen::Unreadable: std::printf("Couldn't open file \"%s\"\n", path.c_str()); return true;
    case NestedOpen::Refused: return false;
    case NestedOpen::Ok: break;
    }

    bool ok = true;
    for_each_line(contents, [&](std::string_view raw) {
        if (!ok)
            return;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (raw.empty())
            return;
        std::string line(raw);
        if (StartsWith(line, "#include")) {
            std::string_view rest = std::string_view(line).substr(8);
            SkipSpace(rest);
            size_t close = rest.size() > 1 && rest.front() == '"' ? rest.find('"', 1) : std::string_view::npos;
            if (close == std::string_view::npos || close == 1) {
                std::printf("Bad #include line in \"%s\": %s\n", path.c_str(), line.c_str());
                ok = false;
                return;
            }
            std::string included = FullPath(FolderOf(path) + "/" + std::string(rest.substr(1, close - 1)));
            ok = read_source_nested(included, lines, pass_index, open_files);
            return;
        }
        if (StartsWith(line, "#pragma parameter")) {
            add_parameter_line(line);
            return;
        }
        if (StartsWith(line, "#pragma name")) {
            std::string alias = FirstWord(std::string_view(line).substr(12));
            if (!alias.empty() && pass_index < passes.size())
                passes[pass_index].alias = alias;
            return;
        }
        if (StartsWith(line, "#pragma format")) {
            std::string format = FirstWord(std::string_view(line).substr(14));
            if (pass_index < passes.size()) {
                if (FormatSetsFloat(format))
                    passes[pass_index].float_framebuffer = true;
                else if (format == "R8G8B8A8_SRGB")
                    passes[pass_index].srgb_framebuffer = true;
            }
            return;
        }
        lines.push_back(std::move(line));
    });
    open_files.close();
    return ok;
}

GLint GLShaderChain::compile_glsl_stage(const std::vector<std::string> &lines, const char *prefix, const char *suffix,
                                        GLenum type, GLuint &shader)
{
    if (lines.empty())
        return 0;
    std::string source;
    size_t first = 0;
    if (lines[0].find("#version") != std::string::npos) {
        source = lines[0] + "\n";
        first = 1;
    } else {
        const int version = gl_version_number();
        source = "#version " + std::to_string(version <= 32 ? 150 : version * 10) + "\n";
    }
    source += prefix ? prefix : "";
    source += suffix ? suffix : "";
    for (size_t i = first; i < lines.size(); i++) {
        source += lines[i];
        source += '\n';
    }

    return compile_gl_shader(type, source, shader);
}
