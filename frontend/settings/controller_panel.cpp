/*
 * Builds the controller page: a port chooser, a controller chooser, a clickable controller picture
 * and three binding tables with 18 controller rows, 2 mouse rows and 5 Super Scope rows.
 * selectController shows one table and makes its array current. The port setting decides whether
 * controller 1 or 2 is edited as a mouse or Super Scope. While the page is shown, an
 * application-wide key filter and a 50 ms poll highlight pressed buttons on the picture, and
 * clicking the picture arms a capture. The Edit and Auto-Assign menus clear arrays or fill one
 * binding set, then refresh and push.
 */
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "host/input.h"
#include "input/emu_joystick_manager.h"
#include "settings/binding_panels.h"
#include "settings/emu_themes.h"
#include "settings/snes_controller_widget.h"

namespace {
// Holds the label and icon file of a table row; the label is marked for translation and translated
// through Tr.
struct RowLabel {
    const char *label;
    const char *icon;
};
// Rows 0–11 are the twelve buttons, and rows 12–17 are the turbo versions of A, B, X, Y, L and R,
// which reuse those buttons' icons.
const RowLabel kControllerRows[18] = {
    {QT_TRANSLATE_NOOP("ControllerPanel", "Up"), "up.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Down"), "down.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Left"), "left.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Right"), "right.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "A"), "a.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "B"), "b.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "X"), "x.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Y"), "y.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "L"), "l.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "R"), "r.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Start"), "start.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Select"), "select.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Turbo A"), "a.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Turbo B"), "b.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Turbo X"), "x.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Turbo Y"), "y.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Turbo L"), "l.svg"},
    {QT_TRANSLATE_NOOP("ControllerPanel", "Turbo R"), "r.svg"},
};
const RowLabel kMouseRows[2] = {{QT_TRANSLATE_NOOP("ControllerPanel", "Click Left"), "mouseclickl.svg"},
                                {QT_TRANSLATE_NOOP("ControllerPanel", "Click Right"), "mouseclickr.svg"}};
const RowLabel kScopeRows[5] = {{QT_TRANSLATE_NOOP("ControllerPanel", "Fire"), "scopefire.svg"},
                                {QT_TRANSLATE_NOOP("ControllerPanel", "Pause"), "pause.svg"},
                                {QT_TRANSLATE_NOOP("ControllerPanel", "Auto Fire"), "scopeautofire.svg"},
                                {QT_TRANSLATE_NOOP("ControllerPanel", "Cursor"), "scopecursor.svg"},
                                {QT_TRANSLATE_NOOP("ControllerPanel", "Aim Offscreen"), "scopeoffscreen.svg"}};

// Default keyboard set and the SDL gamepad buttons of rows 0 to 11.
const char *const kDefaultKeys[12] = {"Up", "Down", "Left", "Right", "d", "c", "s", "x", "z", "a", "Return", "Space"};
// Gives the gamepad button for each of rows 0–11 in row order, so row 4 (A) takes the east face
// button and row 5 (B) takes the south one.
const int kGamepadButtons[12] = {
    SDL_GAMEPAD_BUTTON_DPAD_UP,        SDL_GAMEPAD_BUTTON_DPAD_DOWN, SDL_GAMEPAD_BUTTON_DPAD_LEFT,
    SDL_GAMEPAD_BUTTON_DPAD_RIGHT,     SDL_GAMEPAD_BUTTON_EAST,      SDL_GAMEPAD_BUTTON_SOUTH,
    SDL_GAMEPAD_BUTTON_NORTH,          SDL_GAMEPAD_BUTTON_WEST,      SDL_GAMEPAD_BUTTON_LEFT_SHOULDER,
    SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, SDL_GAMEPAD_BUTTON_START,     SDL_GAMEPAD_BUTTON_BACK};

// Uses the same context as the QT_TRANSLATE_NOOP marks, so the marked strings find their
// translations.
QString Tr(const char *text) { return QCoreApplication::translate("ControllerPanel", text); }

