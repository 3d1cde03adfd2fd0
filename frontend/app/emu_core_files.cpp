// Loading games, the save-state slots and the game's other files.
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "emu_core.h"
#include "host/cartridge.h"
#include "host/machine.h"
#include "host/sound.h"
#include "host/states.h"
#include "host/video.h"

namespace {
// Shared by every state load that hardcore mode refuses.
constexpr const char *kLoadDisabled = "Load State is disabled in Hardcore Mode.";

// The error_code overload makes a filesystem error count as a missing file instead of throwing.
bool FileExists(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Reads the .srm file in the SRAM folder, the same name that saveSRAM and saveBatteryOnQuit write.
void LoadBatteryRAM() { CrvLoadBatteryRAM(CrvMakeROMFilename(".srm", DirSRAM).c_str()); }
}  // namespace

// The running game's battery RAM is saved before the core tries the new file. On success the
// rewind buffer is marked for setup, battery RAM and achievements are loaded for the new game, and
// a warning is kept for files without a valid header.
bool EmuCore::loadROM(const std::string &path)
{
    const bool wasActive = gameActive;
    if (wasActive)
        CrvAutoSaveSRAM();
    // A refused file leaves the running cartridge as it was: it goes on.
    if (!CrvLoadGame(path.c_str())) {
        if (!wasActive)
            achievements->unloadGame();
        // Stays false when a previous game goes on running after the refusal.
        CoreSettings.NoGameRunning = !gameActive;
        return false;
    }
    gameActive = true;
    rewindSetupPending = true;
    LoadBatteryRAM();
    if (achievementsEnabled)
        achievements->loadGame(CrvGameImage(), CrvGameImageSize());
    lastLoadLooksLikeCartridge = CrvGameLooksLikeCartridge();
    lastLoadWarning.clear();
    if (!lastLoadLooksLikeCartridge) {
        lastLoadWarning =
            CrvGetBaseName(path) + " does not look like a cartridge image (it has no valid header); it runs as it is.";
        CrvPostMessage(MsgTypeWarning, 0, lastLoadWarning.c_str());
    }
    CoreSettings.NoGameRunning = 0;
    return true;
}

// Follows loadROM's order, but only a failure has extra work: it tells a missing firmware file
// apart from a refused pair of cartridges.
bool EmuCore::loadMultiCart(const std::string &pathA, const std::string &pathB)
{
    const bool wasActive = gameActive;
    if (wasActive)
        CrvAutoSaveSRAM();
    // As with a single cartridge, a refused pair leaves the running game
    // as it was (the loader puts it back): it goes on.
    bool ok = CrvLoadGamePair(pathA.c_str(), pathB.c_str());
    if (ok) {
        gameActive = true;
        rewindSetupPending = true;
        LoadBatteryRAM();
    } else {
        std::string firmware = CrvResolveDirectory(DirBIOS) + "/STBIOS.bin";
        std::string text;
        // The firmware counts as present if it opens for reading, and only then is the failure
        // blamed on the cartridges.
        if (std::ifstream(firmware, std::ios::binary).is_open())
            text =
                "Memory.LoadMultiCart returned false (cart detection failed \u2014 check the ROM files in Slot A and "
                "Slot B are valid and that the BS-X/Sufami Turbo combination is supported).";
        else
            text =
                "Could not find STBIOS.bin for Sufami Turbo. Set the BIOS folder in Settings \u2192 Files \u2192 "
                "BIOS to the directory that contains STBIOS.bin (current lookup: " +
                firmware + ")";
        // The same text goes both to standard error and to the window as an error message.
        std::fprintf(stderr, "[multicart] %s\n", text.c_str());
        CrvPostMessage(MsgTypeError, 0, text.c_str());
    }
    CoreSettings.NoGameRunning = !gameActive;
    return ok;
}

std::string EmuCore::stateSlotFilename(int slot) { return CrvStateSlotFilename(slot); }

bool EmuCore::isStateSlotUsed(int slot) { return FileExists(stateSlotFilename(slot)); }

bool EmuCore::loadStateSlot(int slot) { return loadStateFile(stateSlotFilename(slot)); }

bool EmuCore::saveStateSlot(int slot) { return saveStateFile(stateSlotFilename(slot)); }

// The undo state is written before the load is tried, so a load that succeeds can be taken back
// with loadUndoState.
bool EmuCore::loadStateFile(const std::string &path)
{
    if (!gameActive)
        return false;
    if (isHardcore()) {
        showMessage(kLoadDisabled);
        return false;
    }
    saveUndoState();
    if (CrvLoadStateFile(path.c_str())) {
        showMessage(path + " loaded");
        return true;
    }
    std::fprintf(stderr, "Failed to load state file: %s\n", path.c_str());
    showMessage("Failed to load " + path);
    return false;
}

bool EmuCore::saveStateFile(const std::string &path)
{
    if (!gameActive)
        return false;
    if (CrvSaveStateFile(path.c_str())) {
        showMessage(path + " saved");
        return true;
    }
    std::fprintf(stderr, "Couldn't save state file: %s\n", path.c_str());
    showMessage("Failed to save " + path);
    return false;
}

// Writes the .undo file in the snapshot folder, the file loadUndoState reads; it does nothing
// without a running game.
void EmuCore::saveUndoState()
{
    if (gameActive)
        CrvSaveStateFile(CrvMakeROMFilename(".undo", DirSnapshot).c_str());
}

bool EmuCore::loadUndoState()
{
    if (isHardcore()) {
        showMessage(kLoadDisabled);
        return false;
    }
    return CrvLoadStateFile(CrvMakeROMFilename(".undo", DirSnapshot).c_str());
}

// The .oops file is loaded after the current state is saved as the undo state.
bool EmuCore::loadOopsState()
{
    if (!gameActive)
        return false;
    // Refused in hardcore mode like every other state load.
    if (isHardcore()) {
        showMessage(kLoadDisabled);
        return false;
    }
    saveUndoState();
    return CrvLoadStateFile(CrvMakeROMFilename(".oops", DirSnapshot).c_str());
}

std::string EmuCore::resumeStateFilename() { return CrvMakeROMFilename(".resume", DirSnapshot); }

bool EmuCore::hasResumeState() { return FileExists(resumeStateFilename()); }

// The core allocates the image; it is freed with delete[] on both the failure path and the success
// path. Only a result of 1 with a non-null image and positive sizes counts as success.
bool EmuCore::readStateThumbnail(int slot, std::vector<uint16_t> &pixels, int &width, int &height)
{
    std::string name = stateSlotFilename(slot);
    if (!FileExists(name))
        return false;
    uint16_t *image = nullptr;
    int w = 0, h = 0;
    int result = CrvReadStateFileScreenshot(name.c_str(), &image, &w, &h);
    if (result != 1 || !image || w <= 0 || h <= 0) {
        delete[] image;
        return false;
    }
    // The pixels are taken as w*h contiguous values: 256 by 224 copies 57344.
    pixels.assign(image, image + static_cast<size_t>(w) * h);
    delete[] image;
    width = w;
    height = h;
    return true;
}

// Both kinds of reset also restart the achievement state when achievements are on.
void EmuCore::reset()
{
    CrvSoftReset();
    if (achievementsEnabled)
        achievements->reset();
}

void EmuCore::powerCycle()
{
    CrvHardReset();
    if (achievementsEnabled)
        achievements->reset();
}

// False whenever no game is running, whatever the core reports.
bool EmuCore::hasBatteryRAM() const { return gameActive && CrvGameHasBatteryRAM(); }

bool EmuCore::saveSRAM()
{
    // Without battery RAM nothing is written, and nothing is claimed.
    if (!hasBatteryRAM())
        return false;
    std::string path = CrvMakeROMFilename(".srm", DirSRAM);
    if (!CrvSaveBatteryRAM(path.c_str()))
        return false;
    showMessage("Saved S-RAM " + CrvGetBaseName(path));
    return true;
}

// Returns true when there is nothing to save or saves are withheld. Otherwise failure gets the
// core's last noted error, or a generic text naming the file.
bool EmuCore::saveBatteryOnQuit(std::string &failure)
{
    if (!hasBatteryRAM() || CrvBatterySavesWithheld())
        return true;
    std::string path = CrvMakeROMFilename(".srm", DirSRAM);
    // Clears any old error, so the text taken after a failed save comes from this save.
    takeLastError();
    if (CrvSaveBatteryRAM(path.c_str()))
        return true;
    failure = takeLastError();
    if (failure.empty())
        failure = "The battery save " + path + " was not saved.";
    return false;
}

// The mutex is needed because the message hook can call this from whichever thread reports an
// error.
void EmuCore::noteError(const std::string &text)
{
    std::lock_guard<std::mutex> lock(errorMutex);
    lastError = text;
}

std::string EmuCore::takeLastError()
{
    std::lock_guard<std::mutex> lock(errorMutex);
    // Returns the text and leaves an empty string, so each error is taken only once.
    return std::exchange(lastError, std::string());
}

bool EmuCore::canSaveMemoryPack() const { return gameActive && CrvGameHasMemoryPack(); }

bool EmuCore::saveMemoryPack()
{
    if (!canSaveMemoryPack())
        return false;
    // An empty name means no numbered file name was available, and nothing is written.
    std::string path = CrvNextNumberedFilename(".bs", DirSatellaview);
    if (path.empty() || !CrvSaveGameMemoryPack(path.c_str()))
        return false;
    showMessage("Saved Memory Pack " + CrvGetBaseName(path));
    return true;
}

bool EmuCore::takeScreenshot()
{
    const uint16_t *pixels = nullptr;
    int width = 0, height = 0;
    if (!gameActive || !CrvLastFrame(&pixels, &width, &height))
        return false;
    std::string path = CrvNextNumberedFilename(".png", DirScreenshot);
    if (path.empty())
        return false;
    // The image wraps the core's frame with its row pitch in bytes; copy() makes a deep copy
    // before the PNG is written.
    QImage image(reinterpret_cast<const uchar *>(pixels), width, height, static_cast<qsizetype>(CrvFrameRowPitch()),
                 QImage::Format_RGB16);
    if (!image.copy().save(QString::fromStdString(path), "PNG"))
        return false;
    showMessage("Saved screenshot " + CrvGetBaseName(path));
    return true;
}

bool EmuCore::dumpSPC()
{
    if (!gameActive)
        return false;
    std::string path = CrvNextNumberedFilename(".spc", DirSPC);
    if (path.empty() || !CrvWriteSPCFile(path))
        return false;
    showMessage("Saved SPC " + CrvGetBaseName(path));
    return true;
}

bool EmuCore::startMovieRecording(const std::string &path)
{
    if (!gameActive)
        return false;
    // Only a return of 1 from the core counts as a started recording.
    return CrvMovieStartRecording(path.c_str(), 0xFF, kMovieStartsFromReset, nullptr, 0) == 1;
}

bool EmuCore::startMoviePlayback(const std::string &path)
{
    if (!gameActive)
        return false;
    // Playback is refused in hardcore mode, but recording above is allowed.
    if (isHardcore()) {
        showMessage("Movie playback is disabled in Hardcore Mode.");
        return false;
    }
    return CrvMovieStartPlayback(path.c_str(), false) == 1;
}

void EmuCore::stopMovie()
{
    if (isMovieActive())
        CrvMovieClose(false);
}

bool EmuCore::isMovieActive() { return CrvMovieIsActive(); }

std::string EmuCore::romInformation()
{
    if (!gameActive)
        return "No ROM loaded.";
    return CrvGameSummaryText();
}

void EmuCore::showMessage(const std::string &text) { CrvQueueInfoMessage(text.c_str(), 0); }

// Without an achievements object this is always false.
bool EmuCore::isHardcore() const { return achievements && achievements->isHardcore(); }

void EmuCore::leaveHardcore()
{
    if (isHardcore())
        achievements->setHardcore(false);
}
