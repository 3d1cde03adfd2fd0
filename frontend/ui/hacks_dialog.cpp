#include "ui/hacks_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/emu_application.h"
#include "app/emu_config.h"

HacksDialog::HacksDialog(QWidget *parent, EmuApplication *app) : QDialog(parent), application(app)
{
    setWindowTitle(tr("Emulator Hacks"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);

    superFXClock = new QSpinBox(this);
    superFXClock->setRange(50, 1000);
    superFXClock->setSingleStep(10);
    superFXClock->setSuffix("%");
    form->addRow(tr("SuperFX Clock Speed:"), superFXClock);
    overclock = new QComboBox(this);
    overclock->addItems({tr("None"), tr("Auto-FastROM"), tr("Low"), tr("High")});
    form->addRow(tr("CPU Overclock:"), overclock);
    // The item index is the sound processor's filter code.
    interpolation = new QComboBox(this);
    interpolation->addItems({tr("Nearest"), tr("Linear"), tr("Gaussian (SNES Hardware)"), tr("Cubic"), tr("Sinc")});
    form->addRow(tr("Sound Interpolation Type:"), interpolation);
    invalidVRAM = new QCheckBox(tr("Allow Invalid VRAM Access"), this);
    form->addRow(invalidVRAM);
    echoBuffer = new QCheckBox(tr("Separate Echo Buffer from RAM"), this);
    form->addRow(echoBuffer);
    spriteLimit = new QCheckBox(tr("Disable Sprite Limit"), this);
    form->addRow(spriteLimit);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *defaults = buttons->addButton(tr("Set Defaults"), QDialogButtonBox::ResetRole);
    connect(defaults, &QPushButton::clicked, this, &HacksDialog::setDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &HacksDialog::storeAndApply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    showValues(*app->config);
}

void HacksDialog::showValues(const EmuConfig &config)
{
    superFXClock->setValue(config.superFXClockMultiplier);
    overclock->setCurrentIndex(config.overclock);
    interpolation->setCurrentIndex(config.soundFilter);
    invalidVRAM->setChecked(config.allowInvalidVRAMAccess);
    echoBuffer->setChecked(config.enableShadowBuffer);
    spriteLimit->setChecked(config.removeSpriteLimit);
}

void HacksDialog::setDefaults()
{
    EmuConfig defaults;
    defaults.setDefaults(-1);
    showValues(defaults);
}

void HacksDialog::storeAndApply()
{
    // A value typed into the spin box but not yet taken counts too.
    superFXClock->interpretText();
    EmuConfig &config = *application->config;
    config.superFXClockMultiplier = superFXClock->value();
    config.overclock = overclock->currentIndex();
    config.soundFilter = interpolation->currentIndex();
    config.allowInvalidVRAMAccess = invalidVRAM->isChecked();
    config.enableShadowBuffer = echoBuffer->isChecked();
    config.removeSpriteLimit = spriteLimit->isChecked();
    application->updateSettings();
    application->configChanged();
    accept();
}
