/*
 * Builds an AchievementsAccess in which each call forwards to the given application. Every lambda
 * captures only the application pointer, so the application must outlive the returned object and
 * every copy of it.
 */
#include "achievements_access.h"

#include "app/emu_application.h"
#include "app/emu_core.h"

AchievementsAccess AchievementsAccess::forApplication(EmuApplication *app)
{
    AchievementsAccess access;
    access.login = [app](const std::string &user, const std::string &password) {
        app->achievementsLogin(user, password);
    };
    access.logout = [app] { app->achievementsLogout(); };
    access.loadGame = [app] { app->achievementsLoadGame(); };
    access.idle = [app] { app->achievementsIdle(); };
    access.loginPending = [app] { return app->achievementsLoginPending(); };
    access.loggedIn = [app] { return app->achievementsLoggedIn(); };
    access.userInfo = [app] { return app->achievementsUserInfo(); };
    access.loginError = [app] { return app->achievementsLoginError(); };
    access.gameLoaded = [app] { return app->achievementsGameLoaded(); };
    // Unlike the other calls, this one reads the core's atomic gameActive flag directly rather
    // than asking the achievements side.
    access.gameRunning = [app] { return app->core->gameActive.load(); };
    access.gameSummary = [app] { return app->achievementsGameSummary(); };
    access.list = [app] { return app->achievementsList(); };
    return access;
}