// Makes four binding columns with numbered headers. Header icons start from the black set, and
// updateButtonIcons later swaps in the themed ones. Editing is off because cells are set by
// capture.
QTableWidget *BindingTable(QWidget *page, const char *name, const RowLabel *rows, int count, const char *whatsThis)
{
    auto *table = new QTableWidget(count, 4, page);
    table->setObjectName(name);
    for (int column = 0; column < 4; column++)
        table->setHorizontalHeaderItem(column, new QTableWidgetItem(Tr("Binding #%1").arg(column + 1)));
    for (int row = 0; row < count; row++)
        table->setVerticalHeaderItem(
            row, new QTableWidgetItem(QIcon(QString(":/icons/blackicons/") + rows[row].icon), Tr(rows[row].label)));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWhatsThis(Tr(whatsThis));
    return table;
}

bool PassesTester(const QKeyEvent *key)
{
    // Moving between widgets, the dialog's default button and its Escape
    // stay usable while the page tests input.
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: return true;
    default: return false;
    }
}
}  // namespace

// Turbo rows 12–17 map to indices 4–9, the same indices as rows 4–9, so a turbo row shares its
// button's name. Row 13 gives index 5, as row 5 does.
QString ControllerPanel::snesName(int row) { return JoypadButtonNames[row < 12 ? row : row - 8]; }

