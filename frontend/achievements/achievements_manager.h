// The one object through which the program talks to the RetroAchievements
// service: it owns the rcheevos client, lets it read the emulated memory,
// carries its web requests over the network object on the user-interface
// thread, steps it once per frame and turns its events into on-screen
// notifications.
//
// Threads: the changing calls (login, logout, game load, idle, settings) run
// on the emulation thread, or on the user-interface thread while that thread
// is held. The queries (isLoggingIn, isLoggedIn, userInfo, isGameLoaded,
// gameInfo, achievementList, lastError) may be made from any thread at any
// time: they answer from copies refreshed after every frame, idle step and
// changing call, never from the client itself. A login or a game load
// finishes in a later frame or idle step, when the server's answer has come
// back; poll isLoggingIn / isGameLoaded to see it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "badge_cache.h"

struct rc_client_t;
class AchievementsNetwork;

struct AchievementsUserInfo {
    // False when nobody is logged in.
    bool valid = false;
    std::string displayName;
    std::string userName;
    // The service's access token: kept for the token store, never shown.
    std::string token;
    uint32_t score = 0;
};

struct AchievementsGameInfo {
    // False when no game is loaded.
    bool valid = false;
    std::string title;
    uint32_t coreAchievements = 0;
    uint32_t unlockedAchievements = 0;
};

struct AchievementEntry {
    uint32_t id = 0;
    std::string title;
    std::string description;
    uint32_t points = 0;
    // Unlocked in either mode.
    bool unlocked = false;
};

class AchievementsManager {
public:
    AchievementsManager();
    ~AchievementsManager();
    AchievementsManager(const AchievementsManager &) = delete;
    AchievementsManager &operator=(const AchievementsManager &) = delete;

    // Per emulated frame, and while no frame runs.
    void doFrame();
    void idle();

    // Login: the outcome shows in isLoggingIn / isLoggedIn / lastError.
    void loginWithPassword(const std::string &userName, const std::string &password);
    void loginWithToken(const std::string &userName, const std::string &token);
    void logout();
    bool isLoggingIn() const;
    bool isLoggedIn() const;
    AchievementsUserInfo userInfo() const;

    // The running game, identified from the ROM image (bytes are copied);
    // nothing while nobody is logged in.
    void loadGame(const uint8_t *rom, size_t size);
    void unloadGame();
    bool isGameLoaded() const;
    AchievementsGameInfo gameInfo() const;
    std::vector<AchievementEntry> achievementList() const;
    // Why the last login or game load failed; empty after a success.
    std::string lastError() const;

    // Hardcore: switching it on with a game loaded asks for a reset, which
    // the owner takes with takeResetRequest and carries out, then reset().
    void setHardcore(bool on);
    bool isHardcore() const;
    bool takeResetRequest();
    // After every reset of the emulated machine.
    void reset();

    void setSpectatorMode(bool on);
    void setEncoreMode(bool on);
    void setTrackUnofficial(bool on);
    void setNotifications(bool on);
    void setLeaderboardNotifications(bool on);
    void setLeaderboardTrackers(bool on);
    void setProgressIndicators(bool on);
    void setChallengeIndicators(bool on);
    // Seconds, kept within 0-30; 0 shows no event messages.
    void setNotificationDuration(int seconds);

    // Played for every unlock shown; runs inside the client call, so it
    // must return at once.
    void setUnlockSound(std::function<void()> play);

    // The service's address ("host" or "scheme://host:port"); the real
    // service when never set.
    void setHost(const std::string &host);
    // How long one transfer may take before it ends as failed.
    void setTransferTimeout(int milliseconds);

    // The user-agent header of every request.
    std::string userAgent() const;

    // Network side: a finished request (status 0 when it ended without an
    // HTTP status) and a decoded badge, both from the user-interface thread.
    void queueResponse(int32_t status, std::string body, std::string errorText, void *requestHandle);
    void setPendingImage(const std::string &url, std::vector<uint8_t> pixels, int32_t width, int32_t height);
    // Hands finished requests to the client and shows a downloaded badge.
    void processPending();
    // Shows a badge from the cache, or downloads it; kind 1 game, 2 achievement.
    void fetchImage(const char *badgeName, const char *badgeUrl, int kind);
    // Whether a badge URL may be downloaded: https, or the scheme of the
    // service itself.
    bool isAllowedBadgeUrl(const std::string &url) const;

    // What the badges kept for showing again may take: about a thousand of
    // the service's 64 by 64, or four of the largest we decode.
    static constexpr size_t kBadgeCacheBytes = size_t{16} << 20;

    // For the client's callbacks.
    rc_client_t *client() const { return rcClient; }
    struct Internal;

private:
    struct QueuedResponse {
        int32_t status;
        std::string body;
        std::string errorText;
        void *requestHandle;
    };
    struct Snapshot {
        bool loggedIn = false;
        AchievementsUserInfo user;
        bool gameLoaded = false;
        AchievementsGameInfo game;
        std::vector<AchievementEntry> list;
        bool hardcore = false;
    };

    void refreshSnapshot();
    void setLastError(const std::string &text);
    void setLoggingIn(bool on);
    void showNotification(const std::string &text, int64_t seconds);

    rc_client_t *rcClient = nullptr;
    std::unique_ptr<AchievementsNetwork> network;
    std::string lastErrorText;
    bool loggingIn = false;
    bool resetRequested = false;
    bool unlockNotifications = true;
    bool leaderboardNotifications = true;
    bool leaderboardTrackers = true;
    bool progressIndicators = true;
    bool challengeIndicators = true;
    int notificationDuration = 5;
    std::function<void()> unlockSound;
    std::string serviceScheme = "https";
    std::string serviceHost;

    std::mutex responseMutex;
    std::vector<QueuedResponse> responses;
    // Every request handed out and not yet completed, freed with the
    // manager when its answer never came.
    std::unordered_set<void *> liveRequests;
    std::mutex imageMutex;
    bool imagePending = false;
    BadgeImage pendingImage;
    BadgeCache badgeCache{kBadgeCacheBytes};

    // Guards the fields the queries read, written by the emulation side.
    mutable std::mutex stateMutex;
    Snapshot snapshot;
    bool snapshotStale = true;
};
