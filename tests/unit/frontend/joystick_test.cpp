// The gamepad manager on SDL3's virtual joysticks: device records and
// slots, axis and hat transitions, the held-button and state texts, and the
// application's poll turning them into bindings.
#include <SDL3/SDL.h>

#include <QTemporaryDir>
#include <QtTest>

#include "emu_application.h"
#include "input/emu_joystick_manager.h"
#include "test_application.h"

namespace {
// Attaches an SDL virtual joystick with a fixed vendor and the given product and returns its
// instance id, which is 0 on failure. Reusing a product number gives the same GUID again, which
// the slot tests rely on. Unless told otherwise the device has 2 axes, 6 buttons and 1 hat.
SDL_JoystickID Attach(uint16_t product, bool gamepad = false, int axes = 2, int buttons = 6, int hats = 1)
{
    SDL_VirtualJoystickDesc desc;
    // SDL_INIT_INTERFACE zeroes the description and sets its version field, so every member not
    // set below stays zero.
    SDL_INIT_INTERFACE(&desc);
    desc.type = gamepad ? SDL_JOYSTICK_TYPE_GAMEPAD : SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.vendor_id = 0x1234;
    desc.product_id = product;
    desc.naxes = uint16_t(axes);
    desc.nbuttons = uint16_t(buttons);
    desc.nhats = uint16_t(hats);
    desc.name = gamepad ? "Test Gamepad" : "Test Stick";
    return SDL_AttachVirtualJoystick(&desc);
}
}  // namespace

class JoystickTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Each test gets a fresh manager, and the drain takes any events already queued so that
        // only the test's own devices count.
        manager = std::make_unique<EmuJoystickManager>();
        drain();
    }
    void cleanup()
    {
        // Detaches every device the manager recorded. The drain then lets it handle the removals
        // before it is destroyed, and SDL_Quit leaves the next test a fresh SDL.
        for (auto &[id, d] : manager->devices)
            SDL_DetachVirtualJoystick(d.instanceId);
        drain();
        manager.reset();
        SDL_Quit();
    }

    void deviceRecordAndRemoval()
    {
        SDL_JoystickID id = Attach(1);
        QVERIFY(id != 0);
        drain();
        // The record follows Attach's defaults, and as the only device it takes slot 0.
        QCOMPARE(manager->devices.size(), size_t(1));
        const auto &d = manager->devices.at(id);
        QCOMPARE(d.slot, 0);
        QCOMPARE(d.axisCount, 2);
        QCOMPARE(d.buttonCount, 6);
        QCOMPARE(d.hatCount, 1);
        QCOMPARE(d.guid.size(), size_t(32));
        QVERIFY(!d.isGamepad);
        QCOMPARE(manager->guidOf(id), d.guid);
        // An id that names no device gives an empty GUID rather than failing.
        QCOMPARE(manager->guidOf(id + 100), std::string());
        QVERIFY(manager->listGamepads().empty());

        SDL_DetachVirtualJoystick(id);
        bool removed = false;
        // Reads events until there are none and notes whether one of them was the removal, which
        // must also drop the record.
        while (auto e = manager->pollEvent())
            removed = removed || e->type == SDL_EVENT_JOYSTICK_REMOVED;
        QVERIFY(removed);
        QVERIFY(manager->devices.empty());
        QCOMPARE(manager->describeInputState(), std::string());
    }

    void slotMemory()
    {
        // Devices attached in turn take slots 0 and 1.
        SDL_JoystickID a = Attach(1), b = Attach(2);
        drain();
        QCOMPARE(manager->devices.at(a).slot, 0);
        QCOMPARE(manager->devices.at(b).slot, 1);
        SDL_DetachVirtualJoystick(a);
        SDL_DetachVirtualJoystick(b);
        drain();
        // Reattached in reverse order, each gets back its old slot, so slots follow the GUID and
        // not the order of attachment.
        b = Attach(2);
        drain();
        a = Attach(1);
        drain();
        QCOMPARE(manager->devices.at(b).slot, 1);
        QCOMPARE(manager->devices.at(a).slot, 0);

        // Two pads of one GUID: the later one's slot is remembered.
        SDL_JoystickID c = Attach(1);
        drain();
        // A second device with a's GUID, while a still holds slot 0, gets the next free slot, 2.
        // The memory for that GUID then says 2.
        QCOMPARE(manager->devices.at(c).slot, 2);
        QCOMPARE(manager->slotMemory.at(manager->devices.at(c).guid), 2);
    }

    void axisTransitions()
    {
        SDL_JoystickID id = Attach(3);
        drain();
        auto &device = manager->devices.at(id);
        // Sends the manager a made-up axis event and keeps only this device's transitions on that
        // axis as (direction, pressed) pairs. The manager keeps each axis's last state in the
        // device, so every call depends on the ones before it.
        auto run = [&](int axis, int value) {
            SDL_JoyAxisEvent e{};
            e.which = id;
            e.axis = uint8_t(axis);
            e.value = int16_t(value);
            std::vector<std::pair<int, bool>> out;
            for (auto &t : manager->axisTransitions(e, 33))
                if (t.guid == device.guid && t.axis == axis)
                    out.emplace_back(t.direction, t.pressed);
            return out;
        };
        using T = std::vector<std::pair<int, bool>>;
        // A centred stick: the middle band is -10813..10813.
        QCOMPARE(run(0, 10813), T{});
        QCOMPARE(run(0, 10814), (T{{1, true}}));
        QCOMPARE(run(0, 20000), T{});
        // Crossing straight from positive to negative presses -1 and releases +1 in one event, in
        // that order.
        QCOMPARE(run(0, -20000), (T{{-1, true}, {1, false}}));
        QCOMPARE(run(0, -10813), (T{{-1, false}}));
        QCOMPARE(run(0, -32768), (T{{-1, true}}));
        // From full negative to full positive, -1 is released before +1 is pressed.
        QCOMPARE(run(0, 32767), (T{{-1, false}, {1, true}}));

        // A trigger resting at -32768 never gives the negative direction.
        device.axes[1] = {-32768, -32768};
        QCOMPARE(run(1, -11142), T{});
        QCOMPARE(run(1, 0), (T{{1, true}}));
        QCOMPARE(run(1, -32768), (T{{1, false}}));
    }

    void hatTransitions()
    {
        SDL_JoystickID id = Attach(4);
        drain();
        // Hat event driver, as for the axis: the directions come back as SDL's hat bits, 1 up, 2
        // right, 4 down and 8 left.
        auto run = [&](uint8_t value) {
            SDL_JoyHatEvent e{};
            e.which = id;
            e.hat = 0;
            e.value = value;
            std::vector<std::pair<int, bool>> out;
            for (auto &t : manager->hatTransitions(e))
                out.emplace_back(t.direction, t.pressed);
            return out;
        };
        using T = std::vector<std::pair<int, bool>>;
        QCOMPARE(run(SDL_HAT_UP), (T{{1, true}}));
        // The same value again changes no bit, so there is no transition.
        QCOMPARE(run(SDL_HAT_UP), T{});
        // RIGHTUP adds only right, because up is already held.
        QCOMPARE(run(SDL_HAT_RIGHTUP), (T{{2, true}}));
        QCOMPARE(run(SDL_HAT_CENTERED), (T{{1, false}, {2, false}}));
        // Both new bits are pressed in ascending bit order, down (4) before left (8).
        QCOMPARE(run(SDL_HAT_LEFTDOWN), (T{{4, true}, {8, true}}));
    }

    void heldButtonsAndStateText()
    {
        // A 15-button gamepad and a plain stick, so that the state text covers two devices.
        SDL_JoystickID pad = Attach(5, true, 2, 15, 1);
        SDL_JoystickID stick = Attach(6);
        drain();
        auto &p = manager->devices.at(pad);
        auto &s = manager->devices.at(stick);
        QVERIFY(p.isGamepad && p.gamepad);
        QCOMPARE(manager->listGamepads().size(), size_t(1));

        SDL_SetJoystickVirtualButton(p.joystick, 0, true);
        SDL_SetJoystickVirtualButton(p.joystick, 5, true);
        SDL_SetJoystickVirtualHat(s.joystick, 0, SDL_HAT_UP);
        SDL_SetJoystickVirtualAxis(s.joystick, 1, -30000);
        // The virtual inputs reach the manager only through its events, which the drain delivers.
        drain();
        std::string expected =
            "dev" + std::to_string(pad) + ":btn[0,5] hat[0=?]  |  dev" + std::to_string(stick) + ":hat[0=UP]";
        QCOMPARE(manager->describeInputState(), expected);

        // One controller's table: B on the stick's hat up, Select on its
        // axis 1 negative, A on pad button 5, X on a button nobody holds.
        EmuConfig::Slots table[12] = {};
        std::string g1 = s.guid, g2 = s.guid, g3 = p.guid, g4 = p.guid;
        table[5][0] = EmuBinding::joystickHat(g1, 0, 1);
        table[11][2] = EmuBinding::joystickAxis(g2, 1, -1);
        table[4][1] = EmuBinding::joystickButton(g3, 5);
        table[6][0] = EmuBinding::joystickButton(g4, 3);
        auto held = manager->pressedSnesButtons(table[0].data(), 4);
        // Sorted so that the comparison does not depend on the order the manager returns the
        // names. X is missing because button 3 is never pressed.
        std::sort(held.begin(), held.end());
        QCOMPARE(held, (std::vector<std::string>{"A", "B", "Select"}));
    }

    // The application's poll makes bindings of the events: here a capture
    // sees each press.
    void pollMakesBindings()
    {
        QTemporaryDir temp;
        auto app = MakeTestApplication(temp);
        // The application takes the manager for this test, and pollJoysticks both takes in the
        // attachment and turns inputs into bindings.
        app->joystickManager = std::move(manager);
        std::vector<std::string> seen;
        app->bindingCaptureCallback = [&](const EmuBinding &b) { seen.push_back(b.toString(false)); };
        bool changed = false;
        app->joysticksChangedCallback = [&] { changed = true; };
        SDL_JoystickID id = Attach(7);
        // Each change is followed by its own poll, so the capture sees the three inputs in order.
        app->pollJoysticks();
        QVERIFY(changed);
        SDL_Joystick *joystick = app->joystickManager->devices.at(id).joystick;
        SDL_SetJoystickVirtualButton(joystick, 2, true);
        app->pollJoysticks();
        SDL_SetJoystickVirtualAxis(joystick, 0, 30000);
        app->pollJoysticks();
        SDL_SetJoystickVirtualHat(joystick, 0, SDL_HAT_LEFT);
        app->pollJoysticks();
        QCOMPARE(seen, (std::vector<std::string>{"Button 2", "Axis 0 +", "Hat 0 Left"}));
        // The manager goes back so that cleanup can detach the device. The callback is cleared
        // because it refers to the local seen.
        manager = std::move(app->joystickManager);
        app->bindingCaptureCallback = nullptr;
    }

private:
    void drain()
    {
        // Drops every pending event so that the manager's records are current.
        while (manager->pollEvent()) {}
    }

    std::unique_ptr<EmuJoystickManager> manager;
};

QTEST_MAIN(JoystickTest)
#include "joystick_test.moc"
