// pellucid: brings the program up in a fixed order, runs the event loop,
// and on the way down stops the emulation thread and writes the settings.
#include <QApplication>
#include <QTimer>
#include <clocale>
#include <string>

#include "app/emu_application.h"
#include "app/emu_config.h"
#include "input/emu_joystick_manager.h"
#include "platform/file_associations.h"
#include "platform/quit_signals.h"
#include "settings/emu_themes.h"
#include "ui/emu_main_window.h"

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    // The ROM to open, as file managers pass it.
    std::string romPath = argc > 1 ? argv[1] : "";

    EmuApplication app;
    app.qtApplication = std::make_unique<QApplication>(argc, argv);
    QGuiApplication::setDesktopFileName("pellucid");
    app.startThread();

    app.config = std::make_unique<EmuConfig>();
    app.config->setDefaults(-1);
    app.readConfig();
    if (app.config->addToRegistry)
        registerFileAssociations(true, romExtensionsForRegistry());
    app.joystickManager = std::make_unique<EmuJoystickManager>();
    setBackgroundGamepadInput(app.config->backgroundGamepadInput);
    applyTheme(themeIdForIndex(app.config->theme));

    auto *window = new EmuMainWindow(&app);
    app.window.reset(window);
    if (app.config->mainWindowMaximized)
        window->showMaximized();
    else
        window->show();
    app.showConfigNotices();
    app.updateSettings();
    app.updateBindings();
    app.restartAudio();
    app.startPollTimer();

    platform::HandleQuitSignals([&app] {
        if (app.window)
            app.window->close();
    });
    if (!romPath.empty())
        QTimer::singleShot(0, window, [window, romPath] { window->openFile(romPath); });

    app.qtApplication->exec();
    app.stopThread();
    app.writeConfig();
    return 0;
}