ControllerPanel::ControllerPanel(EmuConfig *config, SettingsHost *host) : BindingPanel(config, host)
{
    setObjectName("ControllerPanel");
    setWindowTitle(Tr("Form"));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");

    auto *horizontalLayout_2 = new QHBoxLayout;
    auto *label_2 = new QLabel(Tr("Controller Ports:"), this);
    portComboBox = NamedComboBox(this, "portComboBox",
                                 {Tr("One Controller"), Tr("Two Controllers"), Tr("Mouse + Controller"),
                                  Tr("SuperScope + Controller"), Tr("Controller + Multitap")});
    horizontalLayout_2->addWidget(label_2);
    horizontalLayout_2->addWidget(portComboBox);
    verticalLayout->addLayout(horizontalLayout_2);

    auto *horizontalLayout = new QHBoxLayout;
    auto *label = new QLabel(Tr("Set"), this);
    controllerComboBox =
        NamedComboBox(this, "controllerComboBox",
                      {Tr("SNES Controller 1"), Tr("SNES Controller 2"), Tr("SNES Controller 3 (Multitap)"),
                       Tr("SNES Controller 4 (Multitap)"), Tr("SNES Controller 5 (Multitap)")});
    controllerComboBox->setWhatsThis(
        Tr("<html><head/><body><p>The enumerated controller as seen by the SNES. Controller 1 will always be "
           "&quot;Player 1&quot; and so on, no matter what device is assigned to the controller "
           "ports.</p></body></html>"));
    auto *line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    editToolButton = new QToolButton(this);
    editToolButton->setObjectName("editToolButton");
    editToolButton->setText(Tr("Edit"));
    editToolButton->setToolTip(Tr("Swap or clear groups of bindings"));
    editToolButton->setWhatsThis(
        Tr("<html><head/><body><p>Clear or swap sets of bindings between controllers.</p></body></html>"));
    editToolButton->setMinimumWidth(90);
    autoAssignToolButton = new QToolButton(this);
    autoAssignToolButton->setObjectName("autoAssignToolButton");
    autoAssignToolButton->setText(Tr("Auto-Assign"));
    autoAssignToolButton->setToolTip(Tr("Automatically assign a controller's buttons to a slot"));
    autoAssignToolButton->setWhatsThis(
        Tr("<html><head/><body><p>Use this to automatically assign the default keyboard mapping or a detected "
           "controller to a set of bindings.</p><p>This uses the XInput controller protocol and maps it as close as "
           "possible to a SNES controller.</p></body></html>"));
    autoAssignToolButton->setMinimumWidth(90);
    horizontalLayout->addWidget(label);
    horizontalLayout->addWidget(controllerComboBox);
    horizontalLayout->addWidget(line);
    horizontalLayout->addWidget(editToolButton);
    horizontalLayout->addWidget(autoAssignToolButton);
    horizontalLayout->addStretch();
    verticalLayout->addLayout(horizontalLayout);

    tableWidget_controller = BindingTable(
        this, "tableWidget_controller", kControllerRows, 18,
        "<html><head/><body><p>This box lists keyboard keys and gamepad buttons mapped to the SNES controller. There "
        "are 4 slots, so you can assign 4 different keys or buttons to one SNES button.</p><p>To set a binding, click "
        "a box or highlight it with the keyboard and press Enter/Return. The box will show three dots "
        "&quot;...&quot;. Press the desired key or gamepad button to assign it to that box. The Escape key will "
        "clear the box.</p></body></html>");
    tableWidget_mouse = BindingTable(
        this, "tableWidget_mouse", kMouseRows, 2,
        "<html><head/><body><p>Alternate keyboard or gamepad bindings that also trigger a SNES Mouse click, in "
        "addition to the physical mouse buttons. The real mouse itself does not need to be bound "
        "here.</p></body></html>");
    tableWidget_superscope =
        BindingTable(this, "tableWidget_superscope", kScopeRows, 5,
                     "<html><head/><body><p>Keyboard, gamepad or mouse-click bindings for the Super Scope's "
                     "buttons.</p></body></html>");
    verticalLayout->addWidget(tableWidget_controller);
    verticalLayout->addWidget(tableWidget_mouse);
    verticalLayout->addWidget(tableWidget_superscope);

    auto *mouseOptionsLayout = new QHBoxLayout;
    mouseDeviceLabel = new QLabel(Tr("Mouse Device:"), this);
    mouseDeviceLabel->setObjectName("mouseDeviceLabel");
    mouseDeviceComboBox = NamedComboBox(this, "mouseDeviceComboBox", {Tr("System Mouse (Default)")});
    mouseDeviceComboBox->setToolTip(
        Tr("Only the system's default mouse is currently supported. This will let you "
           "pick a different pointing device once multi-mouse support is added."));
    mouseOptionsLayout->addWidget(mouseDeviceLabel);
    mouseOptionsLayout->addWidget(mouseDeviceComboBox);
    mouseOptionsLayout->addStretch();
    verticalLayout->addLayout(mouseOptionsLayout);
    mouseShortcutHintLabel = new QLabel(Tr("Press the shortcut key to toggle Mouse Capture mode"), this);
    mouseShortcutHintLabel->setObjectName("mouseShortcutHintLabel");
    QFont italic = mouseShortcutHintLabel->font();
    italic.setItalic(true);
    mouseShortcutHintLabel->setFont(italic);
    mouseShortcutHintLabel->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(mouseShortcutHintLabel);

    connect(controllerComboBox, &QComboBox::currentIndexChanged, this, &ControllerPanel::selectController);

    controllerImage = new SnesControllerWidget(this);
    controllerImage->setObjectName("controllerImage");
    controllerImage->setFixedHeight(260);
    controllerImage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The picture goes directly above the controller table.
    verticalLayout->insertWidget(verticalLayout->indexOf(tableWidget_controller), controllerImage);
    connect(controllerImage, &SnesControllerWidget::buttonClicked, this, &ControllerPanel::captureFromPicture);

    // The poll runs for the panel's whole lifetime, whether the page is shown or not.
    pollTimer.setInterval(50);
    connect(&pollTimer, &QTimer::timeout, this, &ControllerPanel::pollInputState);
    pollTimer.start();

    // The shortcut bindings serve as the other page for markDuplicates.
    otherPageArrays.emplace_back(config->shortcutBindings.data(), kShortcutCount);
    // The mouse and Super Scope tables are set up first and hidden. The controller table is set up
    // last, so it ends up current with controller 1's array.
    setupTable(tableWidget_mouse, config->mouseBindings.data(), 4, 2);
    tableWidget_mouse->hide();
    mouseDeviceLabel->hide();
    mouseDeviceComboBox->hide();
    mouseShortcutHintLabel->hide();
    setupTable(tableWidget_superscope, config->superscopeBindings.data(), 4, 5);
    tableWidget_superscope->hide();
    setupTable(tableWidget_controller, config->controllerBindings[0].data(), 4, 18);

    editMenu.addAction(QObject::tr("Clear Current Controller"), this, &ControllerPanel::clearCurrentController);
    editMenu.addAction(QObject::tr("Clear All Controllers"), this, &ControllerPanel::clearAllControllers);
    editToolButton->setMenu(&editMenu);
    editToolButton->setPopupMode(QToolButton::InstantPopup);

    updateButtonIcons();
    rebuildAutoAssignMenu();
    setJoypadsChangedCallback([this] { rebuildAutoAssignMenu(); });
    // This is connected last, so filling the combo boxes fires no port change.
    connect(portComboBox, &QComboBox::currentIndexChanged, this, &ControllerPanel::portConfigurationChanged);
}

