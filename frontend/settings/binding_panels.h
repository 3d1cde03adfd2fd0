// The two binding pages of the settings window: a table of bindings that
// live in the configuration, four slots a row, each slot set by pressing
// the input it is to hold. The controller page adds the port choice, the
// device picture and an input tester; the shortcut page adds per-row and
// whole-table defaults.
#pragma once
#include <QIcon>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "app/emu_config.h"
#include "settings/settings_panels.h"

class QComboBox;
class QFrame;
class QLabel;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class SnesControllerWidget;

class BindingPanel : public QWidget {
    Q_OBJECT

public:
    BindingPanel(EmuConfig *config, SettingsHost *host);
    ~BindingPanel() override;

    // Prepares `table` for `array` (rows of `bindingsPerRow` slots, of
    // which the table shows the first rows) and makes it current.
    void setupTable(QTableWidget *table, EmuConfig::Slots *array, int bindingsPerRow, int rows);
    void refreshCell(int row, int column);
    void refreshAll();
    // Colours the cells of inputs bound more than once in the current array,
    // or bound on the other binding page too (where one of the two would
    // never get the input).
    void markDuplicates();
    virtual void refreshIcons();
    // Arms slot (row, column): the next pressed input becomes its binding.
    void beginCapture(int row, int column);
    void acceptBinding(const EmuBinding &binding);
    void setRedirectInput(bool on);
    void clearRow(int row);
    void resetRow(int row);
    void setJoypadsChangedCallback(std::function<void()> callback);

    bool isCapturing() const { return capturing; }
    int armedRow() const { return captureRow; }
    int armedColumn() const { return captureColumn; }
    QTableWidget *currentTable() const { return table; }

    static constexpr QRgb kDuplicateColour = 0xFFE6C828;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Ends an armed capture: the cell shows its slot again, input goes its
    // usual way.
    void endCapture();
    EmuBinding &slot(int row, int column) { return bindings[row][column]; }

    bool capturing = false;
    bool returnSkipped = false;
    int bindingsPerRow = 0;
    int bindingRows = 0;
    int captureRow = -1;
    int captureColumn = -1;
    QIcon keyboardIcon;
    QIcon joypadIcon;
    QIcon mouseIcon;
    EmuConfig *config;
    SettingsHost *host;
    QTableWidget *table = nullptr;
    EmuConfig::Slots *bindings = nullptr;
    std::function<void()> joypadsChangedCallback;
    bool allowKeyCombinations = false;
    std::function<QString(int row)> defaultBinding;
    // The other binding page's arrays: (first row, rows).
    std::vector<std::pair<const EmuConfig::Slots *, int>> otherPageArrays;

    void pushBindings();

private:
    void loadIcons();
    // Empties the row's slots, ending a capture armed in it.
    void emptyRow(int row);
};

class ControllerPanel : public BindingPanel {
    Q_OBJECT

public:
    ControllerPanel(EmuConfig *config, SettingsHost *host);
    ~ControllerPanel() override;

    void selectController(int index);
    void portConfigurationChanged(int value);
    void captureFromPicture(const QString &name);
    void pollInputState();
    void rebuildAutoAssignMenu();
    void updateButtonIcons();
    void updateMouseHint();
    void clearCurrentController();
    void clearAllControllers();
    void assignDefaultKeyboard(int set);
    void assignGamepad(int deviceId, int set);
    void refreshIcons() override;

    // The SNES name the picture and the tester use for a controller row.
    static QString snesName(int row);

    QComboBox *portComboBox = nullptr;
    QComboBox *controllerComboBox = nullptr;
    QToolButton *editToolButton = nullptr;
    QToolButton *autoAssignToolButton = nullptr;
    QTableWidget *tableWidget_controller = nullptr;
    QTableWidget *tableWidget_mouse = nullptr;
    QTableWidget *tableWidget_superscope = nullptr;
    QLabel *mouseDeviceLabel = nullptr;
    QComboBox *mouseDeviceComboBox = nullptr;
    QLabel *mouseShortcutHintLabel = nullptr;
    SnesControllerWidget *controllerImage = nullptr;
    QMenu editMenu;
    QMenu autoAssignMenu;
    QTimer pollTimer;
    QSet<QString> keysHeld;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void relabelControllers();
    bool editsSelectedController() const;
};

class ShortcutsPanel : public BindingPanel {
    Q_OBJECT

public:
    ShortcutsPanel(EmuConfig *config, SettingsHost *host);
    ~ShortcutsPanel() override;

    void resetSlotToDefaults(int set);
    void clearAll();

    QToolButton *toolButton_reset_to_default = nullptr;
    QTableWidget *tableWidget_shortcuts = nullptr;
    QMenu resetMenu;

protected:
    void showEvent(QShowEvent *event) override;
};
