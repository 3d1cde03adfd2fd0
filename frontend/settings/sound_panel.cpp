// The "Sound" page: the output driver, rate and buffer (a change restarts
// the sound driver), the input rate and its stretching, muting, the volumes
// and the eight channels of the sound chip.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/emu_config.h"
#include "settings/settings_panels.h"

namespace {
// Offered playback rates; kDefaultRateIndex 8 picks 48000 from this list.
constexpr int kPlaybackRates[] = {8000, 11025, 16000, 22050, 30000, 32000, 35000, 44100, 48000, 96000};
constexpr int kDefaultRateIndex = 8;
// Shown with a Default note, and restored when automatic adjustment is switched off.
constexpr int kDefaultInputRate = 32040;
}  // namespace

// QString::arg fills the lowest remaining placeholder, so the three calls fill %1, %2 and %3 in
// turn, although %3 comes first in the text. For example, 32040 gives "32040 (Default)" on the
// first line and the frequency, at 6 significant digits, on the second.
QString SoundPanel::inputRateText(int rate)
{
    // The emulated frame rate this input rate gives.
    double hz = rate * 0.00187574322721598;
    return QString("%1%3\n%2 Hz")
        .arg(rate)
        .arg(hz, 6, 'g', 6)
        .arg(rate == kDefaultInputRate ? tr(" (Default)") : QString());
}