ControllerPanel::~ControllerPanel() = default;

bool ControllerPanel::editsSelectedController() const
{
    // True only when the current array is the selected controller's own array, not the mouse or
    // Super Scope array.
    int index = controllerComboBox->currentIndex();
    return index >= 0 && index < EmuConfig::kControllers && bindings == config->controllerBindings[index].data();
}

void ControllerPanel::selectController(int index)
{
    if (index < 0 || index >= EmuConfig::kControllers)
        return;
    // A capture armed in the table being left would go on taking every
    // input with nothing to end it.
    endCapture();
    // Controller 1 is edited as the mouse only under the Mouse port setting, and controller 2 as
    // the Super Scope only under SuperScope. Every other case edits controllerBindings[index].
    const bool mouse = index == 0 && config->portConfiguration == EmuConfig::Mouse;
    const bool scope = index == 1 && config->portConfiguration == EmuConfig::SuperScope;
    tableWidget_controller->setVisible(!mouse && !scope);
    tableWidget_mouse->setVisible(mouse);
    mouseDeviceLabel->setVisible(mouse);
    mouseDeviceComboBox->setVisible(mouse);
    mouseShortcutHintLabel->setVisible(mouse);
    tableWidget_superscope->setVisible(scope);
    if (mouse) {
        table = tableWidget_mouse;
        bindings = config->mouseBindings.data();
        bindingsPerRow = 4;
        bindingRows = 2;
        // The hint shows the shortcut that is bound at the moment of switching.
        updateMouseHint();
    } else if (scope) {
        table = tableWidget_superscope;
        bindings = config->superscopeBindings.data();
        bindingsPerRow = 4;
        bindingRows = 5;
    } else {
        table = tableWidget_controller;
        bindings = config->controllerBindings[index].data();
        bindingsPerRow = 4;
        bindingRows = 18;
    }
    refreshAll();
    capturing = false;
    // The picture is told which device to draw: 1 for the mouse, 2 for the Super Scope and 0 for a
    // controller.
    controllerImage->setDeviceKind(mouse ? 1 : scope ? 2 : 0);
    // The assign functions write controller arrays only, so auto-assign is offered only while a
    // controller is shown.
    autoAssignToolButton->setEnabled(!mouse && !scope);
}

void ControllerPanel::relabelControllers()
{
    const int port = config->portConfiguration;
    controllerComboBox->setItemText(0,
                                    port == EmuConfig::Mouse ? QObject::tr("Mouse") : QObject::tr("SNES Controller 1"));
    controllerComboBox->setItemText(
        1, port == EmuConfig::SuperScope ? QObject::tr("Super Scope") : QObject::tr("SNES Controller 2"));
}

