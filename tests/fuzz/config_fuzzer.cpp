// libFuzzer target for the settings file reader: the input is the file. It
// is read over the defaults, then written back in its place and read again.
// Every value read must be one its page allows, the written file must read
// without a fault, and reading it again must give the same record.
#include <cstdlib>
#include <string>
#include <variant>

#include "app/emu_config.h"
#include "app/emu_config_schema.h"
#include "fuzz_files.h"

namespace {

fuzz::FileSet &Files()
{
    static fuzz::FileSet files("config", {"pellucid-qt.conf"});
    return files;
}

// Each number within its range, each choice within its names.
void RequireAllowed(EmuConfig &c)
{
    for (const SettingRow &row : SettingRows())
        std::visit(
            [&](const auto &field) {
                const auto &value = c.*field.member;
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double>) {
                    if (!row.choices.empty()) {
                        if (value < 0 || value >= T(row.choices.size()))
                            std::abort();
                    } else if (row.range.low <= row.range.high && (value < row.range.low || value > row.range.high)) {
                        std::abort();
                    }
                }
            },
            row.field);
    if (c.recentlyUsed.size() > size_t(EmuConfig::kMaxListEntries) ||
        c.libraryFolder.size() > size_t(EmuConfig::kMaxListEntries))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Files().write(data, size);
    const std::string path = Files().dir() / "pellucid-qt.conf";
    EmuConfig read;
    read.setDefaults(-1);
    EmuConfig::FileReport report;
    read.config(path, false, &report);
    RequireAllowed(read);
    std::error_code error;
    if (!report.damagedCopy.empty())
        std::filesystem::remove(report.damagedCopy, error);

    EmuConfig::FileReport written;
    if (!read.config(path, true, &written))
        std::abort();
    EmuConfig again;
    again.setDefaults(-1);
    EmuConfig::FileReport second;
    if (!again.config(path, false, &second) || !second.adjusted.empty() || !(again == read))
        std::abort();
    return 0;
}
