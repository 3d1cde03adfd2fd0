// The "Emulation" page: speed control, rewind, recording and the hacks.
// Every change is pushed to the core at once.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/emu_config.h"
#include "settings/settings_panels.h"

EmulationPanel::EmulationPanel(EmuConfig *config, SettingsHost *host)
    : apply(
          config, [host] { host->updateSettings(); }, this)
{
    auto *layout = new QVBoxLayout(this);
    auto spin = [this](const QString &name, int low, int high, const QString &suffix, int step = 1) {
        auto *box = new QSpinBox(this);
        box->setObjectName(name);
        box->setRange(low, high);
        box->setSingleStep(step);
        box->setSuffix(suffix);
        return box;
    };
    auto combo = [this](const QString &name, const QStringList &items) { return NamedComboBox(this, name, items); };

    auto *speed = new QGroupBox(tr("Emulation Speed"), this);
    auto *speedForm = new QFormLayout(speed);
    QComboBox *method =
        combo("comboBox_speed_control_method", {tr("Timer - Match the frame rate configured below"),
                                                tr("Timer with Frame Skipping - Skip frames if needed"),
                                                tr("Sound Synchronization - Wait on the sound buffer"),
                                                tr("None - Run unthrottled, unless vsync is turned on")});
    apply.bind(method, &EmuConfig::speedSyncMethod);
    speedForm->addRow(tr("Speed control method:"), method);
    auto *rate = new QDoubleSpinBox(this);
    rate->setObjectName("doubleSpinBox_frame_rate");
    rate->setDecimals(4);
    rate->setRange(0, 120);
    rate->setSuffix(tr(" fps"));
    apply.bind(rate, &EmuConfig::fixedFrameRate);
    speedForm->addRow(tr("Frame rate:"), rate);
    auto *note = new QLabel(
        tr("Set frame rate to 0 to automatically change based on PAL/NTSC and with interlacing on and off."), speed);
    note->setWordWrap(true);
    speedForm->addRow(note);
    QSpinBox *maxSkip = spin("spinBox_max_frame_skip", 0, 59, tr(" frames"));
    maxSkip->setToolTip(tr("Most frames \"Timer with Frame Skipping\" will skip in a row to keep up. 0 = no limit."));
    apply.bind(maxSkip, &EmuConfig::maxFrameSkip);
    speedForm->addRow(tr("Skip at most:"), maxSkip);
    QSpinBox *fastForward = spin("spinBox_fast_forward_skip_frames", 1, 15, tr(" frames"));
    apply.bind(fastForward, &EmuConfig::fastForwardSkipFrames);
    speedForm->addRow(tr("Fast-forward frame skip:"), fastForward);
    QSpinBox *fixedSkip = spin("spinBox_fixed_frame_skip", 0, 59, tr(" frames"));
    fixedSkip->setToolTip(
        tr("Always skip this many frames per rendered frame, regardless of the speed control method "
           "above. 0 disables this."));
    apply.bind(fixedSkip, &EmuConfig::fixedFrameSkip);
    speedForm->addRow(tr("Force frame skip:"), fixedSkip);
    layout->addWidget(speed);

    auto *rewind = new QGroupBox(tr("Rewind"), this);
    auto *rewindForm = new QFormLayout(rewind);
    QSpinBox *rewindSize = spin("spinBox_rewind_buffer_size", 0, 99, tr(" MB"));
    apply.bind(rewindSize, &EmuConfig::rewindBufferSize);
    rewindForm->addRow(tr("Rewind buffer size (0 to disable):"), rewindSize);
    QSpinBox *rewindFrames = spin("spinBox_rewind_frames", 1, 99, QString());
    apply.bind(rewindFrames, &EmuConfig::rewindFrameInterval);
    rewindForm->addRow(tr("Frames between steps"), rewindFrames);
    layout->addWidget(rewind);

    auto *recording = new QGroupBox(tr("Recording"), this);
    auto *recordingLayout = new QVBoxLayout(recording);
    auto *aviHighResolution = new QCheckBox(tr("Hi-Res AVI Recording"), recording);
    aviHighResolution->setObjectName("checkBox_avi_high_resolution");
    aviHighResolution->setWhatsThis(
        tr("Record AVI files at the native double resolution used by hi-res and "
           "interlaced games. Disable this to record at standard SNES resolution."));
    apply.bind(aviHighResolution, &EmuConfig::aviHighResolution);
    recordingLayout->addWidget(aviHighResolution);
    layout->addWidget(recording);

    auto *hacks = new QGroupBox(tr("Hacks"), this);
    auto *hacksForm = new QFormLayout(hacks);
    const std::pair<const char *, bool EmuConfig::*> flags[] = {
        {QT_TR_NOOP("Allow invalid VRAM access"), &EmuConfig::allowInvalidVRAMAccess},
        {QT_TR_NOOP("Allow opposite D-pad directions simultaneously"), &EmuConfig::allowOpposingDpadDirections},
        {QT_TR_NOOP("Use a shadow echo buffer"), &EmuConfig::enableShadowBuffer},
        {QT_TR_NOOP("Remove the sprite limit"), &EmuConfig::removeSpriteLimit}};
    const char *flagNames[] = {"checkBox_allow_invalid_vram_access", "checkBox_allow_opposing_dpad_directions",
                               "checkBox_use_shadow_echo_buffer", "checkBox_remove_sprite_limit"};
    for (int i = 0; i < 4; i++) {
        auto *flag = new QCheckBox(tr(flags[i].first), hacks);
        flag->setObjectName(flagNames[i]);
        apply.bind(flag, flags[i].second);
        hacksForm->addRow(flag);
    }
    QSpinBox *superFX = spin("spinBox_superfx_clock_speed", 50, 1000, "%", 10);
    apply.bind(superFX, &EmuConfig::superFXClockMultiplier);
    hacksForm->addRow(tr("SuperFX clock speed:"), superFX);
    QComboBox *soundFilter =
        combo("comboBox_sound_filter", {tr("Nearest"), tr("Linear"), tr("Gaussian"), tr("Cubic"), tr("Sinc")});
    apply.bind(soundFilter, &EmuConfig::soundFilter);
    hacksForm->addRow(tr("Alternate sound filter:"), soundFilter);
    QComboBox *overclock = combo("comboBox_overclock", {tr("None"), tr("Auto-FastROM"), tr("Low"), tr("High")});
    apply.bind(overclock, &EmuConfig::overclock);
    hacksForm->addRow(tr("Overclock:"), overclock);
    layout->addWidget(hacks);
    layout->addStretch();
}

void EmulationPanel::showEvent(QShowEvent *event)
{
    apply.load();
    apply.keepShownValues();
    QWidget::showEvent(event);
}
