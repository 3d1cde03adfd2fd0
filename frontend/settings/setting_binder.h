// Binds the widgets of a settings page to the configuration, each in one
// line: the widget shows its setting's value whenever the page loads, and
// every change the user makes goes into the configuration at once and then
// to the page's `changed` action (which applies it).
#pragma once
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "app/emu_config.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSlider;
class QSpinBox;

class SettingBinder : public QObject {
    Q_OBJECT

public:
    SettingBinder(EmuConfig *config, std::function<void()> changed, QObject *parent = nullptr);

    void bind(QCheckBox *box, bool EmuConfig::*member);
    void bind(QSpinBox *box, int EmuConfig::*member);
    void bind(QSlider *slider, int EmuConfig::*member);
    void bind(QDoubleSpinBox *box, double EmuConfig::*member);
    void bind(QLineEdit *edit, std::string EmuConfig::*member);
    // The item's data is the value where the items carry data, else the
    // item index (a setting stored by name). A value no item holds shows
    // item `fallback`; -2 leaves the box where it stands.
    void bind(QComboBox *box, int EmuConfig::*member, int fallback = -1);
    // The item's data (or, without data, its text) is the value.
    void bind(QComboBox *box, std::string EmuConfig::*member);

    // Shows every bound setting's value again, changing nothing.
    void load();
    // Stores what the (decimal) spin boxes and sliders show where that differs from
    // the setting (a value outside a box's range is kept as the box shows
    // it), running `changed` once for each.
    void keepShownValues();
    // Copies every bound setting from `from` into `to` (a page that edits a
    // copy stores its settings so, and no others).
    void copyBound(EmuConfig &to, const EmuConfig &from) const;
    // `changed` runs only for a value that differs from the one stored.
    void setOnlyOnChange(bool on) { onlyOnChange = on; }

signals:
    // A user's change went into the configuration; before `changed` runs.
    void stored();

private:
    void add(std::function<void()> loader);
    template <typename T>
    void remember(T EmuConfig::*member);
    template <typename T, typename V>
    void store(T EmuConfig::*member, V value);

    EmuConfig *config;
    std::function<void()> changed;
    std::vector<std::function<void()>> loaders;
    std::vector<std::function<void()>> keepers;
    std::vector<std::function<void(EmuConfig &, const EmuConfig &)>> copiers;
    bool loading = false;
    bool onlyOnChange = false;
};
