// The Controllers and Shortcuts pages offscreen, in the program's own
// settings window over its main window, so that every key and click takes
// the road a person's does: the capture of a slot, duplicate marking, the
// shortcut defaults, the port choice, the default keyboard set, the input
// tester, and a virtual SDL gamepad assigned to a controller whose presses
// reach the running game.
#include <SDL3/SDL.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "emu_application.h"
#include "emu_config.h"
#include "input/controls.h"
#include "input/emu_joystick_manager.h"
#include "settings/binding_panels.h"
#include "settings/emu_settings_window.h"
#include "settings/snes_controller_widget.h"
#include "test_application.h"

namespace {
const std::string kROM = CORVID_TEST_ROM_DIR "/controls_joypads.sfc";

EmuBinding Key(int key, bool ctrl = false) { return EmuBinding::keyboard(key, false, false, ctrl, false); }

QString Text(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString("<no item>");
}

bool Coloured(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    QVariant background = item->data(Qt::BackgroundRole);
    if (!background.isValid())
        return false;
    return background.value<QBrush>().color() == QColor(230, 200, 40) &&
           item->data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::black);
}

SDL_JoystickID AttachGamepad()
{
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x0049;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.name = "Virtual Pad";
    return SDL_AttachVirtualJoystick(&desc);
}
}  // namespace

class BindingPagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(temp.isValid());
        app = MakeTestApplication(temp);
        app->joystickManager = std::make_unique<EmuJoystickManager>();
        app->startThread();
        // Frames stay stopped; handed-over work still runs.
        app->pause();
        app->updateSettings();
        QVERIFY(app->loadROM(kROM));
        app->window = std::make_unique<EmuMainWindow>(app.get());
        MainWindowOf(*app)->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        connect(app.get(), &EmuApplication::bindingsChanged, this, [this] { pushes++; });
    }
    void cleanupTestCase()
    {
        if (EmuSettingsWindow *settings = MainWindowOf(*app)->settingsWindow())
            settings->reject();
        app->window.reset();
        app->stopThread();
        app.reset();
        SDL_Quit();
    }
    void init()
    {
        app->config->setDefaults(-1);
        app->updateBindings();
        open(4);
        controllerPage()->controllerComboBox->setCurrentIndex(0);
        pushes = 0;
    }
    void cleanup()
    {
        // Hidden as OK hides it; the next test sets the configuration anew.
        settings()->accept();
        QVERIFY(!app->bindingCaptureCallback);
    }

    void captureEndsAsPressed_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<std::function<void(BindingPagesTest *)>>("press");
        QTest::addColumn<QString>("bound");
        using Press = std::function<void(BindingPagesTest *)>;
        QTest::newRow("Escape empties the slot")
            << 4 << Press([](BindingPagesTest *t) { t->key(Qt::Key_Escape); }) << "None";
        QTest::newRow("Return binds on the second press") << 4 << Press([](BindingPagesTest *t) {
            t->key(Qt::Key_Return);
            QVERIFY(t->panel()->isCapturing());
            QCOMPARE(Text(t->panel()->currentTable(), 4, 1), QString("..."));
            QCOMPARE(t->pushes, 0);
            t->key(Qt::Key_Return);
        }) << "Return";
        // On another row's Clear button: the click only binds.
        QTest::newRow("a left click binds Left Click") << 4 << Press([](BindingPagesTest *t) {
            QTableWidget *table = t->panel()->currentTable();
            QWidget *clear = table->cellWidget(0, 4)->findChild<QPushButton *>("clearBindingButton");
            QTest::mouseClick(clear, Qt::LeftButton);
            QCOMPARE(Text(table, 0, 0), QString("Up"));
        }) << "Left Click";
        QTest::newRow("a lone Ctrl is a binding of the controller page")
            << 4 << Press([](BindingPagesTest *t) { t->key(Qt::Key_Control, Qt::ControlModifier); }) << "Control";
        QTest::newRow("the shortcut page waits for Ctrl+Alt+R") << 5 << Press([](BindingPagesTest *t) {
            t->key(Qt::Key_Control, Qt::ControlModifier);
            t->key(Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
            QVERIFY(t->panel()->isCapturing());
            t->key(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        }) << "Ctrl+Alt+R";
    }
    void captureEndsAsPressed()
    {
        QFETCH(int, page);
        QFETCH(std::function<void(BindingPagesTest *)>, press);
        QFETCH(QString, bound);
        open(page);
        // Row 4 is A on the controller page and Reset on the shortcut page.
        arm(4, 1);
        QVERIFY(panel()->isCapturing());
        QCOMPARE(Text(panel()->currentTable(), 4, 1), QString("..."));
        press(this);
        QVERIFY(!panel()->isCapturing());
        QVERIFY(!app->bindingCaptureCallback);
        QCOMPARE(Text(panel()->currentTable(), 4, 1), bound);
        QCOMPARE(panel()->currentTable()->item(4, 1)->icon().isNull(), bound == "None");
        QCOMPARE(pushes, 1);
        // Bound, it is in the map the game's input is looked up in.
        const EmuConfig::Slots &boundRow =
            page == 4 ? app->config->controllerBindings[0][4] : app->config->shortcutBindings[4];
        QCOMPARE(QString::fromStdString(boundRow[1].toString(false)), bound);
        QCOMPARE(app->isBound(boundRow[1]), bound != "None");
    }

    // Return on the current cell arms it and is taken as the skipped press;
    // the next key is the binding, and the window stays open.
    void keyboardArmsACell_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("controllers") << 4;
        QTest::newRow("shortcuts") << 5;
    }
    void keyboardArmsACell()
    {
        QFETCH(int, page);
        open(page);
        QTableWidget *table = panel()->currentTable();
        table->setCurrentCell(2, 3);
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(settings()->isVisible());
        QVERIFY(panel()->isCapturing());
        QCOMPARE(Text(table, 2, 3), QString("..."));
        key(Qt::Key_J);
        QCOMPARE(Text(table, 2, 3), QString("J"));
        QVERIFY(!panel()->isCapturing());
    }

    void endingACaptureWithoutInput_data()
    {
        QTest::addColumn<std::function<void(BindingPagesTest *)>>("leave");
        using Leave = std::function<void(BindingPagesTest *)>;
        QTest::newRow("another page") << Leave([](BindingPagesTest *t) { t->settings()->panelList->setCurrentRow(0); });
        // A wheel turn over the combo box changes the controller while armed.
        QTest::newRow("another controller")
            << Leave([](BindingPagesTest *t) { t->controllerPage()->controllerComboBox->setCurrentIndex(1); });
    }
    void endingACaptureWithoutInput()
    {
        QFETCH(std::function<void(BindingPagesTest *)>, leave);
        arm(5, 0);
        leave(this);
        QVERIFY(!panel(4)->isCapturing());
        QVERIFY(!app->bindingCaptureCallback);
        QVERIFY(Text(controllerPage()->tableWidget_controller, 5, 0) != "...");
        QCOMPARE(app->config->controllerBindings[0][5][0], Key(Qt::Key_C));
        QCOMPARE(pushes, 0);
    }

    void duplicatesAreColoured()
    {
        QTableWidget *table = controllerPage()->tableWidget_controller;
        // x is Y's default key; bound to Up and Down as well, three cells.
        arm(0, 1);
        key(Qt::Key_X);
        QVERIFY(Coloured(table, 0, 1) && Coloured(table, 7, 0));
        arm(1, 2);
        key(Qt::Key_X);
        QVERIFY(Coloured(table, 1, 2));
        // Other bindings and the many empty slots stay as the view draws them.
        QVERIFY(!Coloured(table, 4, 0) && !Coloured(table, 12, 0) && !Coloured(table, 13, 3));
        auto clear = [table](int row) {
            QTest::mouseClick(table->cellWidget(row, 4)->findChild<QPushButton *>("clearBindingButton"),
                              Qt::LeftButton);
        };
        clear(7);
        QCOMPARE(Text(table, 7, 0), QString("None"));
        QVERIFY(!Coloured(table, 7, 0));
        QVERIFY(Coloured(table, 0, 1) && Coloured(table, 1, 2));
        clear(0);
        QVERIFY(!Coloured(table, 1, 2));

        // "=" is SpeedUp's default, a shortcut the table has no row for.
        open(5);
        QTableWidget *shortcuts = shortcutsPage()->tableWidget_shortcuts;
        QCOMPARE(shortcuts->rowCount(), 56);
        arm(9, 2);
        key(Qt::Key_Equal);
        QVERIFY(Coloured(shortcuts, 9, 2));
    }

    // Escape empties an armed slot; pressed again, it must not close the
    // window and throw the page's changes away.
    void escapeDoesNotCloseTheWindow_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("controllers") << 4;
        QTest::newRow("shortcuts") << 5;
    }
    void escapeDoesNotCloseTheWindow()
    {
        QFETCH(int, page);
        open(page);
        arm(4, 0);
        key(Qt::Key_Escape);
        QVERIFY(!panel()->isCapturing());
        QCOMPARE(Text(panel()->currentTable(), 4, 0), QString("None"));
        key(Qt::Key_Escape);
        QTest::keyClick(settings(), Qt::Key_Escape);
        QVERIFY(settings()->isVisible());
        const EmuConfig::Slots &row =
            page == 4 ? app->config->controllerBindings[0][4] : app->config->shortcutBindings[4];
        QCOMPARE(row[0], EmuBinding());
        // Elsewhere Escape is still Cancel, which puts the slot back.
        settings()->panelList->setCurrentRow(0);
        QTest::keyClick(settings(), Qt::Key_Escape);
        QVERIFY(!settings()->isVisible());
        QVERIFY(row[0].type != EmuBinding::None);
    }

    // A shortcut takes its key from the game: both pages mark such a clash
    // as they mark a key bound twice on one page.
    void clashAcrossThePagesIsMarked()
    {
        open(5);
        QTableWidget *shortcuts = shortcutsPage()->tableWidget_shortcuts;
        // Row 9 is "Save SPC"; D is A of joypad 1.
        arm(9, 0);
        key(Qt::Key_D);
        QCOMPARE(Text(shortcuts, 9, 0), QString("D"));
        QVERIFY(Coloured(shortcuts, 9, 0));
        QVERIFY(!Coloured(shortcuts, 0, 0));
        QCOMPARE(app->bindingMap.at(Key(Qt::Key_D).hash()).name, std::string("SaveSPC"));
        open(4);
        QTableWidget *controller = controllerPage()->tableWidget_controller;
        QVERIFY(Coloured(controller, 4, 0));
        QVERIFY(!Coloured(controller, 5, 0));
        // Moved off the game's key, neither is marked.
        open(5);
        arm(9, 0);
        key(Qt::Key_J);
        QVERIFY(!Coloured(shortcuts, 9, 0));
        open(4);
        QVERIFY(!Coloured(controller, 4, 0));
    }

    void shortcutDefaults()
    {
        open(5);
        ShortcutsPanel *page = shortcutsPage();
        QTableWidget *table = page->tableWidget_shortcuts;
        auto &shortcuts = app->config->shortcutBindings;
        for (int row : {0, 5})
            for (int column = 0; column < 4; column++)
                shortcuts[row][column] = Key(Qt::Key_F13 + column);
        shortcuts[9][0] = Key(Qt::Key_J);
        shortcuts[25][0] = Key(Qt::Key_K);
        page->refreshAll();

        // A row's Reset: only the default in slot 0, or nothing.
        table->cellWidget(0, 4)->findChild<QPushButton *>("resetBindingButton")->click();
        table->cellWidget(5, 4)->findChild<QPushButton *>("resetBindingButton")->click();
        QCOMPARE((QStringList{Text(table, 0, 0), Text(table, 0, 1), Text(table, 0, 2), Text(table, 0, 3)}),
                 (QStringList{"Ctrl+O", "None", "None", "None"}));
        QVERIFY(!table->item(0, 0)->icon().isNull());
        QCOMPARE(shortcuts[5], EmuConfig::Slots{});
        QCOMPARE(pushes, 2);

        // "Slot 1" of the menu is the second column: the others keep theirs.
        shortcuts[0][2] = Key(Qt::Key_F20);
        FindMenuAction(page->toolButton_reset_to_default->menu(), {"Slot 1"})->trigger();
        QCOMPARE(Text(table, 0, 1), QString("Ctrl+O"));
        QCOMPARE(Text(table, 25, 1), QString("F1"));
        QCOMPARE(Text(table, 9, 1), QString("None"));
        QCOMPARE(Text(table, 9, 0), QString("J"));
        QCOMPARE(Text(table, 25, 0), QString("K"));
        QCOMPARE(Text(table, 0, 2), QString("F20"));
        QCOMPARE(Text(table, 0, 0), QString("Ctrl+O"));
        QCOMPARE(shortcuts[56][1], Key(Qt::Key_Equal));
        // Pushed at once: the game's input acts as the page shows.
        QCOMPARE(pushes, 3);
        QVERIFY(app->isBound(Key(Qt::Key_F1)));

        page->findChild<QPushButton *>("pushButton_clear_all")->click();
        for (int row : {0, 25, 55})
            QCOMPARE(Text(table, row, 0), QString("None"));
        QVERIFY(table->item(0, 0)->icon().isNull());
        QCOMPARE(shortcuts[64], EmuConfig::Slots{});
        QCOMPARE(pushes, 4);
        QVERIFY(!app->isBound(Key(Qt::Key_F1)));

        // Restore Defaults on the page shows the defaults again.
        settings()->findChild<QPushButton *>("defaultsButton")->click();
        QCOMPARE(Text(table, 0, 0), QString("Ctrl+O"));
        QCOMPARE(Text(table, 0, 1), QString("None"));
    }

    void defaultKeyboardSetFillsOneColumn()
    {
        ControllerPanel *page = controllerPage();
        auto &table = app->config->controllerBindings[0];
        table[13][1] = Key(Qt::Key_M);
        table[4][2] = Key(Qt::Key_N);
        table[5][0] = Key(Qt::Key_V);
        FindMenuAction(page->autoAssignToolButton->menu(), {"Binding Set #2", "Default Keyboard"})->trigger();
        QStringList column, first;
        for (int row = 0; row < 12; row++) {
            column << Text(page->tableWidget_controller, row, 1);
            first << Text(page->tableWidget_controller, row, 0);
        }
        QCOMPARE(column, (QStringList{"Up", "Down", "Left", "Right", "D", "C", "S", "X", "Z", "A", "Return", "Space"}));
        // The keys move out of the first set rather than stand there twice;
        // a key of the user's own stays.
        QCOMPARE(first, (QStringList{"None", "None", "None", "None", "None", "V", "None", "None", "None", "None",
                                     "None", "None"}));
        for (int row = 0; row < 12; row++)
            QVERIFY(!Coloured(page->tableWidget_controller, row, 1));
        QCOMPARE(table[4][1], Key(Qt::Key_D));
        QCOMPARE(table[13][1], Key(Qt::Key_M));
        QCOMPARE(table[4][2], Key(Qt::Key_N));
        QCOMPARE(table[12][1], EmuBinding());
        QCOMPARE(pushes, 1);
        // The game takes the moved keys: D is still A of joypad 1.
        QVERIFY(app->isBound(Key(Qt::Key_D)));
        // Without a gamepad each set says why none is offered.
        if (app->joystickManager->listGamepads().empty()) {
            QAction *none =
                FindMenuAction(page->autoAssignToolButton->menu(), {"Binding Set #2", "No gamepad connected"});
            QVERIFY(none && !none->isEnabled());
        }
    }

    void portChoices_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("entryText");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("cleared");
        QTest::newRow("mouse") << 2 << 0 << "Mouse"
                               << "tableWidget_mouse" << 1 << QStringList{"Left Click", "Right Click"};
        QTest::newRow("super scope") << 3 << 1 << "Super Scope"
                                     << "tableWidget_superscope" << 2 << QStringList{"Left Click", "None"};
        QTest::newRow("multitap") << 4 << 0 << "SNES Controller 1"
                                  << "tableWidget_controller" << 0 << QStringList{"None", "None"};
    }
    void portChoices()
    {
        QFETCH(int, port);
        QFETCH(int, entry);
        QFETCH(QString, entryText);
        QFETCH(QString, table);
        QFETCH(int, kind);
        QFETCH(QStringList, cleared);
        ControllerPanel *page = controllerPage();
        app->config->controllerBindings[0][0][1] = app->config->mouseBindings[0][1] =
            app->config->superscopeBindings[0][1] = Key(Qt::Key_J);
        page->portComboBox->setCurrentIndex(port);
        QCOMPARE(app->config->portConfiguration, port);
        QCOMPARE(page->controllerComboBox->currentIndex(), entry);
        QCOMPARE(page->controllerComboBox->itemText(entry), entryText);
        QCOMPARE(page->currentTable()->objectName(), table);
        QVERIFY(page->currentTable()->isVisible());
        QCOMPARE(page->controllerImage->deviceKind(), kind);
        QCOMPARE(page->autoAssignToolButton->isEnabled(), kind == 0);
        QCOMPARE(page->mouseShortcutHintLabel->isVisible(), kind == 1);
        QCOMPARE(pushes, 1);

        // With Grab Mouse only in its second slot the hint has no key.
        app->config->shortcutBindings[36][0] = EmuBinding();
        app->config->shortcutBindings[36][1] = Key(Qt::Key_G, true);
        page->updateMouseHint();
        QCOMPARE(page->mouseShortcutHintLabel->text(), QString("Press (unassigned) to toggle Mouse Capture mode"));

        FindMenuAction(page->editToolButton->menu(), {"Clear Current Controller"})->trigger();
        QCOMPARE((QStringList{Text(page->currentTable(), 0, 0), Text(page->currentTable(), 1, 0)}), cleared);
        QCOMPARE(Text(page->currentTable(), 0, 1), QString("None"));
        // The other tables keep their bindings.
        if (kind == 0)
            QCOMPARE(app->config->mouseBindings[0][1], Key(Qt::Key_J));
        else
            QCOMPARE(app->config->controllerBindings[0][0][1], Key(Qt::Key_J));
        if (kind != 0) {
            FindMenuAction(page->editToolButton->menu(), {"Clear All Controllers"})->trigger();
            QCOMPARE(app->config->mouseBindings[0][0], EmuBinding::mouse(1));
            QCOMPARE(app->config->superscopeBindings[0][0], EmuBinding::mouse(1));
            QCOMPARE(app->config->controllerBindings[0][0][0], EmuBinding());
            // Controller 2 of the same ports shows the joypad again.
            page->controllerComboBox->setCurrentIndex(kind == 1 ? 1 : 0);
            QCOMPARE(page->currentTable(), page->tableWidget_controller);
            QCOMPARE(page->controllerImage->deviceKind(), 0);
        }
    }

    void inputTester()
    {
        ControllerPanel *page = controllerPage();
        QListWidget *list = settings()->panelList;
        list->setFocus();
        // c is B, and Turbo B on k shows B as well; the keys reach nothing else.
        app->config->controllerBindings[0][13][1] = Key(Qt::Key_K);
        QTest::keyPress(list, Qt::Key_C);
        page->pollInputState();
        QCOMPARE(page->controllerImage->highlightedButtons(), QSet<QString>{"B"});
        QTest::keyRelease(list, Qt::Key_C);
        QTest::keyPress(list, Qt::Key_K);
        page->pollInputState();
        QCOMPARE(page->controllerImage->highlightedButtons(), QSet<QString>{"B"});
        QTest::keyRelease(list, Qt::Key_K);
        page->pollInputState();
        QVERIFY(page->controllerImage->highlightedButtons().isEmpty());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 4);

        // A lone modifier lights its button while held: its press carries
        // its own modifier, its release does not.
        app->config->controllerBindings[0][6][1] = Key(Qt::Key_Shift);
        QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(list, &shiftDown);
        page->pollInputState();
        QCOMPARE(page->controllerImage->highlightedButtons(), QSet<QString>{"X"});
        QApplication::sendEvent(list, &shiftUp);
        page->pollInputState();
        QVERIFY(page->controllerImage->highlightedButtons().isEmpty());

        // An armed cell lights its row's button, a turbo row its base one.
        arm(15, 0);
        page->pollInputState();
        QCOMPARE(page->controllerImage->highlightedButtons(), QSet<QString>{"Y"});
        key(Qt::Key_Escape);

        // A game key held before the page showed is let go of.
        settings()->reject();
        QWidget *window = app->window.get();
        QTest::keyPress(window, Qt::Key_D);
        flush();
        QCOMPARE(CrvGetJoypadButtons(0) & PadA, int(PadA));
        open(4);
        QTest::keyRelease(window, Qt::Key_D);
        flush();
        QCOMPARE(CrvGetJoypadButtons(0) & PadA, 0);

        // Tab moves on; Escape, the key that empties a slot, does not close
        // the window here.
        settings()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(settings()));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Tab);
        QVERIFY(!list->hasFocus());
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(settings()->isVisible());
    }

    void pictureArmsAButton()
    {
        ControllerPanel *page = controllerPage();
        emit page->controllerImage->buttonClicked("Start");
        QVERIFY(page->isCapturing());
        QCOMPARE(Text(page->tableWidget_controller, 10, 0), QString("..."));
        QCOMPARE(page->tableWidget_controller->currentRow(), 10);
        QCOMPARE(page->tableWidget_controller->currentColumn(), 0);
        key(Qt::Key_F);
        QCOMPARE(app->config->controllerBindings[0][10][0], Key(Qt::Key_F));
        emit page->controllerImage->buttonClicked("Turbo A");
        QVERIFY(!page->isCapturing());
    }

    void gamepadAutoAssignReachesTheGame()
    {
        ControllerPanel *page = controllerPage();
        SDL_JoystickID id = AttachGamepad();
        QVERIFY(id != 0);
        app->pollJoysticks();
        QAction *entry = FindMenuAction(page->autoAssignToolButton->menu(), {"Binding Set #3", "Virtual Pad"});
        QVERIFY(entry);
        entry->trigger();
        const std::string guid = app->joystickManager->guidOf(id);
        const int expected[12] = {11, 12, 13, 14, 1, 0, 3, 2, 9, 10, 6, 4};
        for (int row = 0; row < 12; row++) {
            const EmuBinding &b = app->config->controllerBindings[0][row][2];
            QCOMPARE(b.type, uint32_t(EmuBinding::Joystick));
            QCOMPARE(b.guid, guid);
            QCOMPARE(int(b.button), expected[row]);
            QCOMPARE(Text(page->tableWidget_controller, row, 2), QString("Button %1").arg(expected[row]));
        }
        QCOMPARE(app->config->controllerBindings[0][4][0], Key(Qt::Key_D));
        QCOMPARE(app->config->controllerBindings[0][12][2], EmuBinding());

        // East is A: the game reads it, and the page lights it without
        // taking it.
        SDL_Joystick *joystick = app->joystickManager->devices.at(id).joystick;
        SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_EAST, true);
        app->pollJoysticks();
        flush();
        QCOMPARE(CrvGetJoypadButtons(0) & PadA, int(PadA));
        page->pollInputState();
        QCOMPARE(page->controllerImage->highlightedButtons(), QSet<QString>{"A"});
        QVERIFY(page->controllerImage->rawInputText().contains("btn[1]"));
        SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_EAST, false);
        app->pollJoysticks();
        flush();
        QCOMPARE(CrvGetJoypadButtons(0) & PadA, 0);

        // Armed, the pad's next button is the binding.
        arm(6, 3);
        SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_LEFT_STICK, true);
        app->pollJoysticks();
        SDL_SetJoystickVirtualButton(joystick, SDL_GAMEPAD_BUTTON_LEFT_STICK, false);
        app->pollJoysticks();
        QCOMPARE(Text(page->tableWidget_controller, 6, 3), QString("Button 7"));

        SDL_DetachVirtualJoystick(id);
        app->pollJoysticks();
        QVERIFY(!FindMenuAction(page->autoAssignToolButton->menu(), {"Binding Set #3", "Virtual Pad"}));
        // A pad gone between the menu and the choice assigns nothing.
        EmuConfig before = *app->config;
        page->assignGamepad(int(id), 0);
        QVERIFY(*app->config == before);
    }

    void pictureHitTesting_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("hit");
        // 529 x 268: the 30-pixel band, then the picture at its own size. A
        // is centred at (458.6, 149.7) with a radius of 18.56 pixels.
        QTest::newRow("inside A's rim") << 0 << QPoint(477, 150) << "A";
        QTest::newRow("a pixel past it") << 0 << QPoint(478, 150) << "";
        QTest::newRow("between the buttons") << 0 << QPoint(300, 60) << "";
        QTest::newRow("L in its band") << 0 << QPoint(48, 54) << "L";
        QTest::newRow("mouse pictures have no buttons") << 1 << QPoint(477, 150) << "";
        QTest::newRow("nor do unknown kinds") << 7 << QPoint(477, 150) << "";
    }
    void pictureHitTesting()
    {
        QFETCH(int, kind);
        QFETCH(QPoint, at);
        QFETCH(QString, hit);
        SnesControllerWidget picture;
        picture.resize(529, 268);
        QCOMPARE(picture.imageRect(), QRectF(0, 30, 529, 238));
        picture.setDeviceKind(kind);
        QStringList clicked;
        connect(&picture, &SnesControllerWidget::buttonClicked, this, [&](const QString &name) { clicked << name; });
        QTest::mouseClick(&picture, Qt::LeftButton, {}, at);
        QCOMPARE(clicked, hit.isEmpty() ? QStringList() : QStringList{hit});
    }

    void pictureKindsAndFitting()
    {
        SnesControllerWidget picture;
        picture.setHighlightedButtons({"A"});
        picture.setRawInputText("dev1:btn[1]");
        // The same kind again keeps what is lit; a change clears it.
        picture.setDeviceKind(0);
        QCOMPARE(picture.highlightedButtons(), QSet<QString>{"A"});
        picture.setDeviceKind(2);
        QVERIFY(picture.highlightedButtons().isEmpty() && picture.rawInputText().isEmpty());
        QVERIFY(picture.buttonRegions().empty());
        picture.setDeviceKind(0);
        QCOMPARE(picture.buttonRegions().size(), size_t(12));

        // Wide: centred across; tall: centred down below the band, or from
        // the top for the mouse.
        picture.resize(2000, 268);
        QCOMPARE(picture.imageRect(), QRectF((2000 - 529) / 2.0, 30, 529, 238));
        picture.resize(529, 1030);
        QCOMPARE(picture.imageRect(), QRectF(0, 30 + (1000 - 238) / 2.0, 529, 238));
        picture.setDeviceKind(1);
        picture.resize(876, 1140);
        QCOMPARE(picture.imageRect(), QRectF(0, 0, 876, 1140));
    }

