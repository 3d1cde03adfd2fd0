// The "Achievements" page: the account with login, logout and the profile
// page, the achievement switches and notification options, and the loaded
// game's summary with its list. Every change is stored and applied at once;
// while the page shows, it follows logins and game loads made elsewhere.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "settings/achievements_dialogs.h"
#include "app/emu_config.h"
#include "settings/settings_panels.h"

// The host must outlive the page: its achievements access, openUrl and updateSettings are used by
// later calls. The callback given to apply captures only host.
AchievementsPanel::AchievementsPanel(EmuConfig *config, SettingsHost *host)
    : config(config),
      host(host),
      apply(
          config, [host] { host->updateSettings(); }, this)
{
    if (objectName().isEmpty())
        setObjectName("AchievementsPanel");
    resize(862, 763);
    setWindowTitle("Form");
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    // Local builders. Each new box is parented to this page, so Qt deletes it with the page, and
    // each gets its object name; check boxes also get a tool tip.
    auto group = [this](const char *name, const QString &title) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(name);
        return box;
    };
    auto check = [this](const char *name, const QString &text, const QString &tip) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(name);
        box->setToolTip(tip);
        return box;
    };

    QGroupBox *account = group("groupBox_account", tr("Account"));
    auto *accountLayout = new QHBoxLayout(account);
    accountLayout->setObjectName("horizontalLayout_account");
    // Starts out as logged out; refresh sets the real text whenever the page is shown.
    accountStatus = new QLabel(tr("Not logged in."), account);
    accountStatus->setObjectName("label_account_status");
    accountLayout->addWidget(accountStatus);
    accountLayout->addStretch();
    viewProfileButton = new QPushButton(tr("View Profile…"), account);
    viewProfileButton->setObjectName("pushButton_view_profile");
    accountLayout->addWidget(viewProfileButton);
    loginButton = new QPushButton(tr("Login…"), account);
    loginButton->setObjectName("pushButton_login_logout");
    accountLayout->addWidget(loginButton);
    layout->addWidget(account);

    QGroupBox *settings = group("groupBox_settings", tr("Settings"));
    auto *settingsGrid = new QGridLayout(settings);
    settingsGrid->setObjectName("gridLayout_settings");
    // enableBox and hardcoreBox are members because refresh sets them directly. The other check
    // boxes are locals.
    enableBox = check("checkBox_enable_achievements", tr("Enable Achievements"),
                      tr("Enables RetroAchievements tracking for the running game. When off, no achievement data "
                         "is sent or tracked."));
    hardcoreBox = check("checkBox_enable_hardcore", tr("Enable Hardcore Mode"),
                        tr("Disables rewind, cheats, and loading save states, and forces itself off if Netplay is "
                           "used. Takes effect immediately; if a game is running, it will be reset. Note: this fork "
                           "is not an officially recognized RetroAchievements client, so hardcore unlocks may not "
                           "be honored by the server."));
    QCheckBox *spectator = check("checkBox_enable_spectator", tr("Enable Spectator Mode"),
                                 tr("Achievement unlocks and leaderboard submissions are tracked locally but never "
                                    "sent to the server."));
    QCheckBox *encore = check("checkBox_enable_encore", tr("Enable Encore Mode"),
                              tr("Re-awards already-unlocked achievements when their conditions are met again. "
                                 "Takes effect the next time a game is loaded."));
    QCheckBox *unofficial = check("checkBox_track_unofficial", tr("Track Unofficial Achievements"),
                                  tr("Includes unofficial/in-development achievements. Takes effect the next time a "
                                     "game is loaded."));
    QCheckBox *safeMode = check("checkBox_safe_mode", tr("Safe Mode"),
                                tr("Not yet available -- Safe Mode only matters once Hardcore Mode is implemented (it "
                                   "forces hardcore-safe settings without disabling achievements entirely)."));
    // Stays disabled: refresh never enables it, and it is not in loggedInOnly.
    safeMode->setEnabled(false);
    settingsGrid->addWidget(enableBox, 0, 0);
    settingsGrid->addWidget(hardcoreBox, 0, 1);
    settingsGrid->addWidget(spectator, 1, 0);
    settingsGrid->addWidget(encore, 1, 1);
    settingsGrid->addWidget(unofficial, 2, 0);
    settingsGrid->addWidget(safeMode, 2, 1);
    layout->addWidget(settings);

    QGroupBox *notifications = group("groupBox_notifications", tr("Notifications"));
    auto *notificationsGrid = new QGridLayout(notifications);
    notificationsGrid->setObjectName("gridLayout_notifications");
    QCheckBox *unlocks = check("checkBox_show_notifications", tr("Show Achievement Unlock Notifications"),
                               tr("Shows an on-screen message when an achievement unlocks or a game is completed."));
    QCheckBox *leaderboards =
        check("checkBox_show_leaderboard_notifications", tr("Show Leaderboard Notifications"),
              tr("Shows an on-screen message when a leaderboard attempt starts, fails, or is submitted."));
    QCheckBox *trackers = check("checkBox_show_leaderboard_trackers", tr("Show Leaderboard Trackers"),
                                tr("Shows an on-screen message with the live value (e.g. a running time) of the "
                                   "current leaderboard attempt."));
    auto *durationLabel = new QLabel(tr("Notification Duration:"), notifications);
    durationLabel->setObjectName("label_notification_duration");
    duration = new QSpinBox(notifications);
    duration->setObjectName("spinBox_notification_duration");
    // The box clamps any stored value outside 1 to 30 when it is loaded.
    duration->setRange(1, 30);
    duration->setSuffix(tr(" seconds"));
    duration->setToolTip(
        tr("How long achievement/leaderboard notifications and progress/challenge indicators stay on screen."));
    auto *locationLabel = new QLabel(tr("Notification Location:"), notifications);
    locationLabel->setObjectName("label_notification_location");
    location = new QComboBox(notifications);
    location->setObjectName("comboBox_notification_location");
    location->addItems({tr("Bottom Left"), tr("Bottom Right"), tr("Top Left"), tr("Top Right")});
    location->setToolTip(
        tr("Where achievement and leaderboard notifications and progress and challenge indicators "
           "appear on screen. pellucid has a single notification line that all of them share, so "
           "this one setting places every one of them."));
    notificationsGrid->addWidget(unlocks, 0, 0);
    notificationsGrid->addWidget(leaderboards, 0, 1);
    notificationsGrid->addWidget(trackers, 1, 0);
    notificationsGrid->addWidget(durationLabel, 2, 0);
    notificationsGrid->addWidget(duration, 2, 1);
    notificationsGrid->addWidget(locationLabel, 3, 0);
    notificationsGrid->addWidget(location, 3, 1);
    layout->addWidget(notifications);

    QGroupBox *progress = group("groupBox_progress_tracking", tr("Progress Tracking"));
    auto *progressGrid = new QGridLayout(progress);
    progressGrid->setObjectName("gridLayout_progress_tracking");
    QCheckBox *progressBox =
        check("checkBox_show_progress_indicators", tr("Show Achievement Progress Indicators"),
              tr("Shows an on-screen message with the current progress (e.g. \"4/10\") toward achievements that "
                 "track a measured value."));
    QCheckBox *challenges = check("checkBox_show_challenge_indicators", tr("Show Challenge Indicators"),
                                  tr("Shows an on-screen message when an active challenge (an achievement being "
                                     "attempted right now) starts."));
    progressGrid->addWidget(progressBox, 0, 0);
    progressGrid->addWidget(challenges, 0, 1);
    layout->addWidget(progress);

    auto *banner = new QLabel(this);
    banner->setObjectName("label_info_banner");
    banner->setWordWrap(true);
    // Links open straight from the label, not through host->openUrl.
    banner->setOpenExternalLinks(true);
    banner->setTextFormat(Qt::RichText);
    // %1 is the full site address and %2 the same without its scheme. A single arg call fills
    // both, so neither value is scanned for the other's marker.
    banner->setText(tr("<p>pellucid uses <a href=\"%1\">RetroAchievements</a> as an achievement database and for "
                       "tracking progress. Using achievements needs a RetroAchievements account: "
                       "<a href=\"%1\">sign up at %2</a>.</p>")
                        .arg(kAchievementsSite, QString(kAchievementsSite).remove("https://")));
    layout->addWidget(banner);

    QGroupBox *game = group("groupBox_game", tr("Current Game"));
    auto *gameLayout = new QVBoxLayout(game);
    gameLayout->setObjectName("verticalLayout_game");
    gameSummary = new QLabel(tr("No game loaded."), game);
    gameSummary->setObjectName("label_game_summary");
    gameLayout->addWidget(gameSummary);
    viewListButton = new QPushButton(tr("View Achievement List…"), game);
    viewListButton->setObjectName("pushButton_view_list");
    gameLayout->addWidget(viewListButton, 0, Qt::AlignLeft);
    layout->addWidget(game);
    layout->addStretch();

    // The hardcore box is never the user's to tick: refresh keeps it off.
    apply.bind(enableBox, &EmuConfig::achievementsEnabled);
    apply.bind(spectator, &EmuConfig::spectatorMode);
    apply.bind(encore, &EmuConfig::encoreMode);
    apply.bind(unofficial, &EmuConfig::trackUnofficial);
    apply.bind(unlocks, &EmuConfig::notifications);
    apply.bind(leaderboards, &EmuConfig::leaderboardNotifications);
    apply.bind(trackers, &EmuConfig::leaderboardTrackers);
    apply.bind(progressBox, &EmuConfig::progressIndicators);
    apply.bind(challenges, &EmuConfig::challengeIndicators);
    apply.bind(duration, &EmuConfig::notificationDuration);
    apply.bind(location, &EmuConfig::notificationLocation, -2);
    // enableBox, hardcoreBox and the safe-mode box are not in this list, so refresh sets each of
    // them on its own.
    loggedInOnly = {spectator, encore,      unofficial, unlocks,  leaderboards,
                    trackers,  progressBox, challenges, duration, location};

    connect(loginButton, &QPushButton::clicked, this, &AchievementsPanel::loginOrLogout);
    connect(viewProfileButton, &QPushButton::clicked, this, &AchievementsPanel::viewProfile);
    connect(viewListButton, &QPushButton::clicked, this, &AchievementsPanel::viewAchievementList);
    // Polls every 500 ms only while the page is visible: showEvent starts the timer and hideEvent
    // stops it.
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(500);
    connect(refreshTimer, &QTimer::timeout, this, &AchievementsPanel::refresh);
}

