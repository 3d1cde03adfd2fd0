// The settings schema: one row per setting of "pellucid-qt.conf", naming
// its section and key, its field and type, its default, the settings page
// whose "Restore Defaults" resets it, and how the core takes it. Reading
// and writing the file, the resets, the copy into the core and the binding
// of a settings widget all come from these rows.
#pragma once
#include <span>
#include <string>
#include <variant>
#include <vector>

struct EmuConfig;

// The settings window's pages, by number; and the two groups no page resets.
enum class SettingsPage : int {
    General = 0,
    Display = 1,
    Sound = 2,
    Emulation = 3,
    Controllers = 4,
    Shortcuts = 5,
    Files = 6,
    Achievements = 7,
    // Reset only when every page is.
    Everything = -1,
    // Remembered as the program runs; no reset touches it.
    Kept = -2,
    // Reset with any page at all (the window size).
    AnyPage = -3,
};

template <typename T>
struct SettingField {
    T EmuConfig::*member;
    T fallback;
    // Puts the value into the core (as it stands, or turned into the core's
    // own fields); null where the core takes it together with other
    // settings or the bridge's state, or not at all.
    void (*feed)(const T &value) = nullptr;
};

// The values a number read from the file may take, both ends included;
// none when low is above high.
struct SettingRange {
    double low = 1;
    double high = 0;
};

struct SettingRow {
    const char *section;
    const char *key;
    SettingsPage page;
    std::variant<SettingField<bool>, SettingField<int>, SettingField<double>, SettingField<std::string>> field;
    // The names an int is stored by, its value being the index; empty for
    // a number. For a text, the texts it may hold (any when empty).
    std::span<const char *const> choices = {};
    // Off its default, a reset of its page needs the display or the sound
    // driver made anew.
    bool rebuildsDriver = false;
    // What the page allows a number.
    SettingRange range = {};
    // The names the page shows for a choice, read as the same index.
    std::span<const char *const> shownNames = {};
};

// The sound filters by the core's interpolation number, as the page shows
// them and the file names them; and the names files of earlier versions
// gave the same numbers (those files lack the key "SoundFilterNames").
std::span<const char *const> SoundFilterNames();
std::span<const char *const> EarlierSoundFilterNames();

// Every row, in the file's order.
const std::vector<SettingRow> &SettingRows();

// The row of a field, or null.
template <typename T>
const SettingRow *FindSetting(T EmuConfig::*member)
{
    for (const SettingRow &row : SettingRows())
        if (auto *field = std::get_if<SettingField<T>>(&row.field); field && field->member == member)
            return &row;
    return nullptr;
}

// Copies every setting the core takes as it stands into the core.
void FeedSettingsToCore(const EmuConfig &config);
