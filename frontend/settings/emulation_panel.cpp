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
#include "settings/hack_controls.h"
#include "settings/settings_panels.h"

// Builds every control, binds each one to its EmuConfig member through `apply`, and attaches the
// help texts last. The callback handed to `apply` forwards to the host's updateSettings and keeps
// the host pointer, so the host must outlive this panel.
EmulationPanel::EmulationPanel(EmuConfig *config, SettingsHost *host)
    : apply(
          config, [host] { host->updateSettings(); }, this)
{
    auto *layout = new QVBoxLayout(this);
    // Helper for integer boxes. It names the box so its help text can be found later, and sets its
    // range and unit suffix.
    auto spin = [this](const QString &name, int low, int high, const QString &suffix) {
        auto *box = new QSpinBox(this);
        box->setObjectName(name);
        box->setRange(low, high);
        box->setSuffix(suffix);
        return box;
    };
    // Goes through NamedComboBox so that each combo carries the object name SetWhatsThisTexts
    // looks up.
    auto combo = [this](const QString &name, const QStringList &items) { return NamedComboBox(this, name, items); };

    auto *speed = new QGroupBox(tr("Emulation Speed"), this);
    auto *speedForm = new QFormLayout(speed);
    // Four methods, bound to speedSyncMethod just below. The long help text is attached at the end
    // under this object name.
    QComboBox *method =
        combo("comboBox_speed_control_method", {tr("Timer - Match the frame rate configured below"),
                                                tr("Timer with Frame Skipping - Skip frames if needed"),
                                                tr("Sound Synchronization - Wait on the sound buffer"),
                                                tr("None - Run unthrottled, unless vsync is turned on")});
    apply.bind(method, &EmuConfig::speedSyncMethod);
    speedForm->addRow(tr("Speed control method:"), method);
    // A double box built by hand, since the spin helper makes only integer boxes.
    auto *rate = new QDoubleSpinBox(this);
    rate->setObjectName("doubleSpinBox_frame_rate");
    rate->setDecimals(4);
    // Accepts 0 to 120 with four decimals. The note below explains that 0 makes the rate follow
    // PAL/NTSC and interlacing.
    rate->setRange(0, 120);
    rate->setSuffix(tr(" fps"));
    apply.bind(rate, &EmuConfig::fixedFrameRate);
    speedForm->addRow(tr("Frame rate:"), rate);
    // A full-width row under the frame rate, wrapping with the page width.
    auto *note = new QLabel(
        tr("Set frame rate to 0 to automatically change based on PAL/NTSC and with interlacing on and off."), speed);
    note->setWordWrap(true);
    speedForm->addRow(note);
    // Accepts 0 to 59. Per the tooltip, 0 lifts the limit on consecutive skipped frames.
    QSpinBox *maxSkip = spin("spinBox_max_frame_skip", 0, 59, tr(" frames"));
    maxSkip->setToolTip(tr("Most frames \"Timer with Frame Skipping\" will skip in a row to keep up. 0 = no limit."));
    apply.bind(maxSkip, &EmuConfig::maxFrameSkip);
    speedForm->addRow(tr("Skip at most:"), maxSkip);
    // The range starts at 1, so 0 cannot be entered for fast-forward.
    QSpinBox *fastForward = spin("spinBox_fast_forward_skip_frames", 1, 15, tr(" frames"));
    apply.bind(fastForward, &EmuConfig::fastForwardSkipFrames);
    speedForm->addRow(tr("Fast-forward frame skip:"), fastForward);
    // Has the same 0 to 59 range as the maximum skip, but here 0 turns the forced skip off.
    QSpinBox *fixedSkip = spin("spinBox_fixed_frame_skip", 0, 59, tr(" frames"));
    fixedSkip->setToolTip(
        tr("Always skip this many frames per rendered frame, regardless of the speed control method "
           "above. 0 disables this."));
    apply.bind(fixedSkip, &EmuConfig::fixedFrameSkip);
    speedForm->addRow(tr("Force frame skip:"), fixedSkip);
    layout->addWidget(speed);

    auto *rewind = new QGroupBox(tr("Rewind"), this);
    auto *rewindForm = new QFormLayout(rewind);
    // Accepts up to 99 MB, and 0 disables rewind, as the row label says.
    QSpinBox *rewindSize = spin("spinBox_rewind_buffer_size", 0, 99, tr(" MB"));
    apply.bind(rewindSize, &EmuConfig::rewindBufferSize);
    rewindForm->addRow(tr("Rewind buffer size (0 to disable):"), rewindSize);
    // Accepts 1 to 99, so there is at least one frame between snapshots. It has no unit suffix.
    QSpinBox *rewindFrames = spin("spinBox_rewind_frames", 1, 99, QString());
    apply.bind(rewindFrames, &EmuConfig::rewindFrameInterval);
    rewindForm->addRow(tr("Frames between steps"), rewindFrames);
    layout->addWidget(rewind);

    auto *recording = new QGroupBox(tr("Recording"), this);
    auto *recordingLayout = new QVBoxLayout(recording);
    // The only recording option. Its help text is set directly here rather than through the table
    // at the end.
    auto *aviHighResolution = new QCheckBox(tr("Hi-Res AVI Recording"), recording);
    aviHighResolution->setObjectName("checkBox_avi_high_resolution");
    aviHighResolution->setWhatsThis(
        tr("Record AVI files at the native double resolution used by hi-res and "
           "interlaced games. Disable this to record at standard SNES resolution."));
    apply.bind(aviHighResolution, &EmuConfig::aviHighResolution);
    recordingLayout->addWidget(aviHighResolution);
    layout->addWidget(recording);

    // Most hack controls are gathered into a HackControls value and bound together once every
    // field is filled. The D-pad option is bound on its own instead.
    auto *hacks = new QGroupBox(tr("Hacks"), this);
    auto *hacksForm = new QFormLayout(hacks);
    HackControls controls;
    // Adds a named check box as a full-width row of the hacks form and returns it, so each field
    // below is created, named and placed in a single call.
    auto flag = [hacks, hacksForm](const char *name, const QString &text) {
        auto *box = new QCheckBox(text, hacks);
        box->setObjectName(name);
        hacksForm->addRow(box);
        return box;
    };
    controls.invalidVRAM = flag("checkBox_allow_invalid_vram_access", tr("Allow invalid VRAM access"));
    // Bound directly here rather than through HackControls.
    QCheckBox *opposingDirections =
        flag("checkBox_allow_opposing_dpad_directions", tr("Allow opposite D-pad directions simultaneously"));
    apply.bind(opposingDirections, &EmuConfig::allowOpposingDpadDirections);
    controls.shadowBuffer = flag("checkBox_use_shadow_echo_buffer", tr("Use a shadow echo buffer"));
    controls.spriteLimit = flag("checkBox_remove_sprite_limit", tr("Remove the sprite limit"));
    // SuperFXClockBox builds the box. It is named here so that its help text can be attached.
    controls.superFXClock = SuperFXClockBox(this);
    controls.superFXClock->setObjectName("spinBox_superfx_clock_speed");
    hacksForm->addRow(tr("SuperFX clock speed:"), controls.superFXClock);
    // The item lists come from SoundFilterItems and OverclockItems. Of the two, only the sound
    // filter gets a help text below.
    controls.soundFilter = combo("comboBox_sound_filter", SoundFilterItems());
    hacksForm->addRow(tr("Alternate sound filter:"), controls.soundFilter);
    controls.overclock = combo("comboBox_overclock", OverclockItems());
    hacksForm->addRow(tr("Overclock:"), controls.overclock);
    // Must come after every field of `controls` is assigned, because this is the step that
    // connects them to `apply`.
    controls.bind(apply);
    layout->addWidget(hacks);
    // Keeps the groups at the top when the page is taller than they need.
    layout->addStretch();
    // Runs after all controls exist, because lookup is by object name among the current children.
    // Each name in this list matches one set above.
    SetWhatsThisTexts(
        this,
        {{"comboBox_speed_control_method",
          tr("<html><head/><body><p>This controls how the program runs the emulated content at the correct "
             "speed.</p><p><span style=\" font-style:italic;\">Timer</span>: This sets a literal timer and shows "
             "emulated frames at the exact frame rate specified, or automatically matches the emulated system. It "
             "may not match your display's frame rate, which can cause judders.</p><p><span style=\" "
             "font-style:italic;\">Timer with Frameskipping</span>: The same as timer, except if your display has a "
             "lower refresh rate than the emulated system it will skip frames to keep up.</p><p><span style=\" "
             "font-style:italic;\">Sound Synchronization: </span>Assume the sound engine is outputting the sound at "
             "the correct speed and match the video output rate with it. This assumes your refresh rate is fairly "
             "close to the emulated system and you have vsync turned on.</p><p><span style=\" "
             "font-style:italic;\">None:</span> Don't attempt to slow emulation down. If you turn off vsync, this "
             "will run as fast as possible. If your display matches the emulated system's refresh rate closely, this "
             "with vsync enabled is generally the smoothest option aside from variable refresh rates with a "
             "timer.</p></body></html>")},
         {"doubleSpinBox_frame_rate",
          tr("<html><head/><body><p>Override the frame rate of the emulated system. This can be used to run slightly "
             "faster or slower than usual, or to match the timer to your exact refresh rate.</p><p><br/></p><p>Set "
             "this to 0 to use whatever the emulated system uses.</p></body></html>")},
         {"spinBox_max_frame_skip",
          tr("<html><head/><body><p>Caps how many consecutive frames the <span style=\" font-style:italic;\">Timer "
             "with Frame Skipping</span> speed control method will skip in a row before forcing a frame to render, "
             "even if it's still behind. Set to 0 for no limit.</p></body></html>")},
         {"spinBox_fast_forward_skip_frames",
          tr("<html><head/><body><p>Skips rendering the specified amount of frames when using the fast-forward "
             "function. The higher this amount, the faster it goes.</p></body></html>")},
         {"spinBox_fixed_frame_skip",
          tr("<html><head/><body><p>Unconditionally skips rendering this many frames for every frame drawn, "
             "independent of the speed control method above and without any speed limiting. Set to 0 to "
             "disable.</p></body></html>")},
         {"spinBox_rewind_frames",
          tr("<html><head/><body><p>The number of frames between each rewind snapshot. More frames mean rewind can "
             "go back further and will rewind faster. </p></body></html>")},
         {"spinBox_rewind_buffer_size",
          tr("<html><head/><body><p>Amount of memory to use to enable the rewind function. The amount of time each "
             "MB gets you varies based on the complexity of the game. Set to 0 to disable rewind altogether and use "
             "less processor time.</p></body></html>")},
         {"checkBox_allow_invalid_vram_access",
          tr("<html><head/><body><p>A hack option. Only use this if you are running a third-party hack of a game "
             "that was designed for emulators and needs this.</p></body></html>")},
         {"checkBox_use_shadow_echo_buffer",
          tr("<html><head/><body><p>This option is explicitly for old AddMusic hacks. If you know you have one of "
             "those, you can enable this. Otherwise, leave it unchecked.</p></body></html>")},
         {"checkBox_allow_opposing_dpad_directions",
          tr("<html><head/><body><p>Original controllers may have had a small pin in the dpad preventing left and "
             "right or up and down from being pressed at the same time. This will allow that behavior if you're "
             "using a keyboard or device that can press those buttons at the same time. Some games will glitch when "
             "this is done.</p></body></html>")},
         {"checkBox_remove_sprite_limit",
          tr("<html><head/><body><p>Allows more sprites to be displayed on the screen in an attempt to remove "
             "flickering.</p><p>Some games take advantage of this limit and use it to hide glitches, and removing "
             "the limit will make those visible.</p></body></html>")},
         {"spinBox_superfx_clock_speed",
          tr("<html><head/><body><p>Change the speed of the SuperFX chip. The SuperFX had some notoriously slow "
             "games, and this can be used to attempt to speed them up.</p></body></html>")},
         {"comboBox_sound_filter",
          tr("<html><head/><body><p>Alternate sound filters can make the audio more crisp than the authentic "
             "gaussian filter.</p><p>The Cubic and Sinc filters provide the best improvement, but they can reveal "
             "some noise that would normally be hidden by the hardware.</p></body></html>")}});
}

// Reloads the controls from the configuration each time the page becomes visible. This is how
// hiding and showing the page after Restore Defaults makes it display the new values.
void EmulationPanel::showEvent(QShowEvent *event)
{
    apply.load();
    apply.keepShownValues();
    QWidget::showEvent(event);
}
