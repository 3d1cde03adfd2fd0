// The achievements page and dialogs on a real X server: drawn with a user
// logged in and a game loaded and compared with the pictures kept with the
// tests; and used as a person would, against a fake service on 127.0.0.1:
// a login through the page with achievements off, the login found again by
// a second run of the program, and the list during a game.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "settings/achievements_dialogs.h"
#include "achievements/api_token_store.h"
#include "app/emu_config.h"
#include "emu_core.h"
#include "fake_http_server.h"
#include "memory/memmap.h"
#include "picture_checks.h"
#include "test_application.h"
#include "settings/emu_settings_window.h"
#include "settings/emu_themes.h"

namespace {
const char *const kPassword = "pa55&word=";
const char *const kToken = "Zq8vTokenOfTester";
// Set in the second run of the test program: the fake service's address.
const char *const kSecondRunHost = "CORVID_SECOND_RUN_HOST";
// Set for the run of the game case alone.
const char *const kGameRun = "CORVID_ACHIEVEMENTS_GAME_RUN";

// The service's answers for our milestones ROM.
std::optional<FakeReply> Answer(const FakeRequest &r)
{
    if (!r.path.startsWith("/dorequest.php"))
        return FakeReply{404, "{}"};
    const QUrlQuery form = r.form();
    const QString api = form.queryItemValue("r");
    if (api == "login2") {
        bool byPassword = form.queryItemValue("p", QUrl::FullyDecoded) == kPassword;
        bool byToken = form.queryItemValue("t") == kToken;
        if (!byPassword && !byToken)
            return FakeReply{401, R"({"Success":false,"Error":"Invalid User/Password combination.",)"
                                  R"("Code":"invalid_credentials"})"};
    } else if (api != "gameid" && form.queryItemValue("t") != kToken) {
        return FakeReply{401, R"({"Success":false,"Error":"Invalid token","Code":"invalid_credentials"})"};
    }
    if (api == "awardachievement")
        return FakeReply{200, R"({"Success":true,"Score":130,"SoftcoreScore":50,"AchievementsRemaining":1})"};
    QFile fixture(QStringLiteral(CORVID_TEST_DATA_DIR "/achievements/%1.json").arg(api));
    if (!fixture.open(QIODevice::ReadOnly))
        return FakeReply{400, R"({"Success":false,"Error":"Unknown request"})"};
    return FakeReply{200, fixture.readAll()};
}

// The second run: the program's start with the configuration it wrote,
// reporting who is logged in once the start-up login has finished.
int SecondRun(int argc, char **argv)
{
    QApplication qt(argc, argv);
    EmuApplication app;
    app.config = std::make_unique<EmuConfig>();
    app.config->setDefaults(-1);
    if (!app.config->config(EmuConfig::configFilePath(), false))
        return 3;
    app.core->achievements->setHost(qEnvironmentVariable(kSecondRunHost).toStdString());
    app.startThread();
    app.updateSettings();
    bool done = QTest::qWaitFor([&] { return !app.achievementsLoginPending() && app.achievementsLoggedIn(); }, 15000);
    std::printf("logged in as %s\n", app.achievementsUserInfo().userName.c_str());
    app.stopThread();
    return done ? 0 : 1;
}

// Runs `act` on the modal dialog that the next step opens; closes whatever
// is still open after a while, so that a failure never hangs the test.
template <typename Dialog>
void OnModal(QObject *context, std::function<void(Dialog *)> act)
{
    QTimer::singleShot(0, context, [act] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
            act(dialog);
    });
    QTimer::singleShot(15000, context, [] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->inherits("QDialog"))
            static_cast<QDialog *>(modal)->reject();
    });
}

// A user logged in with a game of three achievements, one of them earned.
AchievementsAccess LoggedInWithAGame(bool *pending)
{
    AchievementsAccess access;
    access.loggedIn = [] { return true; };
    access.loginPending = [pending] { return *pending; };
    access.userInfo = [] {
        AchievementsUserInfo user;
        user.valid = true;
        user.displayName = user.userName = "Player";
        return user;
    };
    access.gameLoaded = [] { return true; };
    access.gameSummary = [] { return AchievementsGameInfo{true, "Demo Quest", 3, 1}; };
    access.list = [] {
        return std::vector<AchievementEntry>{{1, "First Steps", "Walk to the right edge", 10, true},
                                             {2, "Treasure", "Open the chest", 5, false},
                                             {3, "Speedrun", "Finish within a minute", 25, false}};
    };
    return access;
}

