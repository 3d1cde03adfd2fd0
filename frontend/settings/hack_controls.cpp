/*
 * Builds the hack controls from the settings schema and binds them. The SuperFX box takes its
 * range from the schema entry for the multiplier. The overclock and sound filter lists are the
 * schema's names, translated in the "HackControls" context. HackControls::bind then puts the six
 * widgets on whichever SettingBinder the page passes in.
 */
#include "settings/hack_controls.h"

#include <QCoreApplication>
#include <QSpinBox>

#include "app/emu_config.h"
#include "app/emu_config_schema.h"
#include "settings/setting_binder.h"

namespace {
// Translates in the fixed "HackControls" context, so the schema's plain strings need catalogue
// entries under that context.
QString Tr(const char *text) { return QCoreApplication::translate("HackControls", text); }

QStringList Translated(std::span<const char *const> names)
{
    QStringList items;
    for (const char *name : names)
        items << Tr(name);
    return items;
}
}  // namespace

void HackControls::bind(SettingBinder &binder) const
{
    binder.bind(superFXClock, &EmuConfig::superFXClockMultiplier);
    binder.bind(overclock, &EmuConfig::overclock);
    binder.bind(soundFilter, &EmuConfig::soundFilter);
    binder.bind(invalidVRAM, &EmuConfig::allowInvalidVRAMAccess);
    binder.bind(shadowBuffer, &EmuConfig::enableShadowBuffer);
    binder.bind(spriteLimit, &EmuConfig::removeSpriteLimit);
}

QSpinBox *SuperFXClockBox(QWidget *parent)
{
    // The schema's low and high bounds are cast to int, so any fraction in them is dropped.
    const SettingRange range = FindSetting(&EmuConfig::superFXClockMultiplier)->range;
    auto *box = new QSpinBox(parent);
    box->setRange(int(range.low), int(range.high));
    box->setSingleStep(10);
    box->setSuffix("%");
    return box;
}

QStringList OverclockItems() { return Translated(FindSetting(&EmuConfig::overclock)->shownNames); }

QStringList SoundFilterItems(bool markConsoleFilter)
{
    QStringList items = Translated(SoundFilterNames());
    if (markConsoleFilter) {
        // The setting's fallback value is used as an index into the translated list, so the filter
        // names must be in the setting's value order. For example, a fallback of 2 makes item 2
        // read "<name> (SNES Hardware)".
        const int console = std::get<SettingField<int>>(FindSetting(&EmuConfig::soundFilter)->field).fallback;
        items[console] = Tr("%1 (SNES Hardware)").arg(items[console]);
    }
    return items;
}