AchievementsPanel::~AchievementsPanel() = default;

// Reads the login and game state from host->achievements again and sets every label, button text
// and enabled state that depends on it. It does not reload the bound widgets from the
// configuration.
void AchievementsPanel::refresh()
{
    const AchievementsAccess &access = host->achievements;
    bool loggedIn = access.loggedIn();
    if (loggedIn) {
        // displayName is shown here, while the stored user name and the profile link use userName.
        accountStatus->setText(tr("Logged in as %1.").arg(QString::fromStdString(access.userInfo().displayName)));
        loginButton->setText(tr("Logout"));
    } else {
        accountStatus->setText(tr("Not logged in."));
        loginButton->setText(tr("Login…"));
    }
    viewProfileButton->setEnabled(loggedIn);
    // Usable while logged out too: a login made with achievements off
    // would otherwise leave no way to turn them on from here.
    enableBox->setEnabled(true);

    // Hardcore stays unticked and disabled whatever is stored. A stored true is cleared and pushed
    // to the host once, so later refreshes find nothing to change.
    hardcoreBox->setChecked(false);
    hardcoreBox->setEnabled(false);
    if (config->hardcoreMode) {
        config->hardcoreMode = false;
        host->updateSettings();
    }
    // Logging out disables every option in loggedInOnly without changing its stored value.
    for (QWidget *widget : loggedInOnly)
        widget->setEnabled(loggedIn);
    // Always clickable, since the same button logs in and out.
    loginButton->setEnabled(true);

    bool gameLoaded = access.gameLoaded();
    // The list button needs both a login and a game whose achievements are loaded.
    viewListButton->setEnabled(loggedIn && gameLoaded);
    // The checks run in order: no game, then no login, then achievements off, else none loaded.
    // For example, a running game while logged out shows the login hint even when achievements are
    // off.
    if (!gameLoaded) {
        // A running game whose achievements are not loaded says why.
        if (!access.gameRunning())
            gameSummary->setText(tr("No game loaded."));
        else if (!loggedIn)
            gameSummary->setText(tr("Log in to track the running game's achievements."));
        else if (!config->achievementsEnabled)
            gameSummary->setText(tr("Achievements are off for the running game."));
        else
            gameSummary->setText(tr("No achievements loaded for the running game."));
    } else {
        // Filled in one arg call, so a title holding "%2" is not replaced.
        AchievementsGameInfo game = access.gameSummary();
        gameSummary->setText(tr("%1 -- %2 of %3 achievements unlocked.")
                                 .arg(QString::fromStdString(game.title), QString::number(game.unlockedAchievements),
                                      QString::number(game.coreAchievements)));
    }
}

