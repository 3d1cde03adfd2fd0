// The settings window's form pages. Each control edits the live
// configuration at once, bound in one line through a SettingBinder, and is
// applied through the SettingsHost; every page reloads its controls from the
// configuration whenever it is shown.
#pragma once
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "settings/achievements_access.h"
#include "settings/setting_binder.h"

class EmuJoystickManager;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
struct EmuBinding;
struct EmuConfig;

// What the pages and the settings window do to the running program. The
// application and its main window fill it in; tests watch it.
struct SettingsHost {
    // Writes the settings file now (on OK); null where nothing is written.
    std::function<void()> saveConfig;
    std::function<void()> updateSettings;
    std::function<void()> updateBindings;
    std::function<void()> restartAudio;
    // Whether a sound device plays (empty: taken as yes).
    std::function<bool()> soundOutputOpen;
    // The core's eight sound channels, one bit each: the core's own toggles
    // change them too, so the Sound page reads them each time it shows.
    std::function<uint32_t()> soundChannelMask = [] { return 255u; };
    std::function<void(int channel, bool on)> setSoundChannelEnabled = [](int, bool) {};
    // The loaded game's folder (empty without one).
    std::function<std::string()> romFolder = [] { return std::string(); };
    // A control changed the configuration, whether or not anything else
    // applies that change.
    std::function<void()> settingStored = [] {};
    std::function<void()> rebuildCanvas;
    std::function<void()> rebuildOverlay;
    std::function<void()> reloadShader;
    std::function<void()> rescanLibrary;
    // The main window's icons, the settings list's among them.
    std::function<void()> redrawIcons;
    std::function<void(const std::string &id)> applyTheme;
    std::function<void(bool on)> setBackgroundGamepadInput;
    std::function<void(bool on)> registerFileAssociations;
    std::function<QStringList()> displayDevices;
    std::function<bool()> canvasShown;
    std::function<void()> showShaderParameters;
    std::function<void(const QUrl &url)> openUrl;
    // A folder the user picks (empty when cancelled).
    std::function<QString(QWidget *parent, const QString &caption, const QString &start)> chooseFolder;
    std::function<QString(QWidget *parent, const QString &caption, const QString &start, const QString &filter,
                          QString *folder)>
        chooseFile;
    // The binding pages: the next pressed input goes to `capture` instead
    // of its usual way until it is set empty (a lone modifier key is skipped
    // when `keyCombinations`); the function run when a joystick comes or
    // goes; the gamepads (null without them).
    std::function<void(std::function<void(const EmuBinding &)> capture, bool keyCombinations)> redirectInput;
    std::function<void(std::function<void()> callback)> setJoypadsChangedCallback;
    std::function<EmuJoystickManager *()> joystickManager;
    // The achievements account, game and list.
    AchievementsAccess achievements;
};

// A combo box of the page with its object name and items.
QComboBox *NamedComboBox(QWidget *page, const QString &name, const QStringList &items);
// Gives the page's controls, found by object name, their What's This help.
void SetWhatsThisTexts(QWidget *page, std::initializer_list<std::pair<const char *, QString>> texts);

class GeneralPanel : public QWidget {
    Q_OBJECT
public:
    GeneralPanel(EmuConfig *config, SettingsHost *host);

protected:
    void showEvent(QShowEvent *event) override;

private:
    SettingBinder apply, gamepad, registry, theme;
};

class DisplayPanel : public QWidget {
    Q_OBJECT
public:
    DisplayPanel(EmuConfig *config, SettingsHost *host);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void populateDevices();
    void updateShaderParametersButton();
    void updateTripleBufferingState();
    void updateNtscScanlinesState();
    void selectShaderFile();
    void messagesChanged(int index);
    // The overlay built again with the settings as they stand.
    void rebuildOverlay();
    // The same when the size differs from the one it was built at.
    void rebuildOverlayForSize();

    EmuConfig *config;
    SettingsHost *host;
    SettingBinder stored, apply, driver, device, canvas, shader, aspect, messages, osd, filter;
    // The messages entry the box showed last, and the size the overlay was
    // last built at (-1 until the page first shows).
    int messagesShown = 0;
    int overlaySize = -1;
    QTimer overlaySettled;
    QComboBox *comboBox_device = nullptr;
    QCheckBox *checkBox_triple_buffering = nullptr;
    QCheckBox *checkBox_ntsc_scanlines = nullptr;
    QPushButton *pushButton_shader_parameters = nullptr;
    QLineEdit *lineEdit_shader = nullptr;
};

class SoundPanel : public QWidget {
    Q_OBJECT
public:
    SoundPanel(EmuConfig *config, SettingsHost *host);

    // The input-rate label's text for a rate.
    static QString inputRateText(int rate);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshInputRate();
    void refreshSoundStatus();

    EmuConfig *config;
    SettingsHost *host;
    SettingBinder restart, rate, apply, volume, inputRate, adjust;
    QSlider *horizontalSlider_input_rate = nullptr;
    QLabel *label_input_rate = nullptr;
    QLabel *label_sound_status = nullptr;
    std::vector<QCheckBox *> channels;
};

class EmulationPanel : public QWidget {
    Q_OBJECT
public:
    EmulationPanel(EmuConfig *config, SettingsHost *host);

protected:
    void showEvent(QShowEvent *event) override;

private:
    SettingBinder apply;
};

class FoldersPanel : public QWidget {
    Q_OBJECT
public:
    FoldersPanel(EmuConfig *config, SettingsHost *host);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct LocationRow {
        int EmuConfig::*location;
        std::string EmuConfig::*folder;
        bool written;
        QComboBox *combo;
        QLineEdit *edit;
        QPushButton *button;
    };
    void refresh();
    void refreshRow(const LocationRow &row);
    void refreshLibraryFolders();
    void addLibraryFolder();
    void removeLibraryFolder();

    EmuConfig *config;
    SettingsHost *host;
    SettingBinder locations;
    std::vector<LocationRow> rows;
    QListWidget *libraryFolderList = nullptr;
};

class AchievementsPanel : public QWidget {
    Q_OBJECT
public:
    AchievementsPanel(EmuConfig *config, SettingsHost *host);
    ~AchievementsPanel() override;

    // The account line, what may be changed, and the game summary, as they
    // stand now; hardcore mode is kept off.
    void refresh();
    void loginOrLogout();
    void viewProfile();
    void viewAchievementList();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    EmuConfig *config;
    SettingsHost *host;
    SettingBinder apply;
    QTimer *refreshTimer = nullptr;
    QLabel *accountStatus = nullptr;
    QLabel *gameSummary = nullptr;
    QPushButton *loginButton = nullptr;
    QPushButton *viewProfileButton = nullptr;
    QPushButton *viewListButton = nullptr;
    QCheckBox *enableBox = nullptr;
    QCheckBox *hardcoreBox = nullptr;
    QSpinBox *duration = nullptr;
    QComboBox *location = nullptr;
    // Enabled only while a user is logged in.
    std::vector<QWidget *> loggedInOnly;
};
