// Reader of ".slangp" / ".glslp" preset files and the small string and path
// helpers shared by the slang preprocessor and the preset loaders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct NestedFiles;

struct PresetEntry {
    std::string value;
    std::string source;  // file whose line last set the key
};

class PresetIni {
public:
    bool load_file(const std::string &path);

    std::string get_string(const std::string &key, const std::string &default_value) const;
    int32_t get_int(const std::string &key, int32_t default_value) const;
    float get_float(const std::string &key, float default_value) const;
    bool get_bool(const std::string &key, bool default_value) const;
    bool exists(const std::string &key) const;
    std::string source_path(const std::string &key) const;

    const std::unordered_map<std::string, PresetEntry> &entries() const { return keys; }

private:
    bool load_nested(const std::string &path, NestedFiles &open_files);

    std::unordered_map<std::string, PresetEntry> keys;
};

// Limits on files a preset or a shader pulls in: they are outside input.
inline constexpr int kMaxNestingDepth = 16;
inline constexpr uintmax_t kMaxTextFileBytes = 4u << 20;

std::string trim(const std::string &text);
std::string_view trim_view(std::string_view text);
std::string strip_comment(const std::string &text);
std::vector<std::string> split_quoted(std::string_view text);
std::vector<std::string> split(std::string_view text, char separator);
bool ends_with_ignore_case(std::string_view text, std::string_view suffix);
int32_t count_decimals(std::string_view text);
std::string file_stem(const std::string &path);
void resolve_relative_path(std::string &path, const std::string &base_file);

// Locale-independent number reading in the manner of strtol / strtof: leading
// white space skipped, optional sign, trailing text ignored. False when the
// text does not begin with a number or the number is out of range.
bool parse_int_prefix(std::string_view text, int32_t &out);
bool parse_float_prefix(std::string_view text, float &out);
// Fixed notation with six decimals and a '.' whatever the locale.
std::string format_fixed6(float value);

// Reads a whole text file that a preset or shader names. Refuses what is not
// a regular file and files above kMaxTextFileBytes.
bool read_text_file(const std::string &path, std::string &contents);
// Calls on_line for each line up to a line feed (the last may lack one).
template <typename Fn>
void for_each_line(const std::string &contents, Fn &&on_line)
{
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        if (end == std::string::npos)
            end = contents.size();
        on_line(std::string_view(contents).substr(start, end - start));
        start = end + 1;
    }
}
// The files one load has open ("#reference", "#include"), outermost
// first, and what it has read so far. A file pulled in many times by files
// that are each pulled in many times costs the product, so what one load
// reads is bounded too, not just how deep it goes.
inline constexpr size_t kMaxNestedFiles = 256;
inline constexpr uintmax_t kMaxNestedBytes = 4 * kMaxTextFileBytes;
struct NestedFiles {
    std::vector<std::string> open;
    size_t files_read = 0;
    uintmax_t bytes_read = 0;

    void close() { open.pop_back(); }
};
// Reads a file that another one pulls in and pushes it on open_files, whose
// close() the caller calls when done. A file still being read, a chain
// deeper than kMaxNestingDepth, or a load past kMaxNestedFiles or
// kMaxNestedBytes is refused with a message, since it would never end.
enum class NestedOpen { Ok, Unreadable, Refused };
NestedOpen open_nested_file(const std::string &path, NestedFiles &open_files, std::string &contents);