// Each time the page appears, the widgets are reloaded from the configuration before refresh, so
// changes made elsewhere while it was hidden show up.
void AchievementsPanel::showEvent(QShowEvent *event)
{
    apply.load();
    // The duration box may have limited the stored value to its range.
    apply.keepShownValues();
    refresh();
    // Started after the first refresh, so the page is current at once rather than after 500 ms.
    refreshTimer->start();
    QWidget::showEvent(event);
}

// Stops the polling; refresh does not run from the timer again until the page is next shown.
void AchievementsPanel::hideEvent(QHideEvent *event)
{
    refreshTimer->stop();
    QWidget::hideEvent(event);
}

// The current login state, not the button text, decides which branch runs.
void AchievementsPanel::loginOrLogout()
{
    if (host->achievements.loggedIn()) {
        host->achievements.logout();
        // The next start must not log in from the stored token.
        config->username.clear();
        config->apiToken.clear();
    } else {
        // exec returns once the dialog is accepted after a successful login or is rejected. The
        // refresh below then shows whichever state resulted.
        AchievementsLoginDialog dialog(this, &host->achievements, config);
        dialog.exec();
    }
    // Runs after both branches, so the button text and enabled states match at once rather than at
    // the next timer tick.
    refresh();
}

void AchievementsPanel::viewProfile()
{
    AchievementsUserInfo user = host->achievements.userInfo();
    // No page is opened unless userInfo reports a valid user.
    if (!user.valid)
        return;
    // The name is the service's, but it is still encoded as one path part.
    QUrl url(kAchievementsSite);
    // setPath replaces the site's path. toPercentEncoding escapes every character except
    // unreserved ones, so a name holding "/" or "?" stays in one path part; for example, "a b"
    // becomes /user/a%20b.
    url.setPath("/user/" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(user.userName))));
    host->openUrl(url);
}

void AchievementsPanel::viewAchievementList()
{
    // The dialog is filled once as it is built, so it shows the state from the moment the button
    // was pressed.
    AchievementsListDialog dialog(this, &host->achievements);
    dialog.exec();
}
