// The six emulator hacks, which the Emulation page and the hacks dialog both
// edit: the SuperFX clock box, the overclock and sound filter lists as the
// schema gives them, and the one binding of the six controls.
#pragma once
#include <QStringList>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QWidget;
class SettingBinder;

struct HackControls {
    QSpinBox *superFXClock = nullptr;
    QComboBox *overclock = nullptr;
    QComboBox *soundFilter = nullptr;
    QCheckBox *invalidVRAM = nullptr;
    QCheckBox *shadowBuffer = nullptr;
    QCheckBox *spriteLimit = nullptr;

    void bind(SettingBinder &binder) const;
};

// The SuperFX clock in percent, over the range the schema allows.
QSpinBox *SuperFXClockBox(QWidget *parent);
// By value: the overclock levels and the sound filters, translated. With
// `markConsoleFilter` the console's own filter (the default) says so.
QStringList OverclockItems();
QStringList SoundFilterItems(bool markConsoleFilter = false);