SettingsHost QuietHost()
{
    SettingsHost host;
    host.updateSettings = host.updateBindings = host.restartAudio = host.rebuildCanvas = [] {};
    host.rebuildOverlay = host.reloadShader = host.rescanLibrary = host.redrawIcons = [] {};
    host.applyTheme = [](const std::string &) {};
    host.setBackgroundGamepadInput = host.registerFileAssociations = [](bool) {};
    host.displayDevices = [] { return QStringList{"Default"}; };
    host.canvasShown = [] { return false; };
    host.openUrl = [](const QUrl &) {};
    return host;
}

// The program with its window on the Qt canvas, against the fake service;
// null when the window does not show.
EmuMainWindow *StartProgram(EmuApplication &app, const FakeHttpServer &server)
{
    app.config->displayDriver = "qt";
    app.config->soundDriver = "sdl";
    app.core->achievements->setHost(server.base().toStdString());
    app.startThread();
    app.window = std::make_unique<EmuMainWindow>(&app);
    EmuMainWindow *window = MainWindowOf(app);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    app.updateSettings();
    return window;
}

// Saves the grab beside the build, compares it at a quarter (or half) of
// its size with the kept picture; CORVID_WRITE_REFERENCE=1 keeps it anew.
void CheckPicture(QWidget *widget, const QString &name, int shrink)
{
    QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QString(CORVID_TEST_OUT_DIR "/") + name);
    QVERIFY2(Colours(shot).second > 4, qPrintable(name + " is one flat colour"));
    QImage small = shot.scaled(shot.size() / shrink, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QString referencePath = QString(CORVID_TEST_DATA_DIR "/") + name;
    if (qEnvironmentVariableIsSet("CORVID_WRITE_REFERENCE"))
        small.save(referencePath);
    QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!reference.isNull(), qPrintable(referencePath));
    double off = Mismatch(small, reference, 48);
    QVERIFY2(off < 0.08, qPrintable(QString("%1: %2% differs").arg(name).arg(off * 100)));
}
}  // namespace

class AchievementsUserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        applyTheme("light");
    }

    void pageAndDialogsDrawn()
    {
        bool pending = false;
        EmuConfig config;
        config.setDefaults(-1);
        config.username = "Player";
        SettingsHost host = QuietHost();
        host.achievements = LoggedInWithAGame(&pending);
        EmuSettingsWindow settings(nullptr, &config, host);
        settings.showPage(7);
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QTest::qWait(50);
        QWidget *page = settings.stackedWidget->currentWidget();
        QCOMPARE(page->objectName(), QString("AchievementsPanel"));
        // Everything fits the window's first size, without a scroll bar.
        QVERIFY(page->minimumSizeHint().height() <= settings.stackedWidget->height());
        CheckPicture(&settings, "achievements_page.png", 4);

        AchievementsListDialog list(&settings, &settings.host.achievements);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.size(), QSize(480, 400));
        CheckPicture(&list, "achievements_list.png", 2);
        list.close();

        // The login dialog while its login runs.
        pending = true;
        AchievementsLoginDialog login(&settings, &settings.host.achievements, &config);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.findChild<QLineEdit *>("lineEdit_password")->setText("secret");
        login.startLogin();
        QTest::qWait(50);
        CheckPicture(&login, "achievements_login.png", 2);
        login.reject();
        settings.reject();
    }

    void loginThroughThePageSurvivesARestart()
    {
        QTemporaryDir temp;
        std::unique_ptr<EmuApplication> app = MakeTestApplication(temp);
        // Off: the login must finish all the same.
        app->config->achievementsEnabled = false;
        FakeHttpServer server(Answer);
        EmuMainWindow *window = StartProgram(*app, server);
        QVERIFY(window);

        MenuAction(window, {"&Options", "Achie&vements…"})->trigger();
        EmuSettingsWindow *settings = window->settingsWindow();
        QVERIFY(settings && settings->isVisible());
        QWidget *page = settings->stackedWidget->currentWidget();
        QCOMPARE(page->objectName(), QString("AchievementsPanel"));
        auto *status = page->findChild<QLabel *>("label_account_status");
        auto *enable = page->findChild<QCheckBox *>("checkBox_enable_achievements");
        QCOMPARE(status->text(), QString("Not logged in."));
        QVERIFY(enable->isEnabled() && !enable->isChecked());

        bool typed = false;
        OnModal<AchievementsLoginDialog>(this, [&typed](AchievementsLoginDialog *dialog) {
            dialog->findChild<QLineEdit *>("lineEdit_username")->setText("tester");
            dialog->findChild<QLineEdit *>("lineEdit_password")->setText(kPassword);
            for (QAbstractButton *button : dialog->findChild<QDialogButtonBox *>()->buttons())
                if (button->text() == "Login")
                    button->click();
            typed = true;
        });
        page->findChild<QPushButton *>("pushButton_login_logout")->click();
        QVERIFY(typed);
        QCOMPARE(status->text(), QString("Logged in as Tess the Tester."));
        // The service's spelling of the name, and the token enciphered.
        QCOMPARE(app->config->username, std::string("Tester"));
        QCOMPARE(decryptApiToken("Tester", app->config->apiToken), std::string(kToken));
        enable->click();
        QVERIFY(app->config->achievementsEnabled);
        settings->accept();

        // Written as the program does on its way out: neither the password
        // nor the token in the clear.
        QVERIFY(app->writeConfig());
        QFile file(QString::fromStdString(EmuConfig::configFilePath()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("Username=Tester"));
        QVERIFY(!text.contains(kToken) && !text.contains("pa55"));

        // The program again, from that file: logged in with the token.
        int loginsBefore = int(server.calls("login2").size());
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kSecondRunHost, server.base());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.start(QCoreApplication::applicationFilePath());
        QVERIFY(second.waitForStarted());
        // The event loop runs meanwhile: this process serves its logins.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        const QByteArray said = second.readAllStandardOutput();
        QVERIFY2(second.exitCode() == 0, said.constData());
        QVERIFY(said.contains("logged in as Tester"));
        const QList<FakeRequest> logins = server.calls("login2");
        QCOMPARE(int(logins.size()), loginsBefore + 1);
        QCOMPARE(logins.last().form().queryItemValue("t"), QString(kToken));
        QVERIFY(logins.last().form().queryItemValue("p").isEmpty());

        // A game: its list shows the achievement earned before, ticked.
        QVERIFY(window->openFile(CORVID_TEST_ROM_DIR "/achievements_milestones.sfc"));
        QTRY_VERIFY_WITH_TIMEOUT(app->achievementsGameLoaded(), 10000);
        MenuAction(window, {"&Options", "Achie&vements…"})->trigger();
        page = settings->stackedWidget->currentWidget();
        auto *viewList = page->findChild<QPushButton *>("pushButton_view_list");
        QTRY_VERIFY(viewList->isEnabled());
        QStringList lines;
        QString header;
        OnModal<AchievementsListDialog>(this, [&](AchievementsListDialog *dialog) {
            header = dialog->findChild<QLabel *>("label_header")->text();
            auto *list = dialog->findChild<QListWidget *>("listWidget_achievements");
            for (int i = 0; i < list->count(); i++)
                lines << list->item(i)->text();
            dialog->grab().save(CORVID_TEST_OUT_DIR "/achievements_list_game.png");
            dialog->reject();
        });
        viewList->click();
        QVERIFY2(header.startsWith("Corvid Milestones -- "), qPrintable(header));
        QVERIFY2(lines.contains(QString::fromUtf8("\u2713 [5] Warm Up -- Earned before this session")),
                 qPrintable(lines.join(" | ")));
        QVERIFY(lines.contains("[15] Saved -- The battery remembers after four seconds"));
        settings->accept();
        window->close();
        app->window.reset();
    }

    // The page's links in a dark theme: drawn, and light enough to read.
    void linksReadableInTheDarkTheme()
    {
        applyTheme("dark_blue");
        bool pending = false;
        EmuConfig config;
        config.setDefaults(-1);
        SettingsHost host = QuietHost();
        host.achievements = LoggedInWithAGame(&pending);
        EmuSettingsWindow settings(nullptr, &config, host);
        settings.showPage(7);
        QVERIFY(QTest::qWaitForWindowExposed(&settings, 20000));
        auto *banner = settings.stackedWidget->currentWidget()->findChild<QLabel *>("label_info_banner");
        QVERIFY(banner);
        const QImage shot = banner->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(CORVID_TEST_OUT_DIR "/achievements_banner_dark.png");
        auto luminance = [](QRgb c) {
            auto channel = [](int v) {
                const double s = v / 255.0;
                return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
        };
        const QRgb backgroundColour = Colours(shot).first;
        QVERIFY2(qGray(backgroundColour) < 80, "the dark theme's background");
        const double background = luminance(backgroundColour);
        // The link's pixels are the blue ones; the best of them must stand
        // out from the window as readable text does (a contrast of 4.5).
        double best = 0;
        int linkPixels = 0;
        for (int y = 0; y < shot.height(); y++)
            for (int x = 0; x < shot.width(); x++) {
                const QRgb c = shot.pixel(x, y);
                if (qBlue(c) - qRed(c) < 40)
                    continue;
                linkPixels++;
                best = std::max(best, (luminance(c) + 0.05) / (background + 0.05));
            }
        QVERIFY2(linkPixels > 20, "no link drawn");
        QVERIFY2(best >= 4.5, qPrintable(QString("link contrast %1").arg(best)));
        settings.reject();
        applyTheme("light");
    }
};

