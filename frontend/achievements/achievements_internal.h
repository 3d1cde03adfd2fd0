// The rcheevos client's callbacks, and what the manager's files share; the
// tests call the callbacks directly with records of their own.
#pragma once
#include <cstdint>
#include <string>

#include "achievements_manager.h"
#include "rc_client.h"

uint32_t achievementsReadMemory(uint32_t address, uint8_t *destination, uint32_t count, rc_client_t *client);
void achievementsLogMessage(const char *message, const rc_client_t *client);
void achievementsServerCall(const rc_api_request_t *request, rc_client_server_callback_t callback, void *callbackData,
                            rc_client_t *client);
void achievementsEventHandler(const rc_client_event_t *event, rc_client_t *client);
void achievementsLoginCallback(int result, const char *errorMessage, rc_client_t *client, void *userdata);
void achievementsGameLoadedCallback(int result, const char *errorMessage, rc_client_t *client, void *userdata);

// The lifetime in frames of a message shown for `seconds` at the loaded
// cartridge's frame rate (60 when none is loaded).
int64_t achievementsLifetimeFrames(int64_t seconds);
// The summary shown when a game has been identified and loaded.
std::string achievementsGameSummaryText(rc_client_t *client);
// A log line with every token and password parameter blanked out.
std::string achievementsRedactSecrets(const std::string &text);

// One server call waiting for its answer.
struct RequestHandle {
    rc_client_server_callback_t callback;
    void *callbackData;
};

struct AchievementsManager::Internal {
    static AchievementsManager *of(const rc_client_t *client)
    {
        return client ? static_cast<AchievementsManager *>(rc_client_get_userdata(client)) : nullptr;
    }
    static void handleEvent(AchievementsManager &m, const rc_client_event_t &event);
    static void loginDone(AchievementsManager &m, int result, const char *errorMessage);
    static void gameLoaded(AchievementsManager &m, int result, const char *errorMessage);
    static AchievementsNetwork *network(AchievementsManager &m) { return m.network.get(); }
    static void markStale(AchievementsManager &m);
    static size_t queuedResponses(AchievementsManager &m)
    {
        std::lock_guard<std::mutex> lock(m.responseMutex);
        return m.responses.size();
    }
    static const BadgeCache &badges(const AchievementsManager &m) { return m.badgeCache; }
    static void addRequest(AchievementsManager &m, RequestHandle *handle)
    {
        std::lock_guard<std::mutex> lock(m.responseMutex);
        m.liveRequests.insert(handle);
    }
};
