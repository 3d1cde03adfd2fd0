// The achievements login and list dialogs and the settings page offscreen,
// against a fake of the program's achievements calls: the login's states
// and what it stores, the list's lines, what the page lets the user change
// logged in and out, hardcore mode kept off, and logout forgetting the
// stored login.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

#include "settings/achievements_dialogs.h"
#include "achievements/api_token_store.h"
#include "app/emu_config.h"
#include "app/emu_config_schema.h"
#include "settings/emu_settings_window.h"
#include "settings/settings_panels.h"

namespace {
// The program's achievements side as the dialogs see it. A login stays
// pending for `idlesToFinish` idle steps, then ends as `outcome` says.
struct FakeService {
    // The achievement state the access lambdas below read and change. Tests also set these fields
    // directly to stand in for things that happen elsewhere in the program.
    bool pending = false, loggedIn = false, gameLoaded = false;
    bool loginSucceeds = true;
    // Counts down only on idle steps while a login is pending, and is never reset. With the
    // default 2, the first idle leaves it at 1; the second brings it to 0 and ends the login. A
    // later login then ends on its first idle unless the test sets it again.
    int idlesToFinish = 2;
    // How many times each call reached the fake, so tests can check that a click did or did not
    // start a login, logout or game load.
    int logins = 0, idles = 0, logouts = 0, gameLoads = 0;
    // The arguments of the last login call, kept exactly as passed. `error` is what loginError
    // returns in every state.
    std::string typedUser, typedPassword, error;
    AchievementsUserInfo user;
    AchievementsGameInfo game;
    std::vector<AchievementEntry> entries;