// In a process of its own (the core is set up once per process, and the
// tests above have used it): a game opened before anybody logs in.
class AchievementsGameUserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)"); }

    // A game opened before anybody logs in: nothing goes to the service,
    // the page says why nothing is tracked, and the login through the page
    // loads the game once, with no error left behind.
    void aGameOpenedBeforeTheLogin()
    {
        QTemporaryDir temp;
        std::unique_ptr<EmuApplication> app = MakeTestApplication(temp);
        // The game's look-up is answered only once the login dialog has
        // closed, as a slow service would.
        bool holdLookups = true;
        FakeHttpServer server([&holdLookups](const FakeRequest &r) -> std::optional<FakeReply> {
            if (holdLookups && r.form().queryItemValue("r") == "gameid")
                return std::nullopt;
            return Answer(r);
        });
        EmuMainWindow *window = StartProgram(*app, server);
        QVERIFY(window);
        QVERIFY(!app->achievementsLoggedIn());

        QVERIFY(window->openFile(CORVID_TEST_ROM_DIR "/achievements_milestones.sfc"));
        // The ROM counts its frames in work RAM: half a second of play.
        QTRY_VERIFY(app->emuThread->call([] { return Memory.WorkRAM[0x10] | (Memory.WorkRAM[0x11] << 8); }) >= 30);
        // A request of our own after them: what the load sent comes first.
        QNetworkAccessManager probe;
        QNetworkReply *sentinel = probe.get(QNetworkRequest(QUrl(server.base() + "/sentinel")));
        QSignalSpy finished(sentinel, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        sentinel->deleteLater();
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].path, QByteArray("/sentinel"));

        MenuAction(window, {"&Options", "Achie&vements…"})->trigger();
        EmuSettingsWindow *settings = window->settingsWindow();
        QWidget *page = settings->stackedWidget->currentWidget();
        auto *summary = page->findChild<QLabel *>("label_game_summary");
        QCOMPARE(summary->text(), QString("Log in to track the running game's achievements."));

        OnModal<AchievementsLoginDialog>(this, [](AchievementsLoginDialog *dialog) {
            dialog->findChild<QLineEdit *>("lineEdit_username")->setText("tester");
            dialog->findChild<QLineEdit *>("lineEdit_password")->setText(kPassword);
            for (QAbstractButton *button : dialog->findChild<QDialogButtonBox *>()->buttons())
                if (button->text() == "Login")
                    button->click();
        });
        page->findChild<QPushButton *>("pushButton_login_logout")->click();
        QVERIFY(app->achievementsLoggedIn());
        // One load, still waiting for the service: none refused as a
        // second one.
        QCOMPARE(app->achievementsLoginError(), std::string());
        QTRY_COMPARE(server.pendingCount(), 1);
        holdLookups = false;
        while (server.pendingCount() > 0)
            server.answer(0, *Answer(server.calls("gameid").first()));
        QTRY_VERIFY_WITH_TIMEOUT(app->achievementsGameLoaded(), 10000);
        QTRY_VERIFY(summary->text().startsWith("Corvid Milestones -- "));
        QCOMPARE(server.calls("gameid").size(), 1);
        QCOMPARE(server.calls("startsession").size(), 1);
        QCOMPARE(app->achievementsLoginError(), std::string());
        settings->accept();
        window->close();
        app->window.reset();
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kSecondRunHost))
        return SecondRun(argc, argv);
    QApplication qt(argc, argv);
    qt.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet(kGameRun)) {
        AchievementsGameUserTest test;
        return QTest::qExec(&test, argc, argv);
    }
    AchievementsUserTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "achievements_user_test.moc"
