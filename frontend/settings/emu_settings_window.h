// The settings window: the eight pages, each editing the live configuration
// at once; the copy taken when the window opens, which Cancel (or Escape,
// or the close box) puts back and applies again; "Restore Defaults" for the
// page shown; "Help".
#pragma once
#include <QDialog>

#include "app/emu_config.h"
#include "settings/settings_panels.h"

class ControllerPanel;
class QListWidget;
class QStackedWidget;
class ShortcutsPanel;

class EmuSettingsWindow : public QDialog {
    Q_OBJECT

public:
    // The pages edit `config` and reach the program only through `host`.
    EmuSettingsWindow(QWidget *parent, EmuConfig *config, SettingsHost host);
    ~EmuSettingsWindow() override;

    // Shows `page` (0 to 7), opening the window when it is hidden.
    void showPage(int page);
    void refreshIcons();
    void reject() override;

    QListWidget *panelList = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    ControllerPanel *controllerPanel = nullptr;
    ShortcutsPanel *shortcutsPanel = nullptr;
    // What the pages and the window do to the program.
    SettingsHost host;
    EmuConfig savedConfig;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void restoreDefaults();

    EmuConfig *config;
};