    // Every lambda captures `this`, so the FakeService must outlive each copy of the returned
    // access. Each test keeps the service on its own stack for that reason.
    AchievementsAccess access()
    {
        AchievementsAccess a;
        // Only records the call and marks the login pending; nothing ends here. The caller learns
        // the outcome only through later idle calls.
        a.login = [this](const std::string &u, const std::string &p) {
            logins++;
            typedUser = u;
            typedPassword = p;
            pending = true;
        };
        // Leaves `pending`, `user` and the counters as they were.
        a.logout = [this] {
            logouts++;
            loggedIn = false;
        };
        a.loadGame = [this] { gameLoads++; };
        a.idle = [this] {
            idles++;
            // Only a pending login counts down. With idlesToFinish 2, idles one and two end it,
            // and loggedIn then takes loginSucceeds. Idles while nothing is pending only raise the
            // counter.
            if (pending && --idlesToFinish <= 0) {
                pending = false;
                loggedIn = loginSucceeds;
            }
        };
        a.loginPending = [this] { return pending; };
        a.loggedIn = [this] { return loggedIn; };
        // Logged out, the dialogs get a default-constructed info even when `user` is filled in.
        a.userInfo = [this] { return loggedIn ? user : AchievementsUserInfo{}; };
        a.loginError = [this] { return error; };
        a.gameLoaded = [this] { return gameLoaded; };
        a.gameSummary = [this] { return gameLoaded ? game : AchievementsGameInfo{}; };
        // Returns the entries whether or not a game is loaded, so hiding them without a game is
        // left to the dialog.
        a.list = [this] { return entries; };
        return a;
    }
};

// A valid user whose display name and user name differ, and whose user name differs in case from
// the "player" typed in the tests. This lets each check tell which of the three a line of output
// uses.
AchievementsUserInfo ServiceUser()
{
    AchievementsUserInfo user;
    user.valid = true;
    user.displayName = "The Player";
    user.userName = "Player";
    user.token = "Tk0123456789abcdef";
    user.score = 120;
    return user;
}

// Widgets owned by the dialog; the pointers are good only while that dialog lives.
struct LoginDialogParts {
    QLineEdit *user, *password;
    QLabel *status;
    QPushButton *login, *cancel;
};

// Finds the widgets by object name. The login button is taken as the button box's accept-role
// button rather than by its text; if there are several, the last one wins.
LoginDialogParts Parts(QDialog &dialog)
{
    auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    QPushButton *login = nullptr;
    for (QAbstractButton *button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            login = qobject_cast<QPushButton *>(button);
    return {dialog.findChild<QLineEdit *>("lineEdit_username"), dialog.findChild<QLineEdit *>("lineEdit_password"),
            dialog.findChild<QLabel *>("label_status"), login, box->button(QDialogButtonBox::Cancel)};
}

// This and InputsDisabled are not opposites. A form with some widgets enabled and some not fails
// both, so each check proves all four widgets agree.
bool InputsEnabled(const LoginDialogParts &p)
{
    return p.user->isEnabled() && p.password->isEnabled() && p.login->isEnabled() && p.cancel->isEnabled();
}
bool InputsDisabled(const LoginDialogParts &p)
{
    return !p.user->isEnabled() && !p.password->isEnabled() && !p.login->isEnabled() && !p.cancel->isEnabled();
}

// Every call of the page to the program, counted.
struct PageHost {
    // `updates` counts updateSettings calls, the page's way of applying a change. `urls` records
    // the links the page asks to open instead of opening them.
    int updates = 0;
    std::vector<QUrl> urls;
    SettingsHost host;
    // Every host callback gets a do-nothing body so the page can call any of them; only
    // updateSettings and openUrl are recorded. The achievements access comes from `service`, which
    // must outlive this host.
    explicit PageHost(FakeService &service)
    {
        host.updateSettings = [this] { updates++; };
        // Chained assignment gives each of these callbacks the same empty lambda.
        host.updateBindings = host.restartAudio = host.rebuildCanvas = [] {};
        host.rebuildOverlay = host.reloadShader = host.rescanLibrary = host.redrawIcons = [] {};
        host.applyTheme = [](const std::string &) {};
        host.setBackgroundGamepadInput = host.registerFileAssociations = [](bool) {};
        host.displayDevices = [] { return QStringList{"Default"}; };
        host.canvasShown = [] { return false; };
        host.openUrl = [this](const QUrl &url) { urls.push_back(url); };
        host.achievements = service.access();
    }
};

// The switches of the page with the settings they edit.
const std::pair<const char *, bool EmuConfig::*> kSwitches[] = {
    {"checkBox_enable_achievements", &EmuConfig::achievementsEnabled},
    {"checkBox_enable_spectator", &EmuConfig::spectatorMode},
    {"checkBox_enable_encore", &EmuConfig::encoreMode},
    {"checkBox_track_unofficial", &EmuConfig::trackUnofficial},
    {"checkBox_show_notifications", &EmuConfig::notifications},
    {"checkBox_show_leaderboard_notifications", &EmuConfig::leaderboardNotifications},
    {"checkBox_show_leaderboard_trackers", &EmuConfig::leaderboardTrackers},
    {"checkBox_show_progress_indicators", &EmuConfig::progressIndicators},
    {"checkBox_show_challenge_indicators", &EmuConfig::challengeIndicators},
};
}  // namespace

// Each private slot is one test that builds its own service, config and widgets. A slot ending in
// _data supplies the rows of the slot with the same name.
class AchievementsDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Every row leaves at least one of the two fields empty.
    void loginNeedsBothFields_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no user") << ""
                                 << "secret";
        QTest::newRow("no password") << "Player"
                                     << "";
        QTest::newRow("neither") << ""
                                 << "";
    }
    // The dialog is never shown; the click still runs its check. The status reads "Ready…" before
    // anything happens. A refused click must leave the form usable and never reach the service.
    void loginNeedsBothFields()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        FakeService service;
        AchievementsAccess access = service.access();
        EmuConfig config;
        config.setDefaults(-1);
        AchievementsLoginDialog dialog(nullptr, &access, &config);
        LoginDialogParts p = Parts(dialog);
        QCOMPARE(p.status->text(), QString("Ready…"));
        p.user->setText(user);
        p.password->setText(password);
        p.login->click();
        QCOMPARE(p.status->text(), QString("Username and password are required."));
        QCOMPARE(service.logins, 0);
        QVERIFY(InputsEnabled(p));
    }

    // The login path end to end: the typed name goes to the service, and the service's own user
    // name comes back and is stored, together with an enciphered token.
    void loginStoresTheServicesNameAndAnEncipheredToken()
    {
        FakeService service;
        service.user = ServiceUser();
        AchievementsAccess access = service.access();
        EmuConfig config;
        config.setDefaults(-1);
        config.username = "player";
        AchievementsLoginDialog dialog(nullptr, &access, &config);
        dialog.show();
        LoginDialogParts p = Parts(dialog);
        // The stored name is offered; the password is typed, and kept as
        // typed (no trimming).
        QCOMPARE(p.user->text(), QString("player"));
        QCOMPARE(p.password->echoMode(), QLineEdit::Password);
        p.password->setText(" pass word ");
        p.login->click();
        // The first click disables the form, so this second click does nothing and the login count
        // stays 1.
        p.login->click();
        QCOMPARE(service.logins, 1);
        QCOMPARE(service.typedUser, std::string("player"));
        QCOMPARE(service.typedPassword, std::string(" pass word "));
        QCOMPARE(p.status->text(), QString("Logging in…"));
        QVERIFY(InputsDisabled(p));
        // Enter in the disabled form starts nothing either.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(service.logins, 1);

        // Polls with the event loop running, which lets the dialog's own timer call idle until the
        // fake ends the login (two idles here).
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The dialog's own idle steps delivered the reply.
        QVERIFY(service.idles >= 2);
        // Stored as the service's user name "Player", not the typed "player".
        QCOMPARE(config.username, std::string("Player"));
        QVERIFY(!config.apiToken.empty());
        // The raw token must not appear anywhere inside the stored string. Deciphering it with the
        // user name must give the raw token back.
        QVERIFY(config.apiToken.find(service.user.token) == std::string::npos);
        QCOMPARE(decryptApiToken("Player", config.apiToken), service.user.token);
        // A successful login asks for exactly one game load.
        QCOMPARE(service.gameLoads, 1);
    }

    // With loginSucceeds false, the idle steps end the pending login still logged out. The dialog
    // then shows loginError's text and gives the form back.
    void failedLoginShowsTheErrorAndAllowsAnotherTry()
    {
        FakeService service;
        service.loginSucceeds = false;
        service.error = "Invalid User/Password combination. Please try again.";
        AchievementsAccess access = service.access();
        EmuConfig config;
        config.setDefaults(-1);
        AchievementsLoginDialog dialog(nullptr, &access, &config);
        dialog.show();
        LoginDialogParts p = Parts(dialog);
        p.user->setText("Player");
        p.password->setText("wrong");
        p.login->click();
        QVERIFY(InputsDisabled(p));
        QTRY_COMPARE(p.status->text(), QString::fromStdString(service.error));
        QVERIFY(InputsEnabled(p));
        QVERIFY(dialog.isVisible());
        QVERIFY(config.username.empty() && config.apiToken.empty());
        QCOMPARE(service.gameLoads, 0);

        // A second try goes through.
        service.loginSucceeds = true;
        // The first try left the countdown at 0. Setting 1 makes this login end on its next idle
        // step.
        service.idlesToFinish = 1;
        service.user = ServiceUser();
        p.password->setText("right");
        p.login->click();
        QCOMPARE(service.logins, 2);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(config.username, std::string("Player"));
    }

    // Escape rejects the dialog mid-login. Whatever the service reports afterwards must not be
    // written to the config.
    void closedDuringALoginStoresNothing()
    {
        FakeService service;
        service.user = ServiceUser();
        service.idlesToFinish = 1;
        AchievementsAccess access = service.access();
        EmuConfig config;
        config.setDefaults(-1);
        AchievementsLoginDialog dialog(nullptr, &access, &config);
        dialog.show();
        LoginDialogParts p = Parts(dialog);
        p.user->setText("Player");
        p.password->setText("secret");
        p.login->click();
        // Escape still closes while the buttons are disabled.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The service finishes the login later; the dialog stores nothing.
        service.pending = false;
        service.loggedIn = true;
        // Runs the event loop long enough for any of the dialog's timers still running to fire
        // and, if they stored something, to show it.
        QTest::qWait(450);
        QVERIFY(config.username.empty() && config.apiToken.empty());
    }

    // Entries exist, but gameLoaded is false. The header says so and none of the entries are
    // listed.
    void listWithoutAGame()
    {
        FakeService service;
        service.entries = {{1, "Stray", "Should not show", 5, true}};
        AchievementsAccess access = service.access();
        AchievementsListDialog dialog(nullptr, &access);
        QCOMPARE(dialog.findChild<QLabel *>("label_header")->text(),
                 QString("No game with achievements is currently loaded."));
        QCOMPARE(dialog.findChild<QListWidget *>("listWidget_achievements")->count(), 0);
    }

    void listLinesAndColours()
    {
        FakeService service;
        service.gameLoaded = true;
        // A title holding a place marker stays as it is.
        service.game = {true, "Demo 100%2 Quest", 3, 1};
        // Fields in order: id, title, description, points, unlocked. The game's counts read as
        // total then unlocked, matching "1 of 3".
        service.entries = {{7, "First Steps", "Walk right", 10, true},
                           {8, "Treasure", "Open the chest", 5, false},
                           {9, "50%1 Off", "Halve it", 0, false}};
        AchievementsAccess access = service.access();
        AchievementsListDialog dialog(nullptr, &access);
        QCOMPARE(dialog.windowTitle(), QString("Achievements"));
        QCOMPARE(dialog.findChild<QLabel *>("label_header")->text(),
                 QString("Demo 100%2 Quest -- 1 of 3 achievements unlocked"));
        auto *list = dialog.findChild<QListWidget *>("listWidget_achievements");
        QCOMPARE(list->count(), 3);
        // Unlocked entries get a check mark in front. Each line shows the points in brackets, then
        // the title and the description.
        QCOMPARE(list->item(0)->text(), QString::fromUtf8("\u2713 [10] First Steps -- Walk right"));
        QCOMPARE(list->item(1)->text(), QString("[5] Treasure -- Open the chest"));
        QCOMPARE(list->item(2)->text(), QString("[0] 50%1 Off -- Halve it"));
        QPalette palette = dialog.palette();
        // The two colours must differ, or the two checks below could not tell unlocked entries
        // from locked ones.
        QVERIFY(palette.color(QPalette::Text) != palette.color(QPalette::PlaceholderText));
        QCOMPARE(list->item(0)->foreground().color(), palette.color(QPalette::Text));
        QCOMPARE(list->item(1)->foreground().color(), palette.color(QPalette::PlaceholderText));
    }

    void pageLoggedOut()
    {
        FakeService service;
        PageHost h(service);
        EmuConfig config;
        config.setDefaults(-1);
        AchievementsPanel page(&config, &h.host);
        page.show();
        QCOMPARE(page.findChild<QLabel *>("label_account_status")->text(), QString("Not logged in."));
        auto *login = page.findChild<QPushButton *>("pushButton_login_logout");
        QCOMPARE(login->text(), QString("Login…"));
        QVERIFY(login->isEnabled());
        QVERIFY(!page.findChild<QPushButton *>("pushButton_view_profile")->isEnabled());
        QVERIFY(!page.findChild<QPushButton *>("pushButton_view_list")->isEnabled());
        // Everything but the Enable box waits for a login; the Enable box
        // stays usable so that a login is never stuck with achievements
        // off.
        for (const auto &[name, member] : kSwitches)
            QVERIFY2(page.findChild<QCheckBox *>(name)->isEnabled() == (member == &EmuConfig::achievementsEnabled),
                     name);
        // Hardcore, safe mode and the notification duration and location are all disabled while
        // logged out.
        QVERIFY(!page.findChild<QCheckBox *>("checkBox_enable_hardcore")->isEnabled());
        QVERIFY(!page.findChild<QCheckBox *>("checkBox_safe_mode")->isEnabled());
        QVERIFY(!page.findChild<QSpinBox *>("spinBox_notification_duration")->isEnabled());
        QVERIFY(!page.findChild<QComboBox *>("comboBox_notification_location")->isEnabled());
        QCOMPARE(page.findChild<QLabel *>("label_game_summary")->text(), QString("No game loaded."));
        // The profile needs a user.
        page.viewProfile();
        // With no user, asking for the profile opens nothing and applies nothing.
        QVERIFY(h.urls.empty());
        QCOMPARE(h.updates, 0);
    }

    // Logged in, every switch is usable and the game summary is shown. The page keeps polling the
    // service while visible and stops once hidden.
    void pageLoggedInFollowsTheGame()
    {
        FakeService service;
        service.loggedIn = true;
        service.user = ServiceUser();
        service.gameLoaded = true;
        service.game = {true, "Demo Quest", 2, 1};
        PageHost h(service);
        EmuConfig config;
        config.setDefaults(-1);
        AchievementsPanel page(&config, &h.host);
        page.show();
        QCOMPARE(page.findChild<QLabel *>("label_account_status")->text(), QString("Logged in as The Player."));
        QCOMPARE(page.findChild<QPushButton *>("pushButton_login_logout")->text(), QString("Logout"));
        for (const auto &[name, member] : kSwitches)
            QVERIFY2(page.findChild<QCheckBox *>(name)->isEnabled(), name);
        QVERIFY(!page.findChild<QCheckBox *>("checkBox_enable_hardcore")->isEnabled());
        QVERIFY(page.findChild<QPushButton *>("pushButton_view_list")->isEnabled());
        auto *summary = page.findChild<QLabel *>("label_game_summary");
        QCOMPARE(summary->text(), QString("Demo Quest -- 1 of 2 achievements unlocked."));

        // The profile of the user name, not of the display name.
        page.findChild<QPushButton *>("pushButton_view_profile")->click();
        // Exactly one link is opened, and it is built from the user name, not the display name.
        QCOMPARE(h.urls.size(), size_t(1));
        QCOMPARE(h.urls[0].toString(), QString("https://retroachievements.org/user/Player"));

        // The page follows what happens elsewhere while it shows, and
        // stops when hidden.
        service.gameLoaded = false;
        // Nothing tells the page about the change; QTRY keeps the event loop running until the
        // page's own polling picks it up.
        QTRY_COMPARE(summary->text(), QString("No game loaded."));
        QVERIFY(!page.findChild<QPushButton *>("pushButton_view_list")->isEnabled());
        page.hide();
        service.gameLoaded = true;
        // Enough time for polling to run if it were still active. The summary staying "No game
        // loaded." shows it stopped when the page was hidden.
        QTest::qWait(700);
        QCOMPARE(summary->text(), QString("No game loaded."));
    }

    // Needs a login, since all switches but Enable are disabled without one. Each click must flip
    // exactly its own setting and apply once.
    void eachSwitchStoresItsSettingAndApplies()
    {
        FakeService service;
        service.loggedIn = true;
        service.user = ServiceUser();
        PageHost h(service);
        EmuConfig config;
        config.setDefaults(-1);
        AchievementsPanel page(&config, &h.host);
        page.show();
        for (const auto &[name, member] : kSwitches) {
            bool before = config.*member;
            int updates = h.updates;
            page.findChild<QCheckBox *>(name)->click();
            QVERIFY2(config.*member == !before, name);
            QCOMPARE(h.updates, updates + 1);
        }
        auto *duration = page.findChild<QSpinBox *>("spinBox_notification_duration");
        duration->setValue(12);
        QCOMPARE(config.notificationDuration, 12);
        // The location is stored by index, again when chosen again.
        auto *location = page.findChild<QComboBox *>("comboBox_notification_location");
        int updates = h.updates;
        // Setting the index in code does not emit `activated`, so the test emits it as a user
        // choice would.
        location->setCurrentIndex(3);
        emit location->activated(3);
        QCOMPARE(config.notificationLocation, 3);
        // Choosing the same index again still applies, giving two updates in all.
        emit location->activated(3);
        QCOMPARE(h.updates, updates + 2);
    }

    // `updates` is how many times showing the page applies settings. `storedDuration` is the
    // duration kept after the page shows.
    void showingThePage_data()
    {
        QTest::addColumn<bool>("hardcore");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("updates");
        QTest::addColumn<int>("storedDuration");
        // Showing stores nothing for values in range; hardcore mode from
        // a hand-edited file goes off and is applied; a duration out of
        // range is stored as the box limits it.
        QTest::newRow("in range") << false << 5 << 2 << 0 << 5;
        QTest::newRow("hardcore on") << true << 5 << 0 << 1 << 5;
        QTest::newRow("duration too long") << false << 99 << 0 << 1 << 30;
        // Two updates: one for turning hardcore off and one for the duration 0 raised to the box
        // minimum of 1. The row above shows the maximum is 30.
        QTest::newRow("duration zero, hardcore on") << true << 0 << 0 << 2 << 1;
    }
    void showingThePage()
    {
        QFETCH(bool, hardcore);
        QFETCH(int, duration);
        QFETCH(int, location);
        QFETCH(int, updates);
        QFETCH(int, storedDuration);
        FakeService service;
        PageHost h(service);
        EmuConfig config;
        config.setDefaults(-1);
        config.hardcoreMode = hardcore;
        config.notificationDuration = duration;
        config.notificationLocation = location;
        AchievementsPanel page(&config, &h.host);
        page.show();
        QVERIFY(!config.hardcoreMode);
        QVERIFY(!page.findChild<QCheckBox *>("checkBox_enable_hardcore")->isChecked());
        QCOMPARE(h.updates, updates);
        QCOMPARE(config.notificationDuration, storedDuration);
        QCOMPARE(page.findChild<QComboBox *>("comboBox_notification_location")->currentIndex(), location);
        QCOMPARE(config.notificationLocation, location);
    }

    // Logout calls the service once and empties the stored name and token. It applies no settings
    // update, and the page switches back to its logged-out text.
    void logoutForgetsTheStoredLogin()
    {
        FakeService service;
        service.loggedIn = true;
        service.user = ServiceUser();
        PageHost h(service);
        EmuConfig config;
        config.setDefaults(-1);
        config.username = "Player";
        config.apiToken = encryptApiToken("Player", "Tk0123456789abcdef");
        AchievementsPanel page(&config, &h.host);
        page.show();
        page.findChild<QPushButton *>("pushButton_login_logout")->click();
        QCOMPARE(service.logouts, 1);
        QVERIFY(config.username.empty());
        QVERIFY(config.apiToken.empty());
        QCOMPARE(h.updates, 0);
        QCOMPARE(page.findChild<QLabel *>("label_account_status")->text(), QString("Not logged in."));
        QCOMPARE(page.findChild<QPushButton *>("pushButton_login_logout")->text(), QString("Login…"));
    }

    // Restoring defaults through the settings window resets the achievements switches and the
    // duration (5). The stored login is left alone, and the page's widgets follow the new values.
    void restoringThePageKeepsTheLogin()
    {
        FakeService service;
        service.loggedIn = true;
        service.user = ServiceUser();
        PageHost h(service);
        EmuConfig config;
        config.setDefaults(-1);
        config.username = "Player";
        config.apiToken = "stored";
        config.spectatorMode = true;
        config.notificationDuration = 20;
        EmuSettingsWindow window(nullptr, &config, h.host);
        window.showPage(int(SettingsPage::Achievements));
        auto *page = window.stackedWidget->currentWidget();
        QVERIFY(page->findChild<QCheckBox *>("checkBox_enable_spectator")->isChecked());
        window.findChild<QPushButton *>("defaultsButton")->click();
        QVERIFY(!config.spectatorMode);
        QCOMPARE(config.notificationDuration, 5);
        QVERIFY(!page->findChild<QCheckBox *>("checkBox_enable_spectator")->isChecked());
        QCOMPARE(page->findChild<QSpinBox *>("spinBox_notification_duration")->value(), 5);
        QCOMPARE(config.username, std::string("Player"));
        QCOMPARE(config.apiToken, std::string("stored"));
        window.reject();
    }

    // The page opens the login dialog modally, so the click returns only once the dialog closes.
    // The zero-delay timer therefore runs inside the dialog's event loop and fills in the form.
    void loginFromThePage()
    {
        FakeService service;
        service.user = ServiceUser();
        PageHost h(service);
        EmuConfig config;
        config.setDefaults(-1);
        AchievementsPanel page(&config, &h.host);
        page.show();
        bool sawDialog = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<AchievementsLoginDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            sawDialog = true;
            LoginDialogParts p = Parts(*dialog);
            p.user->setText("player");
            p.password->setText("secret");
            p.login->click();
        });
        // Never left waiting on a dialog the test could not drive.
        QTimer::singleShot(5000, this, [] {
            // Closes any modal still open after five seconds, so a dialog the first timer failed
            // to drive ends the click instead of hanging the test.
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        // After this returns, the login must already be stored and the page already switched to
        // its logged-in state.
        page.findChild<QPushButton *>("pushButton_login_logout")->click();
        QVERIFY(sawDialog);
        QCOMPARE(config.username, std::string("Player"));
        QCOMPARE(page.findChild<QLabel *>("label_account_status")->text(), QString("Logged in as The Player."));
        QVERIFY(page.findChild<QCheckBox *>("checkBox_enable_spectator")->isEnabled());
    }
};

// Creates the application object the widgets need and runs every private slot, each _data slot
// feeding rows to its test.
QTEST_MAIN(AchievementsDialogsTest)
#include "achievements_dialogs_test.moc"
