// What the main window and the shortcuts do to the running game, each
// handed to the emulation thread in the right order.
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

#include "avi_writer.h"
#include "bridge/hooks.h"
#include "emu_application.h"
#include "emu_core.h"
#include "filter_state.h"
#include "sound/sound_driver.h"

// The whole setup runs under one hold of the emulation thread, and unpause comes after the inner
// block closes, so the hold is already released when the game resumes.
void EmuApplication::startGame()
{
    {
        EmuThread::Hold hold = holdThread();
        // Sound is opened here only when no driver exists yet, so starting another game keeps the
        // driver that is already playing.
        if (!soundDriver && config)
            restartAudio();
        // The core asks this for each frame. A frame that is on time is shown. A late one is still
        // handed to the frame callback as RecordOnly while a recording runs, and is skipped
        // otherwise.
        core->planFrame = [this](double rate) {
            if (!emuThread->skipLateFrame(rate))
                return EmuCore::FramePlan::Show;
            // The recording takes every emulated frame, late or not.
            return aviWriter && aviWriter->isRecording() ? EmuCore::FramePlan::RecordOnly : EmuCore::FramePlan::Skip;
        };
        // pixels, width, height and pitch are parameters that the filter call below may rebind, so
        // the values before and after it can describe different images.
        core->frameCallback = [this](const uint16_t *pixels, int width, int height, int pitch, double rate) {
            // The recording takes the frame before any filter.
            if (aviWriter && aviWriter->isRecording()) {
                aviWriter->addFrame(pixels, width, height, pitch, rate);
                reportAviStop();
            }
            // With no window, or when the core sets no frame to show, the frame ends here, and
            // only the recording above has taken it.
            if (!window || !core->frameToShow)
                return;
            // The filter's output, or the frame itself when no filter runs.
            filterState->apply(core->softwareFilter, core->ntscScanlines, pixels, pitch, width, height, &pixels, &width,
                               &height, &pitch);
            // showFrame gets the values that apply wrote back, so its size can differ from the
            // core's frame when a filter scales it.
            emuThread->showFrame(pixels, width, height, pitch, rate);
        };
        // Settings go to the emulation thread before bindings; updateBindings reads config
        // unchecked, hence the guard.
        updateSettings();
        if (config)
            updateBindings();
    }
    unpause();
}

// No load is tried without a core. Settings, including the screen-derived input rate, are pushed
// before the ROM is read.
bool EmuApplication::beginLoad()
{
    if (!core)
        return false;
    updateSettings();
    return true;
}

// Called only after the core has accepted the new file, and while the caller still holds the
// emulation thread.
void EmuApplication::leavePreviousGame()
{
    // A refused file leaves the running game as it was: its recording, its
    // controller swap and its dialogs stay.
    emit gameChanging();
    if (isAviRecording())
        stopAviRecording();
    restoreSwappedControllers();
}

// The resume state is looked for only after a single ROM loads; loadMultiCart never calls this.
void EmuApplication::resumeIfAsked()
{
    if (config && config->saveStateOnClose && core->hasResumeState()) {
        // A state load is refused in hardcore mode.
        core->leaveHardcore();
        core->loadStateFile(core->resumeStateFilename());
    }
}

// Order: settings, then the hold, then the load. The previous game's recording and swap end, and
// the resume state is loaded, all under that same hold.
bool EmuApplication::loadROM(const std::string &path)
{
    if (!beginLoad())
        return false;
    EmuThread::Hold hold = holdThread();
    bool ok = core->loadROM(path);
    if (ok) {
        leavePreviousGame();
        resumeIfAsked();
    }
    return ok;
}

bool EmuApplication::loadMultiCart(const std::string &pathA, const std::string &pathB)
{
    if (!beginLoad())
        return false;
    EmuThread::Hold hold = holdThread();
    bool ok = core->loadMultiCart(pathA, pathB);
    if (ok)
        leavePreviousGame();
    return ok;
}

// The controller swap is undone before this function takes its hold, because it goes through
// updateBindings, which takes a hold of its own.
void EmuApplication::closeGame()
{
    if (!core)
        return;
    if (config)
        restoreSwappedControllers();
    EmuThread::Hold hold = holdThread();
    // The recording is stopped even when no game runs, and any reason the writer kept is posted.
    if (aviWriter) {
        aviWriter->stop();
        reportAviStop();
    }
    if (soundDriver)
        soundDriver->stop();
    // The resume state is written before gameActive is cleared below, as both this test and the
    // battery save read it.
    if (config && config->saveStateOnClose && core->gameActive)
        core->saveStateFile(core->resumeStateFilename());
    // The battery RAM and the cheats, as loading another game writes them.
    if (core->gameActive)
        CrvAutoSaveSRAM();
    core->achievementsUnloadGame();
    // From here reportBinding drops core commands other than controller input, since they test
    // gameActive.
    core->gameActive = false;
}

// For 120 Hz, n = int(120 / 0.00187574322721598) = 63974, and 63974 / 2 = 31987. 180 Hz and 240 Hz
// also give 31987 after dividing by 3 and 4. Any rate outside the three one-hertz bands, 60 Hz or
// 144 Hz among them, gets 32040.
int EmuApplication::automaticInputRate(double hz)
{
    // The console's NTSC frame rate over its nominal sound input rate.
    int n = static_cast<int>(hz / 0.00187574322721598);
    if (hz > 119 && hz < 121)
        return n / 2;
    if (hz > 179 && hz < 181)
        return n / 3;
    if (hz > 239 && hz < 241)
        return n / 4;
    return 32040;
}

