#include "settings_host.h"

#include <QDesktopServices>
#include <QFileDialog>

#include "app/emu_application.h"
#include "input/emu_joystick_manager.h"
#include "platform/file_associations.h"
#include "settings/emu_themes.h"
#include "ui/emu_main_window.h"
#include "video/emu_canvas.h"

SettingsHost SettingsHostForApplication(EmuApplication *app)
{
    auto window = [app] { return static_cast<EmuMainWindow *>(app->window.get()); };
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
    // What only the window does, skipped while it is gone.
    auto onWindow = [window](void (EmuMainWindow::*action)()) {
        return [window, action] {
            if (EmuMainWindow *w = window())
                (w->*action)();
        };
    };
    host.rebuildCanvas = onWindow(&EmuMainWindow::recreateCanvas);
    host.rebuildOverlay = onWindow(&EmuMainWindow::recreateUIAssets);
    host.reloadShader = onWindow(&EmuMainWindow::shaderChanged);
    host.rescanLibrary = onWindow(&EmuMainWindow::refreshLibrary);
    host.redrawIcons = onWindow(&EmuMainWindow::updateIcons);
    host.applyTheme = [](const std::string &id) { ::applyTheme(id); };
    host.setBackgroundGamepadInput = [](bool on) { ::setBackgroundGamepadInput(on); };
    host.registerFileAssociations = [](bool on) { ::registerFileAssociations(on, romExtensionsForRegistry()); };
    host.displayDevices = [window] {
        EmuMainWindow *w = window();
        return w ? w->getDisplayDeviceList() : QStringList{"Default"};
    };
    host.canvasShown = [window] {
        EmuMainWindow *w = window();
        return w && w->canvas;
    };
    host.showShaderParameters = [window] {
        if (EmuMainWindow *w = window(); w && w->canvas)
            w->canvas->showParametersDialog();
    };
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
