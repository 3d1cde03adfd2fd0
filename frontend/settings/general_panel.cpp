// The "General" page: behaviour flags, the colour theme, the overlays and
// the save-RAM interval.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/emu_config.h"
#include "settings/emu_themes.h"
#include "settings/settings_panels.h"

// There are four binders so that each group runs its own follow-up after updateSettings. Each
// lambda reads the member after store has written it, so the value passed on is the new one.
GeneralPanel::GeneralPanel(EmuConfig *config, SettingsHost *host)
    : apply(
          config, [host] { host->updateSettings(); }, this),
      gamepad(
          config,
          [config, host] {
              host->updateSettings();
              host->setBackgroundGamepadInput(config->backgroundGamepadInput);
          },
          this),
      registry(
          config,
          [config, host] {
              host->updateSettings();
              host->registerFileAssociations(config->addToRegistry);
          },
          this),
      theme(
          config,
          [config, host] {
              host->updateSettings();
              host->applyTheme(themeIdForIndex(config->theme));
              host->redrawIcons();
          },
          this)
{
    auto *layout = new QVBoxLayout(this);
    // Object names matter here: SetWhatsThisTexts finds the controls by them.
    auto box = [this](const QString &name, const QString &text, QVBoxLayout *into) {
        auto *check = new QCheckBox(text, this);
        check->setObjectName(name);
        into->addWidget(check);
        return check;
    };

    auto *general = new QGroupBox(tr("General"), this);
    auto *generalLayout = new QVBoxLayout(general);
    apply.bind(box("checkBox_fullscreen_on_open", tr("Switch to fullscreen after opening a ROM"), generalLayout),
               &EmuConfig::fullscreenOnOpen);
    // The box stays bound though hidden, so load and copyBound still cover disableScreensaver
    // while the user cannot change it.
    QCheckBox *screensaver = box("checkBox_disable_screensaver", tr("Disable screensaver"), generalLayout);
    apply.bind(screensaver, &EmuConfig::disableScreensaver);
    screensaver->hide();
    apply.bind(box("checkBox_pause_when_unfocused", tr("Pause emulation when window is not focused"), generalLayout),
               &EmuConfig::pauseEmulationWhenUnfocused);
    gamepad.bind(
        box("checkBox_background_gamepad_input", tr("Allow gamepad input while window is not focused"), generalLayout),
        &EmuConfig::backgroundGamepadInput);
    apply.bind(box("checkBox_confirm_save_load",
                   tr("Ask for confirmation when saving/loading over an existing game position"), generalLayout),
               &EmuConfig::confirmSaveLoad);
    apply.bind(box("checkBox_save_state_on_close", tr("Save State On Game Close (automatically loaded next time)"),
                   generalLayout),
               &EmuConfig::saveStateOnClose);
    QCheckBox *addToRegistry =
        box("checkBox_add_to_registry",
            tr("Add Corvid to the \"Open with\" list for supported file types (Windows only)"), generalLayout);
    // Bound on every platform, so the setting loads and copies alike everywhere; only its
    // visibility depends on Windows.
    registry.bind(addToRegistry, &EmuConfig::addToRegistry);
#ifndef Q_OS_WIN
    // Marked for Windows: not offered elsewhere (the setting is kept).
    addToRegistry->hide();
#endif
    layout->addWidget(general);

    auto *appearance = new QGroupBox(tr("Appearance"), this);
    auto *appearanceLayout = new QHBoxLayout(appearance);
    appearanceLayout->addWidget(new QLabel(tr("Theme:"), appearance));
    auto *themes = new QComboBox(appearance);
    themes->setObjectName("comboBox_theme");
    // The combo items carry no data, so the theme setting holds the list index. themeIdForIndex
    // turns it back into an id when it is applied.
    for (const ThemeEntry &entry : getThemeList())
        themes->addItem(QString::fromStdString(entry.displayName));
    appearanceLayout->addWidget(themes);
    appearanceLayout->addStretch();
    // The default fallback of -1 means a stored index beyond the list shows no theme selected.
    theme.bind(themes, &EmuConfig::theme);
    layout->addWidget(appearance);

    auto *overlays = new QGroupBox(tr("Overlays"), this);
    auto *overlaysLayout = new QVBoxLayout(overlays);
    apply.bind(box("checkBox_show_frame_rate", tr("Show frame rate"), overlaysLayout), &EmuConfig::showFrameRate);
    apply.bind(box("checkBox_show_ping", tr("Show Netplay ping"), overlaysLayout), &EmuConfig::showPing);
    apply.bind(box("checkBox_show_indicators", tr("Show fast-forward and pause icons"), overlaysLayout),
               &EmuConfig::showIndicators);
    apply.bind(box("checkBox_show_pressed_keys", tr("Show pressed keys"), overlaysLayout), &EmuConfig::showPressedKeys);
    apply.bind(box("checkBox_show_time", tr("Show the time"), overlaysLayout), &EmuConfig::showTime);
    apply.bind(box("checkBox_show_rom_info", tr("Show ROM info when a game loads"), overlaysLayout),
               &EmuConfig::showRomInfoOnLoad);
    layout->addWidget(overlays);

    auto *sram = new QGroupBox(tr("SRAM"), this);
    auto *sramLayout = new QHBoxLayout(sram);
    sramLayout->addWidget(new QLabel(tr("Save SRAM to disk every:"), sram));
    auto *interval = new QSpinBox(sram);
    interval->setObjectName("spinBox_sram_interval");
    // A stored interval above 1000 is clamped by setValue while loading, so nothing is stored
    // then. On the next show, keepShownValues writes the clamped 1000 and runs updateSettings
    // once.
    interval->setRange(0, 1000);
    interval->setSuffix(tr(" seconds"));
    interval->setWhatsThis(
        tr("<html><head/><body><p>Setting this to anything other than 0 will save the SRAM (internal game saves) file "
           "regularly. If it is set to to 0, it will only save when exiting Corvid or changing games, and you will "
           "lose any progress since the last save if your device crashes.</p></body></html>"));
    apply.bind(interval, &EmuConfig::sramSaveInterval);
    sramLayout->addWidget(interval);
    sramLayout->addStretch();
    layout->addWidget(sram);
    layout->addStretch();
    // Controls are matched by object name; the hidden screensaver box gets no help text.
    SetWhatsThisTexts(
        this,
        {{"checkBox_fullscreen_on_open",
          tr("<html><head/><body><p>Switches the main window to fullscreen as soon as a game has been "
             "opened.</p></body></html>")},
         {"checkBox_pause_when_unfocused",
          tr("<html><head/><body><p>Pauses the game while another window has the focus, and lets it run on when "
             "Corvid's window gets the focus back.</p></body></html>")},
         {"checkBox_background_gamepad_input",
          tr("<html><head/><body><p>Keeps reading gamepads while another window has the focus, so the game can be "
             "played with the window in the background.</p></body></html>")},
         {"checkBox_confirm_save_load",
          tr("<html><head/><body><p>Asks before saving into, or loading from, a save-state slot that already holds a "
             "state.</p></body></html>")},
         {"checkBox_save_state_on_close",
          tr("<html><head/><body><p>Saves the game's state when it is closed, and loads that state the next time "
             "the same game is opened.</p></body></html>")},
         {"checkBox_add_to_registry",
          tr("<html><head/><body><p>Offers Corvid in the desktop's &quot;Open with&quot; list for SNES ROM files. "
             "Corvid does not become the default program for them.</p></body></html>")},
         {"comboBox_theme",
          tr("<html><head/><body><p>The colours of Corvid's windows. <span style=\" font-style:italic;\">Follow "
             "System</span> uses the desktop's own colours.</p></body></html>")},
         {"checkBox_show_frame_rate",
          tr("<html><head/><body><p>Shows the number of frames drawn per second over the game.</p></body></html>")},
         {"checkBox_show_ping",
          tr("<html><head/><body><p>During netplay, shows how long messages take to reach the other players and "
             "back.</p></body></html>")},
         {"checkBox_show_indicators",
          tr("<html><head/><body><p>Shows an icon over the game while it runs fast-forward or is "
             "paused.</p></body></html>")},
         {"checkBox_show_pressed_keys",
          tr("<html><head/><body><p>Shows which SNES controller buttons are held.</p></body></html>")},
         {"checkBox_show_time", tr("<html><head/><body><p>Shows the time of day over the game.</p></body></html>")},
         {"checkBox_show_rom_info",
          tr("<html><head/><body><p>Shows what is known of the game's cartridge for a moment when the game has been "
             "opened.</p></body></html>")}});
}

// Only apply calls keepShownValues, because the interval spin box is the one control on this page
// that keeps a keeper. The other three binders hold only check boxes and a combo box.
void GeneralPanel::showEvent(QShowEvent *event)
{
    for (SettingBinder *binder : {&apply, &gamepad, &registry, &theme})
        binder->load();
    apply.keepShownValues();
    QWidget::showEvent(event);
}