// Each binder gets the config and the action for the controls bound to it, grouped by what a
// change needs. restart reopens the sound driver, and rate reopens it and also updates settings.
// apply only updates settings, and volume reloads its controls first. inputRate only redraws the
// rate label, and adjust also resets or follows the input rate.
SoundPanel::SoundPanel(EmuConfig *config, SettingsHost *host)
    : config(config),
      host(host),
      restart(
          config,
          [this, host] {
              // The status label is refreshed after the restart so it reflects whether the
              // reopened output opened.
              host->restartAudio();
              refreshSoundStatus();
          },
          this),
      rate(
          config,
          [this, host] {
              host->restartAudio();
              // The core makes its samples for this rate.
              host->updateSettings();
              refreshSoundStatus();
          },
          this),
      apply(
          config, [host] { host->updateSettings(); }, this),
      volume(
          config,
          [this, host] {
              // Each volume has a slider and a spin box bound to the same member, so reloading
              // brings the other control to the value just set.
              volume.load();
              host->updateSettings();
          },
          this),
      inputRate(
          config, [this] { refreshInputRate(); }, this),
      adjust(
          config,
          [this, config] {
              // Turning the adjustment off goes back to the default rate.
              if (!config->adjustInputRateAutomatically)
                  config->inputRate = kDefaultInputRate;
              // Calls updateSettings through refreshInputRate; with adjustment on, that recomputes
              // config->inputRate, and only afterwards does the slider follow it, so it never
              // shows the rate from before the recompute.
              refreshInputRate();
              if (config->adjustInputRateAutomatically)
                  horizontalSlider_input_rate->setValue(config->inputRate);
          },
          this)
{
    // A driver, rate or buffer chosen again restarts nothing.
    restart.setOnlyOnChange(true);
    rate.setOnlyOnChange(true);
    auto *layout = new QVBoxLayout(this);

    auto *volumes = new QGroupBox(tr("Volume"), this);
    auto *volumeLayout = new QHBoxLayout(volumes);
    // QT_TR_NOOP only marks the texts for translation; tr translates them when the labels are
    // made.
    const std::pair<const char *, int EmuConfig::*> volumeRows[] = {
        {QT_TR_NOOP("Regular:"), &EmuConfig::volumeRegular}, {QT_TR_NOOP("Fast-Forward:"), &EmuConfig::volumeTurbo}};
    for (const auto &[text, member] : volumeRows) {
        volumeLayout->addWidget(new QLabel(tr(text), volumes));
        auto *slider = new QSlider(Qt::Horizontal, volumes);
        slider->setRange(0, 100);
        auto *box = new QSpinBox(volumes);
        box->setRange(0, 100);
        box->setSuffix(" %");
        // The member pointer tells the two rows apart when setting object names, which
        // SetWhatsThisTexts below uses to find the controls.
        bool regular = member == &EmuConfig::volumeRegular;
        slider->setObjectName(regular ? "horizontalSlider_volume_regular" : "horizontalSlider_volume_turbo");
        box->setObjectName(regular ? "spinBox_volume_regular" : "spinBox_volume_turbo");
        // Both controls go to the same binder and member, with matching 0 to 100 ranges.
        volume.bind(slider, member);
        volume.bind(box, member);
        volumeLayout->addWidget(slider);
        volumeLayout->addWidget(box);
    }
    layout->addWidget(volumes);

    auto *output = new QGroupBox(tr("Sound Output"), this);
    auto *grid = new QGridLayout(output);
    auto *drivers = new QComboBox(output);
    drivers->setObjectName("comboBox_driver");
    drivers->setToolTip(tr("Select the output driver."));
    // The item data is the driver id, kept separate from the translated label.
    drivers->addItem(tr("Cubeb"), QString("cubeb"));
    drivers->addItem(tr("SDL"), QString("sdl"));
    restart.bind(drivers, &EmuConfig::soundDriver);
    grid->addWidget(new QLabel(tr("Driver:"), output), 0, 0);
    grid->addWidget(drivers, 0, 1);
    auto *device = new QComboBox(output);
    device->setObjectName("comboBox_device");
    device->addItem(tr("Default"));
    grid->addWidget(new QLabel(tr("Device:"), output), 1, 0);
    grid->addWidget(device, 1, 1);
    auto *rates = new QComboBox(output);
    rates->setObjectName("comboBox_playback_rate");
    // Each item carries its rate as data, for example "44100 Hz" with 44100.
    for (int rate : kPlaybackRates)
        rates->addItem(tr("%1 Hz").arg(rate), rate);
    // An unlisted rate shows 48000 Hz and is kept until one is chosen.
    rate.bind(rates, &EmuConfig::playbackRate, kDefaultRateIndex);
    grid->addWidget(new QLabel(tr("Playback rate:"), output), 2, 0);
    grid->addWidget(rates, 2, 1);
    auto *buffer = new QSpinBox(output);
    buffer->setObjectName("spinBox_buffer_size");
    // Allows 16 to 256 ms in steps of 16.
    buffer->setRange(16, 256);
    buffer->setSingleStep(16);
    buffer->setSuffix(tr(" ms"));
    // Typing "128" must not restart the driver at 1 and at 12.
    buffer->setKeyboardTracking(false);
    restart.bind(buffer, &EmuConfig::bufferSize);
    grid->addWidget(new QLabel(tr("Buffer size:"), output), 3, 0);
    grid->addWidget(buffer, 3, 1);
    // Hidden until refreshSoundStatus finds the output closed.
    label_sound_status =
        new QLabel(tr("No sound device could be opened: the game runs without sound. Start a sound server (PipeWire or "
                      "PulseAudio) or connect a sound device, then start pellucid again."),
                   output);
    label_sound_status->setObjectName("label_sound_status");
    label_sound_status->setWordWrap(true);
    label_sound_status->hide();
    // Spans all three columns; the stretch on column 2 keeps the controls in column 1 at their
    // natural width.
    grid->addWidget(label_sound_status, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    layout->addWidget(output);

    auto *stretching = new QGroupBox(tr("Sound Stretching"), this);
    auto *stretchLayout = new QVBoxLayout(stretching);
    auto *row = new QHBoxLayout;
    auto *dynamic = new QCheckBox(tr("Dynamic rate control"), stretching);
    dynamic->setObjectName("checkBox_dynamic_rate_control");
    apply.bind(dynamic, &EmuConfig::dynamicRateControl);
    auto *automatic = new QCheckBox(tr("Adjust input rate to display rate automatically"), stretching);
    automatic->setObjectName("checkBox_adjust_input_rate");
    adjust.bind(automatic, &EmuConfig::adjustInputRateAutomatically);
    row->addWidget(dynamic);
    row->addWidget(automatic);
    stretchLayout->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Input rate:"), stretching));
    label_input_rate = new QLabel(stretching);
    label_input_rate->setObjectName("label_input_rate");
    label_input_rate->setAlignment(Qt::AlignCenter);
    row->addWidget(label_input_rate);
    horizontalSlider_input_rate = new QSlider(Qt::Horizontal, stretching);
    horizontalSlider_input_rate->setObjectName("horizontalSlider_input_rate");
    // The manual range runs from 31800 to 32200, around the default of 32040.
    horizontalSlider_input_rate->setRange(31800, 32200);
    inputRate.bind(horizontalSlider_input_rate, &EmuConfig::inputRate);
    row->addWidget(horizontalSlider_input_rate, 1);
    stretchLayout->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Dynamic rate limit:"), stretching));
    auto *limit = new QDoubleSpinBox(stretching);
    limit->setObjectName("doubleSpinBox_dynamic_rate_limit");
    limit->setDecimals(3);
    limit->setRange(0, 0.05);
    limit->setSingleStep(0.001);
    apply.bind(limit, &EmuConfig::dynamicRateLimit);
    row->addWidget(limit);
    row->addStretch();
    stretchLayout->addLayout(row);
    layout->addWidget(stretching);

    auto *mute = new QGroupBox(tr("Mute"), this);
    auto *muteLayout = new QHBoxLayout(mute);
    // Gives the object name, untranslated text and config member for each mute check box, which
    // are built in one loop like the volume rows.
    const struct {
        const char *name;
        const char *text;
        bool EmuConfig::*member;
    } muteBoxes[] = {{"checkBox_mute_sound", QT_TR_NOOP("Mute all sound"), &EmuConfig::mute},
                     {"checkBox_mute_during_alt_speed", QT_TR_NOOP("Mute sound during turbo or rewind"),
                      &EmuConfig::muteAudioDuringAlternateSpeed},
                     {"checkBox_mute_during_frame_advance", QT_TR_NOOP("Mute sound during Frame Advance"),
                      &EmuConfig::muteAudioDuringFrameAdvance}};
    for (const auto &[name, text, member] : muteBoxes) {
        auto *box = new QCheckBox(tr(text), mute);
        box->setObjectName(name);
        apply.bind(box, member);
        muteLayout->addWidget(box);
    }
    layout->addWidget(mute);

    auto *channelGroup = new QGroupBox(tr("Channels"), this);
    auto *channelLayout = new QHBoxLayout(channelGroup);
    // Channel boxes are not bound to the config; they start checked, talk to the host directly
    // when toggled, and are resynced from the host's mask in showEvent.
    for (int i = 0; i < 8; i++) {
        auto *box = new QCheckBox(QString::number(i + 1), channelGroup);
        box->setObjectName(QString("checkBox_channel_%1").arg(i));
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [host, i](bool on) { host->setSoundChannelEnabled(i, on); });
        channels.push_back(box);
        channelLayout->addWidget(box);
    }
    channelLayout->addStretch();
    auto *enableAll = new QPushButton(tr("Enable All"), channelGroup);
    enableAll->setObjectName("pushButton_enable_all_channels");
    // Checking an unchecked box already enables its channel through toggled. Already-checked boxes
    // emit nothing, so the second loop enables all eight channels in the host whatever the boxes
    // showed.
    connect(enableAll, &QPushButton::clicked, this, [this, host] {
        for (int i = 0; i < 8; i++)
            if (!channels[i]->isChecked())
                channels[i]->setChecked(true);
        for (int i = 0; i < 8; i++)
            host->setSoundChannelEnabled(i, true);
    });
    channelLayout->addWidget(enableAll);
    layout->addWidget(channelGroup);
    layout->addStretch();
    // Help texts are paired with the object names set above, so renaming a control needs the same
    // change here.
    SetWhatsThisTexts(
        this,
        {{"horizontalSlider_volume_regular",
          tr("<html><head/><body><p>Output volume during regular-speed playback, as a percentage.</p></body></html>")},
         {"horizontalSlider_volume_turbo",
          tr("<html><head/><body><p>Output volume during turbo/fast-forward and rewind, as a "
             "percentage.</p></body></html>")},
         {"comboBox_driver",
          tr("<html><head/><body><p>Selects the driver to output sound with.</p><p><span style=\" "
             "font-style:italic;\">Cubeb: </span>The recommended option.</p><p><span style=\" "
             "font-style:italic;\">SDL</span>: If Cubeb doesn't work.</p><p><span style=\" "
             "font-style:italic;\">PulseAudio:</span> Unix only. May have less latency.</p></body></html>")},
         {"comboBox_playback_rate",
          tr("<html><head/><body><p>The output playback rate on your computer. This is <span style=\" "
             "font-weight:700;\">not</span> the playback rate of the emulated system.</p><p>You should set this to "
             "match your operating system's sound server. It should almost always be 48000Hz.</p></body></html>")},
         {"spinBox_buffer_size",
          tr("<html><head/><body><p>The buffer size for the emulator side of sound playback. Ideally, it should be "
             "about two frames worth of audio, or about 32ms at 60Hz. Latency will be half this "
             "value.</p></body></html>")},
         {"checkBox_dynamic_rate_control",
          tr("<html><head/><body><p>This option causes the audio to be slightly stretched to keep the latency even "
             "and to prevent underruns and overruns, which will cause pops and cracks in the "
             "audio.</p></body></html>")},
         {"checkBox_adjust_input_rate",
          tr("<html><head/><body><p>This option stretches the emulated audio output to coincide exactly with your "
             "display's refresh rate. It automatically handles the <span style=\" font-style:italic;\">Input "
             "Rate</span> option.</p></body></html>")},
         {"horizontalSlider_input_rate",
          tr("<html><head/><body><p>Control how much the audio is stretched initially.</p><p><br/></p><p>Unless you "
             "know what you're doing, it's best to use the option above this to adjust it "
             "automatically.</p></body></html>")},
         {"doubleSpinBox_dynamic_rate_limit",
          tr("<html><head/><body><p>If after everything, you're still getting pops and crackles in audio, you can "
             "increase this value. However, it may cause noticeable distortion.</p></body></html>")},
         {"checkBox_mute_sound",
          tr("<html><head/><body><p>Erases all emulated sound output and just sends out silence.</p></body></html>")},
         {"checkBox_mute_during_alt_speed",
          tr("<html><head/><body><p>Mutes sound when using the turbo and rewind functions, which might be annoying to "
             "some users.</p></body></html>")},
         {"checkBox_mute_during_frame_advance",
          tr("<html><head/><body><p>Mutes sound while using the Frame Advance command, instead of playing each "
             "single frame's audio chunk.</p></body></html>")}});
}