void ControllerPanel::portConfigurationChanged(int value)
{
    config->portConfiguration = value;
    relabelControllers();
    // Selects the controller slot that now holds the mouse or Super Scope, so its table shows.
    if (value == EmuConfig::Mouse)
        controllerComboBox->setCurrentIndex(0);
    if (value == EmuConfig::SuperScope)
        controllerComboBox->setCurrentIndex(1);
    // setCurrentIndex fires selectController only when the index changes. This call makes the
    // tables follow the new port even when the index stays the same.
    selectController(controllerComboBox->currentIndex());
    pushBindings();
}

void ControllerPanel::showEvent(QShowEvent *event)
{
    // The base runs first and registers the joypad callback, then the menu is rebuilt from the
    // current gamepads.
    BindingPanel::showEvent(event);
    rebuildAutoAssignMenu();
    // If this changes the index, the connected portConfigurationChanged runs too and pushes the
    // bindings.
    portComboBox->setCurrentIndex(config->portConfiguration);
    relabelControllers();
    if (config->portConfiguration == EmuConfig::Mouse)
        controllerComboBox->setCurrentIndex(0);
    if (config->portConfiguration == EmuConfig::SuperScope)
        controllerComboBox->setCurrentIndex(1);
    selectController(controllerComboBox->currentIndex());
    // The filter is installed on the whole application, so key presses reach the tester whichever
    // widget has focus. hideEvent and the destructor remove it.
    qApp->installEventFilter(this);
}

void ControllerPanel::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    // Keys still held when the page hides would otherwise stay highlighted when it shows again.
    keysHeld.clear();
    controllerImage->setHighlightedButtons({});
    BindingPanel::hideEvent(event);
}

bool ControllerPanel::eventFilter(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    // While a capture is armed, key events are left untouched by the filter.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || capturing)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool pressed = type == QEvent::KeyPress;
    // Releases always go on: a game key held before the page showed must
    // be let go of.
    const bool passes = !pressed || PassesTester(key);
    // Returning !passes consumes a key press outside the PassesTester set even when it is not
    // tested. Auto-repeats, and the mouse or Super Scope arrays, skip only the highlighting.
    if (key->isAutoRepeat() || !editsSelectedController())
        return !passes;
    // A key highlights every row that holds its binding in any slot. Example: with d bound on row
    // 4, pressing d adds row 4's name and releasing it removes that name again.
    const uint32_t hash = EmuBinding::keyboard(key).hash();
    for (int row = 0; row < bindingRows; row++)
        for (int column = 0; column < bindingsPerRow; column++)
            if (slot(row, column).hash() == hash) {
                if (pressed)
                    keysHeld.insert(snesName(row));
                else
                    keysHeld.remove(snesName(row));
            }
    return !passes;
}

void ControllerPanel::pollInputState()
{
    if (bindings == config->mouseBindings.data() || bindings == config->superscopeBindings.data())
        return;
    // While a capture is armed, the picture shows only the armed button and held keys are
    // forgotten.
    if (capturing) {
        controllerImage->setHighlightedButtons({snesName(captureRow)});
        keysHeld.clear();
        return;
    }
    // Without a joystick manager, the highlights stay as they were.
    EmuJoystickManager *manager = host->joystickManager ? host->joystickManager() : nullptr;
    if (!manager)
        return;
    // The highlights are the union of keys held through the event filter and the buttons the
    // manager reports pressed for the current array.
    QSet<QString> highlighted = keysHeld;
    for (const std::string &name : manager->pressedSnesButtons(bindings[0].data(), 4))
        highlighted.insert(QString::fromStdString(name));
    controllerImage->setHighlightedButtons(highlighted);
    controllerImage->setRawInputText(QString::fromStdString(manager->describeInputState()));
}

