/*
 * Ties widgets to EmuConfig members. Each bind does four things: it connects the widget's user
 * signal to store, adds a loader that shows the member's value, remembers a copier for copyBound
 * and, for spin boxes and sliders, a keeper. The loading flag is raised whenever loaders run, so a
 * widget set by code never writes back. A user change writes the member, emits stored and then
 * runs changed.
 */
#include "setting_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include "app/emu_config_schema.h"

SettingBinder::SettingBinder(EmuConfig *config, std::function<void()> changed, QObject *parent)
    : QObject(parent), config(config), changed(std::move(changed))
{
}

// The new loader runs once at once, so a widget shows its setting from the moment it is bound, not
// only from the first load.
void SettingBinder::add(std::function<void()> loader)
{
    loaders.push_back(std::move(loader));
    loading = true;
    loaders.back()();
    loading = false;
}

template <typename T>
void SettingBinder::remember(T EmuConfig::*member)
{
    // Checked only in debug builds: a bound member must have an entry in the settings schema.
    Q_ASSERT(FindSetting(member));
    copiers.push_back([member](EmuConfig &to, const EmuConfig &from) { to.*member = from.*member; });
}

template <typename T, typename V>
void SettingBinder::store(T EmuConfig::*member, V value)
{
    // A widget set while loading (a spin box clamping, say) writes nothing.
    if (loading)
        return;
    // The new value is converted to the member's type before comparing. An unchanged value then
    // neither emits stored nor runs changed.
    if (onlyOnChange && config->*member == T(value))
        return;
    // Order matters: changed and stored listeners read the configuration, so the member is written
    // before either runs.
    config->*member = value;
    emit stored();
    if (changed)
        changed();
}

void SettingBinder::load()
{
    loading = true;
    for (const auto &loader : loaders)
        loader();
    loading = false;
}

void SettingBinder::copyBound(EmuConfig &to, const EmuConfig &from) const
{
    for (const auto &copy : copiers)
        copy(to, from);
}

void SettingBinder::keepShownValues()
{
    for (const auto &keeper : keepers)
        keeper();
}

void SettingBinder::bind(QCheckBox *box, bool EmuConfig::*member)
{
    remember(member);
    connect(box, &QCheckBox::toggled, this, [this, member](bool on) { store(member, on); });
    add([this, box, member] { box->setChecked(config->*member); });
}

void SettingBinder::bind(QSpinBox *box, int EmuConfig::*member)
{
    remember(member);
    connect(box, &QSpinBox::valueChanged, this, [this, member](int value) { store(member, value); });
    add([this, box, member] { box->setValue(config->*member); });
    // A keeper stores what the box shows when setValue clamped the setting. For example, in a 0 to
    // 1000 box a stored 5000 shows as 1000, and keepShownValues then stores 1000.
    keepers.push_back([this, box, member] {
        if (box->value() != config->*member)
            store(member, box->value());
    });
}

void SettingBinder::bind(QSlider *slider, int EmuConfig::*member)
{
    remember(member);
    connect(slider, &QSlider::valueChanged, this, [this, member](int value) { store(member, value); });
    add([this, slider, member] { slider->setValue(config->*member); });
    keepers.push_back([this, slider, member] {
        if (slider->value() != config->*member)
            store(member, slider->value());
    });
}

void SettingBinder::bind(QDoubleSpinBox *box, double EmuConfig::*member)
{
    remember(member);
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, member](double value) { store(member, value); });
    add([this, box, member] { box->setValue(config->*member); });
    // Out of range, or with more decimals than the box shows.
    keepers.push_back([this, box, member] {
        if (box->value() != config->*member)
            store(member, box->value());
    });
}

void SettingBinder::bind(QLineEdit *edit, std::string EmuConfig::*member)
{
    remember(member);
    // textEdited fires only for user typing, not for setText in the loader.
    connect(edit, &QLineEdit::textEdited, this,
            [this, member](const QString &text) { store(member, text.toStdString()); });
    add([this, edit, member] { edit->setText(QString::fromStdString(config->*member)); });
}

void SettingBinder::bind(QComboBox *box, int EmuConfig::*member, int fallback)
{
    remember(member);
    connect(box, &QComboBox::activated, this, [this, box, member](int index) {
        QVariant data = box->itemData(index);
        store(member, data.isValid() ? data.toInt() : index);
    });
    add([this, box, member, fallback] {
        int value = config->*member;
        // Whether the items carry data is judged by item 0 alone. Take items without data, a count
        // of 2 and a stored value of 3: the index is -1, so the default fallback -1 clears the
        // selection, while -2 returns before touching the box.
        bool byData = box->count() > 0 && box->itemData(0).isValid();
        int index = byData ? box->findData(value) : (value >= 0 && value < box->count() ? value : -1);
        if (index < 0 && fallback == -2)
            return;
        box->setCurrentIndex(index < 0 ? fallback : index);
    });
}

void SettingBinder::bind(QComboBox *box, std::string EmuConfig::*member)
{
    remember(member);
    auto valueAt = [box](int index) {
        QVariant data = box->itemData(index);
        return (data.isValid() ? data.toString() : box->itemText(index)).toStdString();
    };
    connect(box, &QComboBox::activated, this, [this, member, valueAt](int index) { store(member, valueAt(index)); });
    add([box, member, this] {
        QString value = QString::fromStdString(config->*member);
        // The fallback to item 0 is only shown. Loading blocks store, so the configuration keeps
        // the unknown value.
        int index = box->count() > 0 && box->itemData(0).isValid() ? box->findData(value) : box->findText(value);
        // An unknown value shows the first entry and stays as it is.
        box->setCurrentIndex(index < 0 ? 0 : index);
    });
}