void EmuApplication::updateSettings()
{
    if (!config)
        return;
    // The automatic rate replaces config->inputRate only when VRR overrides are off and the window
    // has a screen; otherwise the stored rate is sent unchanged.
    if (config->adjustInputRateAutomatically && !config->vrrOverridesActive) {
        QScreen *screen = window ? window->screen() : nullptr;
        if (screen)
            config->inputRate = automaticInputRate(screen->refreshRate());
    }
    emuThread->updateSettings(*config);
}

void EmuApplication::publishSettings()
{
    if (config)
        emuThread->publishSettings(*config);
}

bool EmuApplication::confirmSlot(int slot, bool saving)
{
    // Cleared on every call, so a caller reading it afterwards sees only this call's answer; an
    // unasked slot counts as not declined.
    slotQuestionDeclined = false;
    if (!config || !config->confirmSaveLoad || !core->isStateSlotUsed(slot))
        return true;
    QString title = saving ? QObject::tr("Confirm Save") : QObject::tr("Confirm Load");
    QString text = saving ? QObject::tr("Overwrite existing game position in slot #%1?")
                          : QObject::tr("Load game position from slot #%1?");
    // NoButton leaves Qt to pick the default button; anything other than Yes, closing the box
    // included, counts as declined.
    auto answer = QMessageBox::question(window.get(), title, text.arg(slot), QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::NoButton);
    slotQuestionDeclined = answer != QMessageBox::Yes;
    return !slotQuestionDeclined;
}

// If the user declines, the && stops there and the emulation thread is never asked to save.
bool EmuApplication::saveState(int slot) { return confirmSlot(slot, true) && emuThread->saveStateSlot(slot); }

bool EmuApplication::loadState(int slot) { return confirmSlot(slot, false) && emuThread->loadStateSlot(slot); }

bool EmuApplication::saveState(const std::string &path) { return emuThread->saveStateFile(path); }

bool EmuApplication::loadState(const std::string &path) { return emuThread->loadStateFile(path); }

void EmuApplication::loadUndoState() { emuThread->loadUndoState(); }

bool EmuApplication::loadOopsState()
{
    // Unlike the slot and file loads, which go through emuThread, this calls the core directly, so
    // it takes the hold itself.
    EmuThread::Hold hold = holdThread();
    return core->loadOopsState();
}

void EmuApplication::reset() { emuThread->reset(); }

void EmuApplication::powerCycle() { emuThread->powerCycle(); }

void EmuApplication::advanceFrame()
{
    // Without a game or a running thread the request is dropped silently; hardcore mode answers
    // with a message instead.
    if (!core->gameActive || !emuThread->isRunning())
        return;
    if (core->isHardcore()) {
        emuThread->showMessage("Frame Advance is disabled in Hardcore Mode.");
        return;
    }
    emuThread->advanceFrame(frameAdvancing);
}

bool EmuApplication::takeScreenshot() { return core && emuThread->takeScreenshot(); }

namespace {
// The held form: the user-interface thread calls the core while the
// emulation thread stays out of it.
template <typename F>
auto Held(EmuApplication &app, F f)
{
    // The hold lives until f returns. The return type follows the lambda, so a void lambda such as
    // stopMovie's also fits.
    EmuThread::Hold hold = app.holdThread();
    return f();
}
}  // namespace

bool EmuApplication::saveSRAM()
{
    // The core is checked before Held is called, so no hold is taken when there is no core.
    return core && Held(*this, [this] { return core->saveSRAM(); });
}

bool EmuApplication::saveMemoryPack()
{
    return core && Held(*this, [this] { return core->saveMemoryPack(); });
}

bool EmuApplication::canSaveMemoryPack() const { return core && core->canSaveMemoryPack(); }

bool EmuApplication::dumpSPC()
{
    return core && Held(*this, [this] { return core->dumpSPC(); });
}

bool EmuApplication::startMovieRecording(const std::string &path)
{
    return core && Held(*this, [&] { return core->startMovieRecording(path); });
}

bool EmuApplication::startMoviePlayback(const std::string &path)
{
    return core && Held(*this, [&] { return core->startMoviePlayback(path); });
}

void EmuApplication::stopMovie()
{
    if (core)
        Held(*this, [this] { core->stopMovie(); });
}

bool EmuApplication::isMovieActive() const { return core && core->isMovieActive(); }

std::string EmuApplication::romInformation() const
{
    return core ? core->romInformation() : std::string("No core available.");
}

bool EmuApplication::isGameActive() const { return core && core->gameActive; }

std::string EmuApplication::romFolder() const { return CrvResolveDirectory(DirROM); }

std::string EmuApplication::stateDirectory() const { return CrvResolveDirectory(DirSnapshot); }

std::string EmuApplication::movieDirectory() const { return core->movieDirectory(); }

// Each extension is listed in lower and in upper case, as glob patterns for the file dialog.
QStringList romNameFilters()
{
    return {"*.smc", "*.SMC", "*.sfc", "*.SFC", "*.bin", "*.BIN", "*.fig", "*.FIG", "*.msu", "*.MSU", "*.zip", "*.ZIP"};
}

QString romFileDialogFilter()
{
    QStringList patterns = romNameFilters();
    patterns.removeDuplicates();
    return QString("ROM Files (%1);;All Files (*)").arg(patterns.join(' '));
}

std::vector<std::string> romExtensionsForRegistry()
{
    std::vector<std::string> list;
    for (const QString &pattern : romNameFilters()) {
        // mid(2) drops "*.", and lowering the case turns "*.SMC" and "*.smc" into "smc"; the find
        // keeps the first, so the twelve patterns give six extensions.
        std::string extension = pattern.mid(2).toLower().toStdString();
        if (std::find(list.begin(), list.end(), extension) == list.end())
            list.push_back(extension);
    }
    return list;
}
