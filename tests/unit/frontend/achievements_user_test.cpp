// The achievements page and dialogs on a real X server: drawn with a user
// logged in and a game loaded, and compared with the pictures kept with the
// tests.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "achievements/achievements_dialogs.h"
#include "app/emu_config.h"
#include "picture_checks.h"
#include "settings/emu_settings_window.h"
#include "settings/emu_themes.h"

namespace {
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
    host.updateSettings = host.updateBindings = host.restartAudio = host.recreateCanvas = [] {};
    host.recreateUIAssets = host.shaderChanged = host.refreshLibrary = host.updateIcons = [] {};
    host.applyTheme = [](const std::string &) {};
    host.setBackgroundGamepadInput = host.registerFileAssociations = [](bool) {};
    host.displayDevices = [] { return QStringList{"Default"}; };
    host.hasCanvas = [] { return false; };
    host.openUrl = [](const QUrl &) {};
    return host;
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
};

QTEST_MAIN(AchievementsUserTest)
#include "achievements_user_test.moc"
