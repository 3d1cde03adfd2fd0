/*
 * Reads key = value preset text into a map and follows "#reference" lines into other files; it
 * also supplies the string, number and path helpers used by this reader and others. load_file
 * starts an empty NestedFiles record that load_nested passes through every recursive reference.
 * open_nested_file reads a file and pushes it on that record, and load_nested pops it once the
 * file's lines are done. The getters fall back to the caller's default when a key is missing or
 * its value does not parse.
 */
#include "preset_ini.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool is_token_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string unquote(std::string text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::string_view skip_leading_space(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && is_space(text[i]))
        i++;
    return text.substr(i);
}

}  // namespace

std::string trim(const std::string &text) { return std::string(trim_view(text)); }

std::string_view trim_view(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin]))
        begin++;
    while (end > begin && is_space(text[end - 1]))
        end--;
    return text.substr(begin, end - begin);
}

std::string strip_comment(const std::string &text)
{
    std::string result = text;
    if (result.size() >= 2) {
        // Cuts at the last "//" and then at the last '#', so "scale = 2.0 // note" becomes "scale
        // = 2.0".
        size_t slashes = result.rfind("//");
        if (slashes != std::string::npos)
            result.resize(slashes);
    }
    size_t hash = result.rfind('#');
    if (hash != std::string::npos)
        result.resize(hash);
    return trim(result);
}

