// The client's events as on-screen notifications, the summary shown when a
// game has been loaded, and the badges beside them.
#include <algorithm>
#include <cstdint>
#include <string>

#include "achievements_internal.h"
#include "achievements_network.h"
#include "bridge/core_settings.h"
#include "host/cartridge.h"
#include "host/video.h"
#include "rc_api_runtime.h"
#include "rc_client.h"

// Seconds become frames at the loaded game's rate, with 60 used when that rate is zero or
// negative, and negative seconds count as 0. For example 5 seconds at 60 frames per second gives
// 300 frames, and -2 seconds gives 0.
int64_t achievementsLifetimeFrames(int64_t seconds)
{
    const int64_t rate = CrvGameFrameRate() > 0 ? CrvGameFrameRate() : 60;
    return std::max<int64_t>(seconds, 0) * rate;
}

void AchievementsManager::showNotification(const std::string &message, int64_t seconds)
{
    // Any badge still on screen is cleared first. Callers that show a badge fetch it after this
    // call, because the other order would wipe a badge that the cache supplies at once.
    CrvClearOSDImage();
    // The message queue takes its lifetime from the core's default.
    const int64_t frames = std::min<int64_t>(achievementsLifetimeFrames(seconds), INT32_MAX);
    // The default is saved and put back right after queuing, so other messages keep their own
    // lifetime. The frame count was capped at INT32_MAX above, so the cast to uint32_t keeps its
    // value.
    const uint32_t saved = CoreSettings.DefaultMessageFrames;
    CoreSettings.DefaultMessageFrames = static_cast<uint32_t>(frames);
    CrvQueueInfoMessage(message.c_str(), 0);
    CoreSettings.DefaultMessageFrames = saved;
}

void achievementsEventHandler(const rc_client_event_t *event, rc_client_t *client)
{
    // The manager is recovered from the client's userdata. A null event, or a client with no
    // manager, is ignored.
    AchievementsManager *m = AchievementsManager::Internal::of(client);
    if (!event || !m)
        return;
    AchievementsManager::Internal::handleEvent(*m, *event);
}

void AchievementsManager::Internal::handleEvent(AchievementsManager &m, const rc_client_event_t &event)
{
    // Every message of an event uses the configured duration. With 0 the lifetime comes out at 0
    // frames.
    const int64_t seconds = m.notificationDuration;
    const rc_client_achievement_t *a = event.achievement;
    const rc_client_leaderboard_t *lb = event.leaderboard;
    // Maps a null title to an empty string, so a title is never turned into a std::string from a
    // null pointer.
    auto title = [](const char *t) { return std::string(t ? t : ""); };
    // Flagged before the switch for every event type, so the next refresh re-reads unlock counts
    // and the game state whatever the event changed.
    markStale(m);

    switch (event.type) {
    case RC_CLIENT_EVENT_ACHIEVEMENT_TRIGGERED:
        if (a && m.unlockNotifications) {
            m.showNotification("Achievement Unlocked: " + title(a->title), seconds);
            // Fetched after the message, so the badge found or downloaded appears beside it.
            m.fetchImage(a->badge_name, nullptr, RC_IMAGE_TYPE_ACHIEVEMENT);
            if (m.unlockSound)
                m.unlockSound();
        }
        break;
    case RC_CLIENT_EVENT_LEADERBOARD_STARTED:
        if (lb && m.leaderboardNotifications)
            m.showNotification("Leaderboard attempt started: " + title(lb->title), seconds);
        break;
    case RC_CLIENT_EVENT_LEADERBOARD_FAILED:
        if (lb && m.leaderboardNotifications)
            m.showNotification("Leaderboard attempt failed: " + title(lb->title), seconds);
        break;
    case RC_CLIENT_EVENT_LEADERBOARD_SUBMITTED:
        if (lb && m.leaderboardNotifications) {
            std::string message = "Leaderboard submitted: " + title(lb->title);
            // The tracker value is appended only when present and non-empty, as in "Leaderboard
            // submitted: Stage 1 -- 01:23". Otherwise the title stands alone.
            if (lb->tracker_value && *lb->tracker_value)
                message += std::string(" -- ") + lb->tracker_value;
            m.showNotification(message, seconds);
        }
        break;
    case RC_CLIENT_EVENT_ACHIEVEMENT_CHALLENGE_INDICATOR_SHOW:
        if (a && m.challengeIndicators)
            m.showNotification("Challenge: " + title(a->title), seconds);
        break;
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_SHOW:
    case RC_CLIENT_EVENT_ACHIEVEMENT_PROGRESS_INDICATOR_UPDATE:
        if (a && m.progressIndicators)
            m.showNotification(title(a->title) + ": " + a->measured_progress, seconds);
        break;
    case RC_CLIENT_EVENT_LEADERBOARD_TRACKER_SHOW:
    case RC_CLIENT_EVENT_LEADERBOARD_TRACKER_UPDATE:
        if (event.leaderboard_tracker && m.leaderboardTrackers)
            m.showNotification(event.leaderboard_tracker->display, seconds);
        break;
    case RC_CLIENT_EVENT_LEADERBOARD_TRACKER_HIDE:
        if (m.leaderboardTrackers)
            CrvClearInfoMessages();
        break;
    case RC_CLIENT_EVENT_RESET:
        // Set whatever the notification switch says. The owner takes it with takeResetRequest and
        // resets the machine.
        m.resetRequested = true;
        if (m.unlockNotifications)
            m.showNotification("Hardcore Mode enabled -- resetting game.", seconds);
        break;
    case RC_CLIENT_EVENT_GAME_COMPLETED:
        if (m.unlockNotifications)
            m.showNotification("Congratulations! All achievements unlocked.", seconds);
        break;
    case RC_CLIENT_EVENT_SERVER_ERROR:
        if (event.server_error)
            m.showNotification("RetroAchievements error: " + title(event.server_error->error_message), seconds);
        break;
    default: break;
    }
}

