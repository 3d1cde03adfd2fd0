// The cheat, cheat-search and achievements operations of the dialogs, each
// run on the emulation thread in the way its caller needs: under
// suspension, blocking, or queued before the next frame.
#include "emu_application.h"
#include "emu_core.h"
#include "services/frontend_services.h"

std::vector<EmuCore::CheatEntry> EmuApplication::cheatList()
{
    suspendThread();
    auto list = core->cheatList();
    unsuspendThread();
    return list;
}

void EmuApplication::restoreCheats(const std::vector<EmuCore::CheatEntry> &entries, bool enabled)
{
    EmuCore *bridge = core;
    runOnThread([bridge, entries, enabled] { bridge->restoreCheats(entries, enabled); }, true);
}

bool EmuApplication::addCheat(const std::string &description, const std::string &code)
{
    suspendThread();
    bool ok = core->addCheat(description, code);
    unsuspendThread();
    return ok;
}

int EmuApplication::modifyCheat(int index, const std::string &description, const std::string &code)
{
    suspendThread();
    int result = core->modifyCheat(index, description, code);
    unsuspendThread();
    return result;
}

std::string EmuApplication::validateCheatCode(const std::string &code)
{
    suspendThread();
    std::string canonical = core->validateCheatCode(code);
    unsuspendThread();
    return canonical;
}

int EmuApplication::importCheatsFromDatabase(const std::string &path)
{
    suspendThread();
    int result = core->importCheatsFromDatabase(path);
    unsuspendThread();
    return result;
}

void EmuApplication::enableCheat(int index)
{
    runOnThread([index] { CrvActivateCheatGroup(index); }, false);
}

void EmuApplication::disableCheat(int index)
{
    runOnThread([index] { CrvDeactivateCheatGroup(index); }, false);
}

void EmuApplication::deleteCheat(int index)
{
    runOnThread([index] { CrvRemoveCheatGroup(index); }, false);
}

void EmuApplication::deleteAllCheats()
{
    runOnThread([] { CrvRemoveAllCheatGroups(); }, false);
}

void EmuApplication::disableAllCheats()
{
    EmuCore *bridge = core;
    runOnThread([bridge] { bridge->disableAllCheats(); }, false);
}

void EmuApplication::setCheatsEnabled(bool enabled)
{
    // The settings page and the file see the choice even where hardcore
    // mode keeps the cheats off.
    if (config)
        config->applyCheats = enabled;
    EmuCore *bridge = core;
    runOnThread([bridge, enabled] { bridge->setCheatsEnabled(enabled); }, false);
}

bool EmuApplication::cheatsEnabled()
{
    bool on = false;
    EmuCore *bridge = core;
    runOnThread([bridge, &on] { on = bridge->cheatsEnabled(); }, true);
    return on;
}

void EmuApplication::resetCheatSearch()
{
    runOnThread([] { CrvCheatSearchReset(Cheat.Search); }, true);
}

std::vector<EmuCore::SearchCandidate> EmuApplication::searchCheats(int comparison, int size, int kind, uint32_t value,
                                                                   bool isSigned)
{
    std::vector<EmuCore::SearchCandidate> result;
    EmuCore *bridge = core;
    runOnThread([&] { result = bridge->searchCheats(comparison, size, kind, value, isSigned); }, true);
    return result;
}

void EmuApplication::achievementsLogin(const std::string &user, const std::string &password)
{
    suspendThread();
    core->achievementsLogin(user, password);
    unsuspendThread();
}

void EmuApplication::achievementsLogout()
{
    suspendThread();
    core->achievementsLogout();
    unsuspendThread();
}

void EmuApplication::achievementsLoadGame()
{
    suspendThread();
    core->achievementsLoadGame();
    unsuspendThread();
}

void EmuApplication::achievementsIdle()
{
    suspendThread();
    core->achievementsIdle();
    unsuspendThread();
}

bool EmuApplication::achievementsLoginPending() const
{
    return core->achievements && core->achievements->isLoggingIn();
}

bool EmuApplication::achievementsLoggedIn() const { return core->achievements && core->achievements->isLoggedIn(); }

std::optional<AchievementsManager::UserInfo> EmuApplication::achievementsUserInfo() const
{
    return core->achievements ? core->achievements->userInfo() : std::nullopt;
}

std::string EmuApplication::achievementsLoginError() const
{
    return core->achievements ? core->achievements->lastError() : std::string();
}

bool EmuApplication::achievementsGameLoaded() const { return core->achievements && core->achievements->isGameLoaded(); }

std::optional<AchievementsManager::GameInfo> EmuApplication::achievementsGameSummary() const
{
    return core->achievements ? core->achievements->gameInfo() : std::nullopt;
}

std::vector<AchievementsManager::Achievement> EmuApplication::achievementsList() const
{
    return core->achievements ? core->achievements->achievementList() : std::vector<AchievementsManager::Achievement>();
}
