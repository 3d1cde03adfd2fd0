// The cheat, cheat-search and achievements operations of the dialogs, each
// run in the way its caller needs: under a hold on the emulation thread, or
// on that thread, blocking or queued before the next frame.
#include "emu_application.h"
#include "emu_core.h"

// Forwards the dialogs' cheat, cheat-search and achievements requests to the core. A call that
// returns the core's answer takes a Hold on the emulation thread; the Hold is a local, so it is
// released only after the return value has been built. Toggles, deletions, restore and search go
// through emuThread's own methods rather than a Hold. The achievements queries take no hold: each
// checks core->achievements for null and gives an empty or false value without it.
// cheatCodeProblem is static on the core and needs no hold either.
std::vector<EmuCore::CheatEntry> EmuApplication::cheatList()
{
    EmuThread::Hold hold = holdThread();
    return core->cheatList();
}

// The global switch is part of what is restored, so listeners are told just as after
// setCheatsEnabled.
void EmuApplication::restoreCheats(const std::vector<EmuCore::CheatEntry> &entries, bool enabled)
{
    emuThread->restoreCheats(entries, enabled);
    emit cheatsSwitched();
}

bool EmuApplication::addCheat(const std::string &description, const std::string &code)
{
    EmuThread::Hold hold = holdThread();
    return core->addCheat(description, code);
}

int EmuApplication::modifyCheat(int index, const std::string &description, const std::string &code)
{
    EmuThread::Hold hold = holdThread();
    return core->modifyCheat(index, description, code);
}

std::string EmuApplication::validateCheatCode(const std::string &code)
{
    EmuThread::Hold hold = holdThread();
    return core->validateCheatCode(code);
}

// Static, with no core instance involved, so a code can be checked without holding the emulation
// thread.
std::string EmuApplication::cheatCodeProblem(const std::string &code) { return EmuCore::cheatCodeProblem(code); }

bool EmuApplication::cheatFileKept(std::string &path, std::string &reason)
{
    EmuThread::Hold hold = holdThread();
    return core->cheatFileKept(path, reason);
}

int EmuApplication::importCheatsFromDatabase(const std::string &path)
{
    EmuThread::Hold hold = holdThread();
    return core->importCheatsFromDatabase(path);
}

void EmuApplication::enableCheat(int index) { emuThread->enableCheat(index); }

void EmuApplication::disableCheat(int index) { emuThread->disableCheat(index); }

void EmuApplication::deleteCheat(int index) { emuThread->deleteCheat(index); }

void EmuApplication::deleteAllCheats() { emuThread->deleteAllCheats(); }

void EmuApplication::disableAllCheats() { emuThread->disableAllCheats(); }

void EmuApplication::setCheatsEnabled(bool enabled)
{
    // The settings page and the file see the choice even where hardcore
    // mode keeps the cheats off.
    if (config)
        config->applyCheats = enabled;
    // The thread is given the choice as asked; hardcore mode may still keep the cheats off, so
    // cheatsEnabled can differ from config->applyCheats.
    emuThread->setCheatsEnabled(enabled);
    emit cheatsSwitched();
}

bool EmuApplication::cheatsEnabled() { return emuThread->cheatsEnabled(); }

void EmuApplication::resetCheatSearch() { emuThread->resetCheatSearch(); }

std::vector<EmuCore::SearchCandidate> EmuApplication::searchCheats(int comparison, int size, int kind, uint32_t value,
                                                                   bool isSigned)
{
    return emuThread->searchCheats(comparison, size, kind, value, isSigned);
}

void EmuApplication::achievementsLogin(const std::string &user, const std::string &password)
{
    EmuThread::Hold hold = holdThread();
    core->achievementsLogin(user, password);
}

void EmuApplication::achievementsLogout()
{
    EmuThread::Hold hold = holdThread();
    core->achievementsLogout();
}

void EmuApplication::achievementsLoadGame()
{
    EmuThread::Hold hold = holdThread();
    core->achievementsLoadGame();
}

// For calls from the user-interface thread; the emulation thread's own idle step, with no game
// active, calls the core directly without a hold.
void EmuApplication::achievementsIdle()
{
    EmuThread::Hold hold = holdThread();
    core->achievementsIdle();
}

// These getters read the manager without a hold and return false or empty defaults when there is
// no manager.
bool EmuApplication::achievementsLoginPending() const
{
    return core->achievements && core->achievements->isLoggingIn();
}

bool EmuApplication::achievementsLoggedIn() const { return core->achievements && core->achievements->isLoggedIn(); }

AchievementsUserInfo EmuApplication::achievementsUserInfo() const
{
    return core->achievements ? core->achievements->userInfo() : AchievementsUserInfo();
}

std::string EmuApplication::achievementsLoginError() const
{
    return core->achievements ? core->achievements->lastError() : std::string();
}

bool EmuApplication::achievementsGameLoaded() const { return core->achievements && core->achievements->isGameLoaded(); }

AchievementsGameInfo EmuApplication::achievementsGameSummary() const
{
    return core->achievements ? core->achievements->gameInfo() : AchievementsGameInfo();
}

std::vector<AchievementEntry> EmuApplication::achievementsList() const
{
    return core->achievements ? core->achievements->achievementList() : std::vector<AchievementEntry>();
}
