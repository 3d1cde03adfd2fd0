// The application object as the tests use it: its configuration at the
// defaults, its folders below a temporary one. The core is set up once per
// process, as in the program, so a test program makes one of these.
#pragma once
#include <QMenuBar>
#include <QTemporaryDir>
#include <memory>

#include "emu_application.h"
#include "emu_config.h"
#include "ui/emu_main_window.h"

inline std::unique_ptr<EmuApplication> MakeTestApplication(const QTemporaryDir &temp)
{
    qputenv("XDG_CONFIG_HOME", temp.filePath("xdg").toUtf8());
    auto app = std::make_unique<EmuApplication>();
    app->config = std::make_unique<EmuConfig>();
    app->config->setDefaults(-1);
    return app;
}

// The main window the application owns.
inline EmuMainWindow *MainWindowOf(const EmuApplication &app) { return static_cast<EmuMainWindow *>(app.window.get()); }

// The action reached from `menu` (a menu bar or a menu) through the entries
// by their texts, as a person clicks through them; null when one is missing.
inline QAction *FindMenuAction(QWidget *menu, const QStringList &texts)
{
    QAction *found = nullptr;
    for (const QString &text : texts) {
        found = nullptr;
        for (QAction *action : menu ? menu->actions() : QList<QAction *>())
            if (action->text() == text)
                found = action;
        if (!found)
            return nullptr;
        menu = found->menu();
    }
    return found;
}

// The same from the window's menu bar, which must hold it.
inline QAction *MenuAction(QMainWindow *window, const QStringList &texts)
{
    QAction *found = FindMenuAction(window->menuBar(), texts);
    if (!found)
        qFatal("no menu entry %s", qPrintable(texts.join(" > ")));
    return found;
}
