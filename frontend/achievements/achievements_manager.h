// Stand-in for the achievements client until it is built: no server is
// reached, nothing is unlocked; only the hardcore switch is kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class AchievementsManager {
public:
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
