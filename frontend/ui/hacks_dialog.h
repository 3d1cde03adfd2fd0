// The emulator hacks: six settings that depart from the console for old ROM
// hacks and special cases. The controls start from the configuration; only
// OK stores them, and applies them to the running game.
#pragma once
#include <QDialog>

class EmuApplication;
struct EmuConfig;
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
    void showValues(const EmuConfig &config);
    void storeAndApply();

    EmuApplication *application;
};
