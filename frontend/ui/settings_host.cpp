/*
 * Builds two bundles of callbacks for the settings panels, each lambda holding the application
 * pointer, so the application must outlive them. SettingsHost routes changes through the
 * application, following each apply with configChanged, and leaves what only a main window does as
 * empty stubs. Its file and folder choosers run modal file dialogs. AchievementsAccess forwards
 * each call to the application's achievements methods.
 */
#include "settings_host.h"

#include <QDesktopServices>
#include <QFileDialog>

#include "app/emu_application.h"
#include "app/emu_core.h"
#include "input/emu_joystick_manager.h"
#include "platform/file_associations.h"
#include "settings/emu_themes.h"

AchievementsAccess AchievementsAccessForApplication(EmuApplication *app)
{
    AchievementsAccess access;
    access.login = [app](const std::string &user, const std::string &password) {
        app->achievementsLogin(user, password);
    };
    access.logout = [app] { app->achievementsLogout(); };
    access.loadGame = [app] { app->achievementsLoadGame(); };
    access.idle = [app] { app->achievementsIdle(); };
    access.loginPending = [app] { return app->achievementsLoginPending(); };
    access.loggedIn = [app] { return app->achievementsLoggedIn(); };
    access.userInfo = [app] { return app->achievementsUserInfo(); };
    access.loginError = [app] { return app->achievementsLoginError(); };
    access.gameLoaded = [app] { return app->achievementsGameLoaded(); };
    // Reads the core's atomic game-active flag directly rather than asking the application.
    access.gameRunning = [app] { return app->core->gameActive.load(); };
    access.gameSummary = [app] { return app->achievementsGameSummary(); };
    access.list = [app] { return app->achievementsList(); };
    return access;
}

SettingsHost SettingsHostForApplication(EmuApplication *app)
{
    SettingsHost host;
    // Every change the pages apply is also written, a moment later.
    host.saveConfig = [app] { app->writeConfig(); };
    // Each apply is followed by configChanged, so the change is also saved later.
    host.updateSettings = [app] {
        app->updateSettings();
        app->configChanged();
    };
    host.updateBindings = [app] {
        app->updateBindings();
        app->configChanged();
    };
    host.restartAudio = [app] {
        app->restartAudio();
        app->configChanged();
    };
    host.soundOutputOpen = [app] { return app->soundOutputOpen(); };
    // The core's own toggles change the mask on the emulation thread.
    host.soundChannelMask = [app] { return app->emuThread->soundChannelMask(); };
    host.setSoundChannelEnabled = [app](int channel, bool on) { app->emuThread->setSoundChannelEnabled(channel, on); };
    host.romFolder = [app] { return app->romFolder(); };
    // The emulation thread draws from its own copy of the settings; and
    // every change is written a moment later, so a kill loses none.
    host.settingStored = [app] {
        app->publishSettings();
        app->configChanged();
    };
    // What only the main window does: nothing without one.
    host.rebuildCanvas = [] {};
    host.rebuildOverlay = [] {};
    host.reloadShader = [] {};
    host.rescanLibrary = [] {};
    host.redrawIcons = [] {};
    // With no window there is only one display device, and no canvas is ever reported as shown.
    host.displayDevices = [] { return QStringList{"Default"}; };
    host.canvasShown = [] { return false; };
    host.showShaderParameters = [] {};
    // The leading colons call the free functions of the same names rather than the host's members.
    host.applyTheme = [](const std::string &id) { ::applyTheme(id); };
    host.setBackgroundGamepadInput = [](bool on) { ::setBackgroundGamepadInput(on); };
    host.registerFileAssociations = [](bool on) { ::registerFileAssociations(on, romExtensionsForRegistry()); };
    host.redirectInput = [app](std::function<void(const EmuBinding &)> capture, bool keyCombinations) {
        // Modifier keys are skipped only when a capture is installed and key combinations are
        // asked for; a null capture clears both.
        app->captureSkipsModifierKeys = capture && keyCombinations;
        app->bindingCaptureCallback = std::move(capture);
    };
    host.setJoypadsChangedCallback = [app](std::function<void()> callback) {
        app->joysticksChangedCallback = std::move(callback);
    };
    host.joystickManager = [app] { return app->joystickManager.get(); };
    host.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    host.achievements = AchievementsAccessForApplication(app);
    host.chooseFolder = [](QWidget *parent, const QString &caption, const QString &start) {
        QFileDialog dialog(parent, caption, start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // A cancelled dialog or one with no selection gives an empty string.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    host.chooseFile = [](QWidget *parent, const QString &caption, const QString &start, const QString &filter,
                         QString *folder) {
        QFileDialog dialog(parent, caption, start, filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        *folder = dialog.directory().absolutePath();
        return dialog.selectedFiles().first();
    };
    return host;
}
