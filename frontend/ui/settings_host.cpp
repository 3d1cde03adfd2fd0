#include "settings_host.h"

#include <QDesktopServices>
#include <QFileDialog>

#include "app/emu_application.h"
#include "input/emu_joystick_manager.h"
#include "platform/file_associations.h"
#include "settings/emu_themes.h"

SettingsHost SettingsHostForApplication(EmuApplication *app)
{
    SettingsHost host;
    // Every change the pages apply is also written, a moment later.
    host.saveConfig = [app] { app->writeConfig(); };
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
    // What only the main window does: nothing without one.
    host.rebuildCanvas = [] {};
    host.rebuildOverlay = [] {};
    host.reloadShader = [] {};
    // The folder list changed: written like every other change.
    host.rescanLibrary = [app] { app->configChanged(); };
    host.redrawIcons = [] {};
    host.displayDevices = [] { return QStringList{"Default"}; };
    host.canvasShown = [] { return false; };
    host.showShaderParameters = [] {};
    host.applyTheme = [](const std::string &id) { ::applyTheme(id); };
    host.setBackgroundGamepadInput = [](bool on) { ::setBackgroundGamepadInput(on); };
    host.registerFileAssociations = [](bool on) { ::registerFileAssociations(on, romExtensionsForRegistry()); };
    host.redirectInput = [app](std::function<void(const EmuBinding &)> capture, bool keyCombinations) {
        app->captureSkipsModifierKeys = capture && keyCombinations;
        app->bindingCaptureCallback = std::move(capture);
    };
    host.setJoypadsChangedCallback = [app](std::function<void()> callback) {
        app->joysticksChangedCallback = std::move(callback);
    };
    host.joystickManager = [app] { return app->joystickManager.get(); };
    host.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    host.achievements = AchievementsAccess::forApplication(app);
    host.chooseFolder = [](QWidget *parent, const QString &caption, const QString &start) {
        QFileDialog dialog(parent, caption, start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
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
