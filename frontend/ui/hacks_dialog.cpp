/*
 * Edits the emulator's hack settings on a working config, edited, through a binder that links each
 * control to its field; nothing reaches the application's config until OK. Set Defaults fills only
 * the bound fields from a fresh default config, and OK copies those same fields back before
 * telling the application to apply them.
 */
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
#include "settings/hack_controls.h"

HacksDialog::HacksDialog(QWidget *parent, EmuApplication *app)
    : QDialog(parent), application(app), edited(*app->config), binder(&edited, nullptr)
{
    setWindowTitle(tr("Emulator Hacks"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);

    superFXClock = SuperFXClockBox(this);
    form->addRow(tr("SuperFX Clock Speed:"), superFXClock);
    overclock = new QComboBox(this);
    overclock->addItems(OverclockItems());
    form->addRow(tr("CPU Overclock:"), overclock);
    interpolation = new QComboBox(this);
    interpolation->addItems(SoundFilterItems(true));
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

    // Binding comes last, once every control it takes has been created.
    HackControls{superFXClock, overclock, interpolation, invalidVRAM, echoBuffer, spriteLimit}.bind(binder);
}

void HacksDialog::setDefaults()
{
    EmuConfig defaults;
    defaults.setDefaults(-1);
    // Only the bound fields are copied, so any other settings in edited keep their values; load
    // then refreshes the controls from edited.
    binder.copyBound(edited, defaults);
    binder.load();
}

void HacksDialog::storeAndApply()
{
    // A value typed into the spin box but not yet taken counts too.
    superFXClock->interpretText();
    // The bound fields are copied into the application's config before updateSettings and
    // configChanged run, so both see the new values; Cancel skips all of this.
    binder.copyBound(*application->config, edited);
    application->updateSettings();
    application->configChanged();
    accept();
}
