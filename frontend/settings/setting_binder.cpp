#include "setting_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "app/emu_config_schema.h"

SettingBinder::SettingBinder(EmuConfig *config, std::function<void()> changed, QObject *parent)
    : QObject(parent), config(config), changed(std::move(changed))
{
}

void SettingBinder::add(std::function<void()> loader)
{
    loaders.push_back(std::move(loader));
    loading = true;
    loaders.back()();
    loading = false;
}

template <typename T, typename V>
void SettingBinder::store(T EmuConfig::*member, V value)
{
    // A widget set while loading (a spin box clamping, say) writes nothing.
    if (loading)
        return;
    config->*member = value;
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

void SettingBinder::bind(QCheckBox *box, bool EmuConfig::*member)
{
    Q_ASSERT(FindSetting(member));
    connect(box, &QCheckBox::toggled, this, [this, member](bool on) { store(member, on); });
    add([this, box, member] { box->setChecked(config->*member); });
}

void SettingBinder::bind(QSpinBox *box, int EmuConfig::*member)
{
    Q_ASSERT(FindSetting(member));
    connect(box, &QSpinBox::valueChanged, this, [this, member](int value) { store(member, value); });
    add([this, box, member] { box->setValue(config->*member); });
}

void SettingBinder::bind(QDoubleSpinBox *box, double EmuConfig::*member)
{
    Q_ASSERT(FindSetting(member));
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, member](double value) { store(member, value); });
    add([this, box, member] { box->setValue(config->*member); });
}

void SettingBinder::bind(QLineEdit *edit, std::string EmuConfig::*member)
{
    Q_ASSERT(FindSetting(member));
    connect(edit, &QLineEdit::textEdited, this,
            [this, member](const QString &text) { store(member, text.toStdString()); });
    add([this, edit, member] { edit->setText(QString::fromStdString(config->*member)); });
}

void SettingBinder::bind(QComboBox *box, int EmuConfig::*member)
{
    Q_ASSERT(FindSetting(member));
    connect(box, &QComboBox::activated, this, [this, member](int index) { store(member, index); });
    add([this, box, member] { box->setCurrentIndex(config->*member); });
}

void SettingBinder::bind(QComboBox *box, std::string EmuConfig::*member)
{
    Q_ASSERT(FindSetting(member));
    connect(box, &QComboBox::activated, this,
            [this, box, member](int index) { store(member, box->itemText(index).toStdString()); });
    add([this, box, member] { box->setCurrentIndex(box->findText(QString::fromStdString(config->*member))); });
}
