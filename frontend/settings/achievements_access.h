// What the achievements dialogs and the settings page ask of the program:
// the application's achievements calls, which hold the emulation thread
// around every call that changes the client. Each call answers "nobody
// logged in, no game" until it is filled in; tests fill it with fakes.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "achievements/achievements_manager.h"

// The service's web site: the login help, the profile page and the
// sign-up link.
inline constexpr const char *kAchievementsSite = "https://retroachievements.org";

struct AchievementsAccess {
    std::function<void(const std::string &user, const std::string &password)> login = [](const std::string &,
                                                                                         const std::string &) {};
    std::function<void()> logout = [] {};
    // Identifies the running game when achievements are on and none is.
    std::function<void()> loadGame = [] {};
    // One idle step: hands finished replies to the client.
    std::function<void()> idle = [] {};
    std::function<bool()> loginPending = [] { return false; };
    std::function<bool()> loggedIn = [] { return false; };
    std::function<AchievementsUserInfo()> userInfo = [] { return AchievementsUserInfo{}; };
    std::function<std::string()> loginError = [] { return std::string(); };
    std::function<bool()> gameLoaded = [] { return false; };
    // Whether the emulator runs a game, whatever the achievements side knows of it.
    std::function<bool()> gameRunning = [] { return false; };
    std::function<AchievementsGameInfo()> gameSummary = [] { return AchievementsGameInfo{}; };
    std::function<std::vector<AchievementEntry>()> list = [] { return std::vector<AchievementEntry>(); };
};