void ControllerPanel::captureFromPicture(const QString &name)
{
    // Only the twelve button names are matched; an unknown name arms nothing.
    int row = -1;
    for (int i = 0; i < 12; i++)
        if (name == JoypadButtonNames[i])
            row = i;
    if (row < 0)
        return;
    // Works like beginCapture, but always arms column 0 of the controller table and selects that
    // cell so the table shows which slot is waiting.
    if (capturing)
        refreshCell(captureRow, captureColumn);
    captureRow = row;
    captureColumn = 0;
    QTableWidgetItem *item = tableWidget_controller->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem;
        tableWidget_controller->setItem(row, 0, item);
    }
    item->setText("...");
    capturing = true;
    setRedirectInput(true);
    returnSkipped = false;
    tableWidget_controller->setCurrentCell(row, 0);
}

void ControllerPanel::rebuildAutoAssignMenu()
{
    // The old submenus are child objects of autoAssignMenu. They are deleted before clear() so
    // that rebuilds do not keep them around.
    qDeleteAll(autoAssignMenu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
    autoAssignMenu.clear();
    EmuJoystickManager *manager = host->joystickManager ? host->joystickManager() : nullptr;
    std::vector<std::pair<SDL_JoystickID, std::string>> gamepads;
    if (manager)
        gamepads = manager->listGamepads();
    // Builds one submenu for each binding set 0–3, offering the default keyboard and then every
    // listed gamepad. The lambdas keep the set and device id by value.
    for (int set = 0; set < 4; set++) {
        auto *sub = new QMenu(QWidget::tr("Binding Set #%1").arg(set + 1), &autoAssignMenu);
        autoAssignMenu.addMenu(sub);
        sub->addAction(QWidget::tr("Default Keyboard"), this, [this, set] { assignDefaultKeyboard(set); });
        for (const auto &gamepad : gamepads)
            sub->addAction(QString::fromStdString(gamepad.second), this,
                           [this, id = gamepad.first, set] { assignGamepad(int(id), set); });
        // Says why no gamepad is offered.
        if (gamepads.empty())
            sub->addAction(QWidget::tr("No gamepad connected"))->setEnabled(false);
    }
    autoAssignToolButton->setMenu(&autoAssignMenu);
    autoAssignToolButton->setPopupMode(QToolButton::InstantPopup);
}

void ControllerPanel::assignDefaultKeyboard(int set)
{
    int index = controllerComboBox->currentIndex();
    if (index < 0 || index >= EmuConfig::kControllers || set < 0 || set >= EmuConfig::kSlots)
        return;
    // Only rows 0–11 are touched; turbo rows keep their bindings.
    for (int row = 0; row < 12; row++) {
        // Parses the key name as portable text and takes the first key of the sequence, with no
        // modifiers.
        QKeySequence sequence(QString(kDefaultKeys[row]), QKeySequence::PortableText);
        int key = sequence[0].key();
        EmuConfig::Slots &rowSlots = config->controllerBindings[index][row];
        // Example: assigning set 1 puts d into slot 1 of row 4, and a d already in slot 0, 2 or 3
        // of that row is cleared.
        rowSlots[set] = EmuBinding::keyboard(key, false, false, false, false);
        // The keyboard moves to this set: a copy left in another would only
        // be a duplicate.
        for (int other = 0; other < EmuConfig::kSlots; other++)
            if (other != set && rowSlots[other].hash() == rowSlots[set].hash())
                rowSlots[other] = EmuBinding();
    }
    refreshAll();
    pushBindings();
}

void ControllerPanel::assignGamepad(int deviceId, int set)
{
    int index = controllerComboBox->currentIndex();
    EmuJoystickManager *manager = host->joystickManager ? host->joystickManager() : nullptr;
    if (!manager || index < 0 || index >= EmuConfig::kControllers || set < 0 || set >= EmuConfig::kSlots)
        return;
    const EmuJoystickManager::Device *device = nullptr;
    // Devices are matched by SDL instance id, and the last match wins. A device without a gamepad
    // handle is skipped.
    for (const auto &[id, d] : manager->devices)
        if (int(d.instanceId) == deviceId)
            device = &d;
    if (!device || !device->gamepad)
        return;
    auto mapping = gamepadBindingMap(device->gamepad);
    // Unlike assignDefaultKeyboard, this does not clear copies of the input in other sets.
    for (int row = 0; row < 12; row++) {
        // Looks up which physical input the gamepad mapping ties to the row's gamepad button. A
        // row with no such input keeps its old binding in this set.
        auto found = mapping.find({SDL_GAMEPAD_BINDTYPE_BUTTON, kGamepadButtons[row]});
        if (found == mapping.end())
            continue;
        const SDL_GamepadBinding &input = found->second;
        std::string guid = device->guid;
        EmuBinding &target = config->controllerBindings[index][row][set];
        // The binding follows the kind of physical input: a button, a hat with its direction mask,
        // or one half of an axis.
        switch (input.input_type) {
        case SDL_GAMEPAD_BINDTYPE_BUTTON: target = EmuBinding::joystickButton(guid, input.input.button); break;
        case SDL_GAMEPAD_BINDTYPE_HAT:
            target = EmuBinding::joystickHat(guid, input.input.hat.hat, uint8_t(input.input.hat.hat_mask));
            break;
        // Example: axis_min 0 and axis_max 32767 give +1; axis_min 0 and axis_max -32768 give -1.
        case SDL_GAMEPAD_BINDTYPE_AXIS:
            // The half the mapping names: toward its maximum from its minimum,
            // as the joystick poll reports the crossing.
            target = EmuBinding::joystickAxis(guid, input.input.axis.axis,
                                              input.input.axis.axis_max >= input.input.axis.axis_min ? 1 : -1);
            break;
        default: break;
        }
    }
    refreshAll();
    pushBindings();
}

void ControllerPanel::clearCurrentController()
{
    // Empties every row of the current array, then puts mouse buttons 1 and 2 back in slot 0 of
    // the two mouse rows, or mouse button 1 in the Super Scope's first row.
    for (int row = 0; row < bindingRows; row++)
        bindings[row].fill(EmuBinding());
    if (bindings == config->mouseBindings.data()) {
        slot(0, 0) = EmuBinding::mouse(1);
        slot(1, 0) = EmuBinding::mouse(2);
    } else if (bindings == config->superscopeBindings.data()) {
        slot(0, 0) = EmuBinding::mouse(1);
    }
    refreshAll();
    pushBindings();
}

void ControllerPanel::clearAllControllers()
{
    // Clears every controller's rows; the mouse and Super Scope arrays are kept.
    for (auto &controller : config->controllerBindings)
        for (auto &row : controller)
            row.fill(EmuBinding());
    refreshAll();
    pushBindings();
}

void ControllerPanel::updateButtonIcons()
{
    // Swaps the header icons to the theme's prefix; rows without a header item are skipped.
    QString prefix = iconPrefix();
    auto set = [&prefix](QTableWidget *table, const RowLabel *rows, int count) {
        for (int row = 0; row < count; row++)
            if (QTableWidgetItem *header = table->verticalHeaderItem(row))
                header->setIcon(QIcon(prefix + rows[row].icon));
    };
    set(tableWidget_controller, kControllerRows, 18);
    set(tableWidget_mouse, kMouseRows, 2);
    set(tableWidget_superscope, kScopeRows, 5);
}

void ControllerPanel::updateMouseHint()
{
    // Only slot 0 of shortcut row kGrabMouseRow is shown, and an empty slot reads as unassigned.
    constexpr int kGrabMouseRow = 36;
    const EmuBinding &grab = config->shortcutBindings[kGrabMouseRow][0];
    QString text =
        grab.type != EmuBinding::None ? QString::fromStdString(grab.toString(false)) : QObject::tr("(unassigned)");
    mouseShortcutHintLabel->setText(QObject::tr("Press %1 to toggle Mouse Capture mode").arg(text));
}

void ControllerPanel::refreshIcons()
{
    // The base reloads the cell icons and redraws the table first; then the row header icons
    // follow the theme.
    BindingPanel::refreshIcons();
    updateButtonIcons();
}
