// The achievements manager: the client's lifetime, the emulated memory it
// reads, login, the running game, the switches, and the copies the queries
// answer from.
#include "achievements_manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>

#include "achievements_internal.h"
#include "achievements_network.h"
#include "bridge/hooks.h"
#include "host/cartridge.h"
#include "rc_client.h"

namespace {
// The client's console number for the Super Nintendo.
constexpr uint32_t kConsoleSNES = 3;
// Client addresses below this value read work RAM. Addresses from it upward read battery RAM from
// its offset 0.
constexpr uint32_t kWorkRAMSize = 0x20000;

// A null string field from the client becomes an empty std::string.
std::string text(const char *s) { return s ? s : ""; }
}  // namespace

AchievementsManager::AchievementsManager()
{
    // The userdata set next lets Internal::of find this manager inside each callback. When
    // creation fails, every call guarded by rcClient does nothing.
    rcClient = rc_client_create(achievementsReadMemory, achievementsServerCall);
    if (rcClient) {
        rc_client_set_userdata(rcClient, this);
        rc_client_set_event_handler(rcClient, achievementsEventHandler);
        // Errors and warnings only: the informational levels would spell
        // out every request.
        rc_client_enable_logging(rcClient, RC_CLIENT_LOG_LEVEL_WARN, achievementsLogMessage);
        // Hardcore starts off and is switched on only through setHardcore.
        rc_client_set_hardcore_enabled(rcClient, 0);
    }
    network = std::make_unique<AchievementsNetwork>(this);
    // snapshotStale starts true, so this first refresh builds the initial snapshot.
    refreshSnapshot();
}

AchievementsManager::~AchievementsManager()
{
    // The client goes first, so no callback can reach the manager while it is torn down. The
    // network follows; its destructor waits for a decode in progress, which may still call
    // setPendingImage on this manager.
    if (rcClient)
        rc_client_destroy(rcClient);
    rcClient = nullptr;
    badgeCache.clear();
    // What never completed is freed without its completion: the client that
    // waited for it is gone.
    network.reset();
    {
        std::lock_guard<std::mutex> lock(responseMutex);
        // Handles still live include those whose answers were queued but never processed. The
        // queued responses are then dropped without their pointers being used.
        for (void *handle : liveRequests)
            delete static_cast<RequestHandle *>(handle);
        liveRequests.clear();
        responses.clear();
    }
}

uint32_t achievementsReadMemory(uint32_t address, uint8_t *destination, uint32_t count, rc_client_t *)
{
    if (!destination || count == 0)
        return 0;
    const uint8_t *source = nullptr;
    uint32_t n = 0;
    if (address < kWorkRAMSize) {
        // Reads stop at the end of work RAM and do not run on into battery RAM. For example
        // address 0x1FFFE with count 4 copies 2 bytes.
        n = std::min(kWorkRAMSize - address, count);
        source = CrvWorkRAM() + address;
    } else {
        uint64_t size = 0;
        const uint8_t *batteryRAM = CrvBatteryRAM(size);
        const uint64_t offset = uint64_t{address} - kWorkRAMSize;
        // Out of range, or with no battery RAM, nothing is copied and 0 is returned. For example,
        // with 0x2000 bytes of battery RAM, address 0x21FFF with count 4 copies 1 byte.
        if (!batteryRAM || offset >= size)
            return 0;
        n = static_cast<uint32_t>(std::min<uint64_t>(size - offset, count));
        source = batteryRAM + offset;
    }
    std::memcpy(destination, source, n);
    return n;
}

std::string achievementsRedactSecrets(const std::string &text)
{
    // Request parameters that carry the password or the token, in a URL or
    // a form body quoted in a message.
    static const std::regex secret(R"(((?:^|[?&\s])(?:p|t|password|token)=)[^&\s]*)", std::regex::icase);
    return std::regex_replace(text, secret, "$1***");
}

void achievementsLogMessage(const char *message, const rc_client_t *)
{
    if (!message)
        return;
    // To the log only: the library's warnings are not for the screen.
    CrvLog("%s", achievementsRedactSecrets(message).c_str());
}

void AchievementsManager::Internal::markStale(AchievementsManager &m)
{
    std::lock_guard<std::mutex> lock(m.stateMutex);
    // Only flags the snapshot. The copies change at the next refreshSnapshot.
    m.snapshotStale = true;
}

void AchievementsManager::setLastError(const std::string &value)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    // Redacted like the log, so a password or token parameter quoted in an error text never
    // reaches lastError.
    lastErrorText = achievementsRedactSecrets(value);
}

