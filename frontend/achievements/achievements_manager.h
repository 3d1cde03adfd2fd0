// Stand-in for the achievements client until it is built: no server is
// reached, nothing is unlocked; only the hardcore switch is kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AchievementsUserInfo {
    bool valid = false;
    std::string displayName, userName, token;
    uint32_t score = 0;
};
struct AchievementsGameInfo {
    bool valid = false;
    std::string title;
    uint32_t coreAchievements = 0, unlockedAchievements = 0;
};
struct AchievementEntry {
    uint32_t id = 0;
    std::string title, description;
    uint32_t points = 0;
    bool unlocked = false;
};
class AchievementsManager {
public:
    struct UserInfo {
        std::string displayName, userName, token;
        int score = 0;
    };
    struct GameInfo {
        std::string title;
        int earned = 0, total = 0;
    };
    struct Achievement {
        std::string title, description;
        bool unlocked = false;
    };

    void loginWithPassword(const std::string &, const std::string &) {}
    void logout() {}
    AchievementsUserInfo userInfo() const { return {}; }
    std::string lastError() const { return {}; }
    AchievementsGameInfo gameInfo() const { return {}; }
    std::vector<AchievementEntry> achievementList() const { return {}; }
    void doFrame() {}
    void idle() {}
    void loginWithToken(const std::string &, const std::string &) {}
    void loadGame(const uint8_t *, size_t) {}
    void unloadGame() {}
    bool isLoggingIn() const { return false; }
    bool isLoggedIn() const { return false; }
    bool isGameLoaded() const { return false; }
    bool isHardcore() const { return hardcore; }
    void setHardcore(bool on) { hardcore = on; }
    bool takeResetRequest() { return false; }
    void reset() {}

private:
    bool hardcore = false;
};