std::string achievementsGameSummaryText(rc_client_t *client)
{
    // Zero-initialized so that, when the client fills nothing in, the counts read 0 and the
    // no-achievements line is chosen.
    rc_client_user_game_summary_t summary{};
    rc_client_get_user_game_summary(client, &summary);
    const rc_client_game_t *game = rc_client_get_game_info(client);
    std::string message;
    if (game && game->title)
        message = std::string(game->title) + "\n";
    if (summary.num_core_achievements > 0) {
        // For example, 3 of 10 unlocked worth 25 of 100 points gives "You have earned 3 of 10
        // achievements, and 25 of 100 points."
        message += "You have earned " + std::to_string(summary.num_unlocked_achievements) + " of " +
                   std::to_string(summary.num_core_achievements) + " achievements, and " +
                   std::to_string(summary.points_unlocked) + " of " + std::to_string(summary.points_core) + " points.";
        if (rc_client_has_leaderboards(client) && !rc_client_get_hardcore_enabled(client))
            message += "\nLeaderboards are DISABLED because Hardcore Mode is off.";
    } else {
        message += "This game has no achievements.";
    }
    return message;
}

void achievementsGameLoadedCallback(int result, const char *errorMessage, rc_client_t *, void *userdata)
{
    if (auto *m = static_cast<AchievementsManager *>(userdata))
        AchievementsManager::Internal::gameLoaded(*m, result, errorMessage);
}

void AchievementsManager::Internal::gameLoaded(AchievementsManager &m, int result, const char *errorMessage)
{
    markStale(m);
    if (result != RC_OK) {
        // The server's message is kept when it is non-empty, otherwise the library's text for the
        // result code. No summary follows a failure.
        m.setLastError(errorMessage && *errorMessage ? errorMessage : rc_error_str(result));
        return;
    }
    m.setLastError({});
    if (!m.rcClient)
        return;
    // The summary stays a little shorter than the events, but at least a second.
    m.showNotification(achievementsGameSummaryText(m.rcClient), std::max(m.notificationDuration, 2) - 1);
    // With the default 5 seconds the summary lasts 4, and with 0 or 1 it lasts 1. The game badge
    // is fetched after the summary so that the summary's clearing of the screen image cannot
    // remove it.
    if (const rc_client_game_t *game = rc_client_get_game_info(m.rcClient))
        m.fetchImage(game->badge_name, nullptr, RC_IMAGE_TYPE_GAME);
}

void AchievementsManager::fetchImage(const char *badgeName, const char *badgeUrl, int kind)
{
    std::string url;
    if (badgeUrl && *badgeUrl) {
        url = badgeUrl;
    } else if (badgeName && *badgeName) {
        // The name comes from the server and goes into the path as it is:
        // only the characters of a badge name are let through.
        const std::string name = badgeName;
        // Letters, digits, underscore and hyphen only. A name with any other character, such as a
        // slash or a dot, fetches nothing.
        const bool plain = std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
        });
        if (!plain)
            return;
        rc_api_fetch_image_request_t params{};
        params.image_name = badgeName;
        params.image_type = static_cast<uint32_t>(kind);
        rc_api_request_t request{};
        // The URL is taken only on RC_OK with a non-null URL. It is copied into url before the
        // request is destroyed.
        if (rc_api_init_fetch_image_request(&request, &params) == RC_OK && request.url)
            url = request.url;
        rc_api_destroy_request(&request);
    }
    // Built and given URLs pass the same check: https, or http to the service's own host when the
    // service itself is reached over http.
    if (url.empty() || !isAllowedBadgeUrl(url))
        return;
    // A cache hit is shown at once with no download. The pixels are four bytes each and are handed
    // over as 32-bit words.
    if (const BadgeImage *b = badgeCache.find(url)) {
        CrvSetOSDImage(reinterpret_cast<const uint32_t *>(b->pixels.data()), b->width, b->height);
        return;
    }
    // The decoded picture comes back through setPendingImage and is shown by processPending on a
    // later frame or idle step.
    network->requestImage(url, userAgent());
}

void AchievementsManager::setPendingImage(const std::string &url, std::vector<uint8_t> pixels, int32_t width,
                                          int32_t height)
{
    // Called from the decoding thread, so the fields are written under imageMutex. A picture that
    // processPending has not yet taken is overwritten, so only the newest one is shown.
    std::lock_guard<std::mutex> lock(imageMutex);
    pendingImage.url = url;
    pendingImage.pixels = std::move(pixels);
    pendingImage.width = width;
    pendingImage.height = height;
    imagePending = true;
}