void AchievementsManager::setLoggingIn(bool on)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    loggingIn = on;
    // Marks the snapshot stale as well, so the login state and the user it produced are refreshed
    // together.
    snapshotStale = true;
}

void AchievementsManager::refreshSnapshot()
{
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // The flag is tested and cleared under the lock, but the client is read without it. If
        // markStale runs during the build, the flag is set again and the next refresh rebuilds.
        if (!snapshotStale)
            return;
        snapshotStale = false;
    }
    Snapshot next;
    if (rcClient) {
        if (const rc_client_user_t *user = rc_client_get_user_info(rcClient)) {
            // Without user info, loggedIn and user.valid keep their false defaults.
            next.loggedIn = true;
            next.user.valid = true;
            next.user.displayName = text(user->display_name);
            next.user.userName = text(user->username);
            next.user.token = text(user->token);
            next.user.score = user->score;
        }
        next.hardcore = rc_client_get_hardcore_enabled(rcClient) != 0;
        next.gameLoaded = rc_client_is_game_loaded(rcClient) != 0;
        // A game half-way through its load has a record but no list yet:
        // both are shown once it is loaded.
        const rc_client_game_t *game = next.gameLoaded ? rc_client_get_game_info(rcClient) : nullptr;
        if (game) {
            rc_client_user_game_summary_t summary{};
            rc_client_get_user_game_summary(rcClient, &summary);
            next.game.valid = true;
            next.game.title = text(game->title);
            next.game.coreAchievements = summary.num_core_achievements;
            next.game.unlockedAchievements = summary.num_unlocked_achievements;
        }
        if (next.gameLoaded) {
            rc_client_achievement_list_t *list =
                rc_client_create_achievement_list(rcClient, RC_CLIENT_ACHIEVEMENT_CATEGORY_CORE_AND_UNOFFICIAL,
                                                  RC_CLIENT_ACHIEVEMENT_LIST_GROUPING_LOCK_STATE);
            if (list) {
                for (uint32_t b = 0; b < list->num_buckets; b++) {
                    const rc_client_achievement_bucket_t &bucket = list->buckets[b];
                    for (uint32_t i = 0; i < bucket.num_achievements; i++) {
                        const rc_client_achievement_t *a = bucket.achievements[i];
                        // Any unlock state other than none counts as unlocked, so softcore and
                        // hardcore unlocks both read true.
                        next.list.push_back({a->id, text(a->title), text(a->description), a->points,
                                             a->unlocked != RC_CLIENT_ACHIEVEMENT_UNLOCKED_NONE});
                    }
                }
                // Freed once each entry's strings have been copied into the snapshot.
                rc_client_destroy_achievement_list(list);
            }
        }
    }
    std::lock_guard<std::mutex> lock(stateMutex);
    // Published whole under the lock, so a query sees either the previous snapshot or the new one,
    // never a mix.
    snapshot = std::move(next);
}

void AchievementsManager::doFrame()
{
    // Completions are handed to the client first, so a login or game load answered since the last
    // step takes effect before this frame is processed.
    processPending();
    if (rcClient && rc_client_is_game_loaded(rcClient))
        rc_client_do_frame(rcClient);
    refreshSnapshot();
}

void AchievementsManager::idle()
{
    // Lets the client go on with its own work while no frames run, with queued answers handed over
    // first.
    processPending();
    if (rcClient)
        rc_client_idle(rcClient);
    refreshSnapshot();
}

void AchievementsManager::loginWithPassword(const std::string &userName, const std::string &password)
{
    if (!rcClient)
        return;
    setLastError({});
    // Set before the request begins, so a query never sees a login that is neither in progress nor
    // finished.
    setLoggingIn(true);
    rc_client_begin_login_with_password(rcClient, userName.c_str(), password.c_str(), achievementsLoginCallback, this);
    refreshSnapshot();
}

void AchievementsManager::loginWithToken(const std::string &userName, const std::string &token)
{
    if (!rcClient)
        return;
    setLastError({});
    setLoggingIn(true);
    rc_client_begin_login_with_token(rcClient, userName.c_str(), token.c_str(), achievementsLoginCallback, this);
    refreshSnapshot();
}

void achievementsLoginCallback(int result, const char *errorMessage, rc_client_t *, void *userdata)
{
    if (auto *m = static_cast<AchievementsManager *>(userdata))
        AchievementsManager::Internal::loginDone(*m, result, errorMessage);
}