// updateSettings runs first because it can change config->inputRate. The slider can be moved by
// hand only while the adjustment is off, and the label shows the rate after the update.
void SoundPanel::refreshInputRate()
{
    // With the adjustment on, this recomputes the input rate.
    host->updateSettings();
    horizontalSlider_input_rate->setEnabled(!config->adjustInputRateAutomatically);
    label_input_rate->setText(inputRateText(config->inputRate));
}

// The warning shows only when the host provides a soundOutputOpen check and that check reports the
// output closed; with no check, it stays hidden.
void SoundPanel::refreshSoundStatus()
{
    label_sound_status->setVisible(host->soundOutputOpen && !host->soundOutputOpen());
}

// Reloads every binder from the config each time the page is shown. refreshInputRate runs after
// the first loads and before inputRate.load, so the slider picks up a rate just recomputed by
// updateSettings. rate and adjust are left out of keepShownValues.
void SoundPanel::showEvent(QShowEvent *event)
{
    refreshSoundStatus();
    for (SettingBinder *binder : {&restart, &rate, &adjust, &apply, &volume})
        binder->load();
    refreshInputRate();
    inputRate.load();
    for (SettingBinder *binder : {&restart, &inputRate, &apply, &volume})
        binder->keepShownValues();
    // Bit i of the mask is channel i, so a mask of 5 checks the boxes labelled 1 and 3; the
    // blocker keeps setChecked from sending the same state back to the host through toggled.
    uint32_t mask = host->soundChannelMask();
    for (int i = 0; i < 8; i++) {
        QSignalBlocker block(channels[i]);
        channels[i]->setChecked(mask & (1u << i));
    }
    QWidget::showEvent(event);
}