private:
    EmuSettingsWindow *settings() const { return MainWindowOf(*app)->settingsWindow(); }
    void open(int page)
    {
        MainWindowOf(*app)->showSettings(page);
        QVERIFY(QTest::qWaitForWindowExposed(settings()));
    }
    BindingPanel *panel(int page = -1) const
    {
        if (page < 0)
            page = settings()->stackedWidget->currentIndex();
        return page == 4 ? static_cast<BindingPanel *>(settings()->controllerPanel) : settings()->shortcutsPanel;
    }
    ControllerPanel *controllerPage() const { return settings()->controllerPanel; }
    ShortcutsPanel *shortcutsPage() const { return settings()->shortcutsPanel; }
    // A click on the slot's cell, as a person arms it.
    void arm(int row, int column)
    {
        QTableWidget *table = panel()->currentTable();
        QModelIndex index = table->model()->index(row, column);
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
        QVERIFY(panel()->isCapturing());
        QCOMPARE(panel()->armedRow(), row);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyPress(panel()->currentTable(), Qt::Key(key), modifiers);
        QTest::keyRelease(panel()->currentTable(), Qt::Key(key), modifiers);
    }
    void flush()
    {
        app->emuThread->call([] {});
    }

    QTemporaryDir temp;
    std::unique_ptr<EmuApplication> app;
    int pushes = 0;
};

QTEST_MAIN(BindingPagesTest)
#include "binding_pages_test.moc"
