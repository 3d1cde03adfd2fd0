// The emulator hacks: six settings that depart from the console for old ROM
// hacks and special cases. The controls start from the configuration; only
// OK stores them, and applies them to the running game.
#pragma once
#include <QDialog>

#include "app/emu_config.h"
#include "settings/setting_binder.h"

class EmuApplication;
class QCheckBox;
class QComboBox;
class QSpinBox;

class HacksDialog : public QDialog {
    Q_OBJECT

public:
    HacksDialog(QWidget *parent, EmuApplication *app);

    // Puts the controls back to the configuration's defaults; stores nothing.
    void setDefaults();

    QSpinBox *superFXClock = nullptr;
    QComboBox *overclock = nullptr;
    QComboBox *interpolation = nullptr;
    QCheckBox *invalidVRAM = nullptr;
    QCheckBox *echoBuffer = nullptr;
    QCheckBox *spriteLimit = nullptr;

private:
    void storeAndApply();

    EmuApplication *application;
    // What the controls show, bound as the Emulation page binds them; OK
    // copies the bound settings into the configuration.
    EmuConfig edited;
    SettingBinder binder;
};
