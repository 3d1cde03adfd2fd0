// A small folder of text files made from one fuzz input: the input is cut
// at NUL bytes and the pieces are written, in order, under the given names
// (names may hold a sub-folder). Files past the last piece are removed, so
// a name a preset or an include refers to may also be missing.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzz {

class FileSet {
public:
    FileSet(const char *tag, std::vector<std::string> names) : names_(std::move(names))
    {
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("corvid-fuzz-") + tag + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~FileSet() { std::filesystem::remove_all(dir_); }

    void write(const uint8_t *data, size_t size)
    {
        size_t start = 0;
        for (size_t i = 0; i < names_.size(); i++) {
            std::filesystem::path file = dir_ / names_[i];
            std::error_code error;
            if (start > size) {
                std::filesystem::remove(file, error);
                continue;
            }
            size_t end = start;
            while (end < size && data[end] != 0)
                end++;
            std::filesystem::create_directories(file.parent_path(), error);
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char *>(data + start), static_cast<std::streamsize>(end - start));
            start = end + 1;
        }
    }

    std::string path(size_t i) const { return (dir_ / names_[i]).string(); }
    const std::filesystem::path &dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::vector<std::string> names_;
};

// The readers report on stdout; millions of runs of it would bury the
// fuzzer's own output. CORVID_FUZZ_VERBOSE keeps it, to see why an input
// is refused.
inline void SilenceStdout()
{
    if (!std::getenv("CORVID_FUZZ_VERBOSE"))
        (void)!std::freopen("/dev/null", "w", stdout);
}

}  // namespace fuzz