void AchievementsManager::Internal::loginDone(AchievementsManager &m, int result, const char *errorMessage)
{
    if (result == RC_OK)
        m.setLastError({});
    else
        m.setLastError(errorMessage && *errorMessage ? errorMessage : rc_error_str(result));
    // The user is published before the login ends, so that no query sees
    // a finished login without its outcome.
    markStale(m);
    m.refreshSnapshot();
    // For example, a rejected password leaves lastError set and isLoggedIn false before
    // isLoggingIn turns false.
    m.setLoggingIn(false);
}

void AchievementsManager::logout()
{
    if (!rcClient)
        return;
    rc_client_logout(rcClient);
    Internal::markStale(*this);
    refreshSnapshot();
}

bool AchievementsManager::isLoggingIn() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return loggingIn;
}

bool AchievementsManager::isLoggedIn() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return snapshot.loggedIn;
}

AchievementsUserInfo AchievementsManager::userInfo() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return snapshot.user;
}

void AchievementsManager::loadGame(const uint8_t *rom, size_t size)
{
    // Nothing goes to the service before a login: identifying the game
    // would send its hash for an answer the client cannot use. The login
    // loads the running game once it has succeeded.
    if (!rcClient || !rc_client_get_user_info(rcClient))
        return;
    // The game is identified from the ROM bytes; no file path is given. It is loaded on a later
    // step, when the answer arrives.
    rc_client_begin_identify_and_load_game(rcClient, kConsoleSNES, nullptr, rom, size, achievementsGameLoadedCallback,
                                           this);
    Internal::markStale(*this);
    refreshSnapshot();
}

void AchievementsManager::unloadGame()
{
    if (!rcClient)
        return;
    rc_client_unload_game(rcClient);
    Internal::markStale(*this);
    refreshSnapshot();
}

bool AchievementsManager::isGameLoaded() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return snapshot.gameLoaded;
}

AchievementsGameInfo AchievementsManager::gameInfo() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return snapshot.game;
}

std::vector<AchievementEntry> AchievementsManager::achievementList() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return snapshot.list;
}

std::string AchievementsManager::lastError() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return lastErrorText;
}

void AchievementsManager::setHardcore(bool on)
{
    if (!rcClient)
        return;
    // With a game loaded the client raises its reset event in this call.
    rc_client_set_hardcore_enabled(rcClient, on ? 1 : 0);
    // A reset event raised inside the call above has already set resetRequested through
    // handleEvent.
    Internal::markStale(*this);
    refreshSnapshot();
}

bool AchievementsManager::isHardcore() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return snapshot.hardcore;
}

bool AchievementsManager::takeResetRequest()
{
    // Read and cleared, so each request is taken once; it returns false when none is waiting.
    bool requested = resetRequested;
    resetRequested = false;
    return requested;
}

void AchievementsManager::reset()
{
    if (rcClient)
        rc_client_reset(rcClient);
}

void AchievementsManager::setSpectatorMode(bool on)
{
    if (rcClient)
        rc_client_set_spectator_mode_enabled(rcClient, on ? 1 : 0);
}

void AchievementsManager::setEncoreMode(bool on)
{
    if (rcClient)
        rc_client_set_encore_mode_enabled(rcClient, on ? 1 : 0);
}

void AchievementsManager::setTrackUnofficial(bool on)
{
    if (rcClient)
        rc_client_set_unofficial_enabled(rcClient, on ? 1 : 0);
}

void AchievementsManager::setNotifications(bool on) { unlockNotifications = on; }
void AchievementsManager::setLeaderboardNotifications(bool on) { leaderboardNotifications = on; }
void AchievementsManager::setLeaderboardTrackers(bool on) { leaderboardTrackers = on; }
void AchievementsManager::setProgressIndicators(bool on) { progressIndicators = on; }
void AchievementsManager::setChallengeIndicators(bool on) { challengeIndicators = on; }

void AchievementsManager::setNotificationDuration(int seconds)
{
    // A hand-edited file must not give a lifetime of years, nor a negative one.
    notificationDuration = std::clamp(seconds, 0, 30);
}

void AchievementsManager::setUnlockSound(std::function<void()> play) { unlockSound = std::move(play); }

void AchievementsManager::setHost(const std::string &host)
{
    if (!rcClient)
        return;
    rc_client_set_host(rcClient, host.empty() ? nullptr : host.c_str());
    size_t scheme = host.find("://");
    serviceScheme = host.empty() ? "https" : scheme == std::string::npos ? "http" : host.substr(0, scheme);
    std::transform(serviceScheme.begin(), serviceScheme.end(), serviceScheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    serviceHost = host;
}

// The same timeout bounds server calls and badge downloads, both the silence between data and the
// whole transfer.
void AchievementsManager::setTransferTimeout(int milliseconds) { network->setTransferTimeout(milliseconds); }