std::vector<std::string> split_quoted(std::string_view text)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (true) {
        while (i < text.size() && is_token_separator(text[i]))
            i++;
        if (i >= text.size())
            break;
        // A quoted token keeps its spaces, so a "b c" d splits into a, b c and d. An empty pair of
        // quotes adds nothing, and an unclosed quote ends the split, dropping the rest.
        if (text[i] == '"') {
            size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos)
                break;
            if (close > i + 1)
                tokens.emplace_back(text.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !is_token_separator(text[end]))
            end++;
        tokens.emplace_back(text.substr(i, end - i));
        i = end + 1;
    }
    return tokens;
}

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        // Empty pieces are skipped, so "a,,b," gives only a and b.
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool ends_with_ignore_case(std::string_view text, std::string_view suffix)
{
    if (suffix.size() > text.size())
        return false;
    std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

int32_t count_decimals(std::string_view text)
{
    size_t dot = text.rfind('.');
    if (dot == std::string_view::npos)
        return 0;
    // Counts every character after the last dot, so "0.05" gives 2 and "3" gives 0.
    return static_cast<int32_t>(text.size() - dot - 1);
}

std::string file_stem(const std::string &path)
{
    size_t slash = path.rfind('/');
    size_t begin = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // Only '/' separates directories, and a dot before the last slash belongs to a directory:
    // "a.d/crt" gives crt and "a/b.c.d" gives b.c.
    if (dot == std::string::npos || dot < begin)
        return path.substr(begin);
    return path.substr(begin, dot - begin);
}

void resolve_relative_path(std::string &path, const std::string &base_file)
{
    fs::path relative(path);
    if (relative.is_absolute())
        return;
    fs::path joined = fs::path(base_file).parent_path() / relative;
    // Without a base file, the path stays relative to the working directory.
    if (base_file.empty())
        joined = relative;
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(joined, error);
    // If weakly_canonical fails, the joined path is only normalised lexically, so a/b/../x.slang
    // becomes a/x.slang.
    path = error ? joined.lexically_normal().string() : canonical.string();
}

bool parse_int_prefix(std::string_view text, int32_t &out)
{
    text = skip_leading_space(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int64_t magnitude = 0;
    // from_chars into 64 bits reads no '+' but does read a second '-', so a negative magnitude, as
    // in "--5", is refused. Values past the int64 range come back as errors, and values past the
    // int32 range are refused below.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || magnitude < 0 || end == text.data())
        return false;
    int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool parse_float_prefix(std::string_view text, float &out)
{
    text = skip_leading_space(text);
    // std::from_chars reads no leading '+', so one is dropped before the call.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    // A second sign ("++1") is not a number for strtof either.
    if (!text.empty() && text[0] == '+')
        return false;
    float value = 0.0f;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out-of-range text is an error, and "inf" or "nan", which from_chars accepts, are refused by
    // isfinite.
    if (error != std::errc() || end == text.data() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

std::string format_fixed6(float value)
{
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    // The fallback covers a conversion that does not fit the 64-byte buffer.
    if (error != std::errc())
        return "0.000000";
    return std::string(buffer, end);
}

bool read_text_file(const std::string &path, std::string &contents)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    uintmax_t size = fs::file_size(path, error);
    // The size is checked before reading, so an oversized file is never loaded. A file that grows
    // after this check is caught by the second size test after reading.
    if (error || size > kMaxTextFileBytes)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad() && contents.size() <= kMaxTextFileBytes;
}

NestedOpen open_nested_file(const std::string &path, NestedFiles &open_files, std::string &contents)
{
    // Files are counted before the cycle and depth tests, so a file refused by those tests still
    // counts toward kMaxNestedFiles, and its bytes toward kMaxNestedBytes.
    if (open_files.files_read >= kMaxNestedFiles) {
        printf("Too many files pulled in: %s\n", path.c_str());
        return NestedOpen::Refused;
    }
    if (!read_text_file(path, contents))
        return NestedOpen::Unreadable;
    open_files.files_read++;
    open_files.bytes_read += contents.size();
    if (open_files.bytes_read > kMaxNestedBytes) {
        printf("Files pulled in add up to too much text: %s\n", path.c_str());
        return NestedOpen::Refused;
    }
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    // The canonical path identifies the file, so a.slangp and ./a.slangp are recognised as one
    // file. If canonical fails, the path as given is used.
    std::string identity = error ? path : canonical.string();
    const std::vector<std::string> &open = open_files.open;
    if (std::find(open.begin(), open.end(), identity) != open.end()) {
        printf("File pulls itself in: %s\n", path.c_str());
        return NestedOpen::Refused;
    }
    // open holds only the files still being read, so at most kMaxNestingDepth are open at once.
    if (open.size() >= static_cast<size_t>(kMaxNestingDepth)) {
        printf("Files nested too deeply: %s\n", path.c_str());
        return NestedOpen::Refused;
    }
    // Only an Ok result pushes, so close() is called only after Ok.
    open_files.open.push_back(identity);
    return NestedOpen::Ok;
}

bool PresetIni::load_file(const std::string &path)
{
    NestedFiles open_files;
    return load_nested(path, open_files);
}

bool PresetIni::load_nested(const std::string &path, NestedFiles &open_files)
{
    std::string contents;
    NestedOpen opened = open_nested_file(path, open_files, contents);
    if (opened == NestedOpen::Unreadable)
        printf("No file %s\n", path.c_str());
    if (opened != NestedOpen::Ok)
        return false;

    bool ok = true;
    for_each_line(contents, [&](std::string_view raw) {
        // Once a referenced file fails, the remaining lines are skipped and false is returned, but
        // keys already set stay in the map.
        if (!ok)
            return;
        std::string line = trim(std::string(raw));
        // The target is the text after "#reference" and one separator character, resolved against
        // this file's directory. Its keys are set at this point, so later lines here override
        // them, and they override earlier ones.
        if (line.size() > 10 && line.compare(0, 10, "#reference") == 0) {
            std::string target = unquote(strip_comment(line.substr(11)));
            resolve_relative_path(target, path);
            printf("Loading file %s\n", target.c_str());
            if (!load_nested(target, open_files)) {
                printf("Fail %s\n", target.c_str());
                ok = false;
                return;
            }
        }
        // A "#reference" line, like any comment, strips to nothing here and adds no key.
        std::string stripped = strip_comment(line);
        if (stripped.empty())
            return;
        size_t equals = stripped.find('=');
        if (equals == std::string::npos)
            return;
        std::string key = unquote(trim(stripped.substr(0, equals)));
        std::string value = unquote(trim(stripped.substr(equals + 1)));
        // A later line, in this file or another, replaces both the value and its source, so
        // source_path names the file that last set the key.
        keys[key] = PresetEntry{value, path};
    });
    open_files.close();
    return ok;
}

std::string PresetIni::get_string(const std::string &key, const std::string &default_value) const
{
    auto it = keys.find(key);
    return it == keys.end() ? default_value : it->second.value;
}

int32_t PresetIni::get_int(const std::string &key, int32_t default_value) const
{
    auto it = keys.find(key);
    int32_t value = default_value;
    // Trailing text is ignored, so "12px" reads as 12. Text that does not begin with a number
    // gives the default.
    if (it == keys.end() || !parse_int_prefix(it->second.value, value))
        return default_value;
    return value;
}

float PresetIni::get_float(const std::string &key, float default_value) const
{
    auto it = keys.find(key);
    float value = default_value;
    if (it == keys.end() || !parse_float_prefix(it->second.value, value))
        return default_value;
    return value;
}

bool PresetIni::get_bool(const std::string &key, bool default_value) const
{
    auto it = keys.find(key);
    if (it == keys.end())
        return default_value;
    std::string lower = it->second.value;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Any other value, such as "2" or "false", gives false rather than the default.
    return lower == "true" || lower == "1" || lower == "yes" || lower == "on" || lower == "y";
}

bool PresetIni::exists(const std::string &key) const { return keys.count(key) != 0; }

std::string PresetIni::source_path(const std::string &key) const
{
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second.source;
}
