// What the main window and the shortcuts do to the running game, each
// handed to the emulation thread in the right order.
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <algorithm>

#include "avi_writer.h"
#include "bridge/hooks.h"
#include "emu_application.h"
#include "emu_core.h"
#include "emu_thread.h"
#include "filter_state.h"
#include "sound/sound_driver.h"
#include "ui/emu_main_window.h"

void EmuApplication::startGame()
{
    suspendThread();
    if (!soundDriver && config)
        restartAudio();
    core->frameCallback = [this](const uint16_t *pixels, int width, int height, int pitch, double rate) {
        // The recording takes the frame before any filter.
        if (aviWriter && aviWriter->isRecording()) {
            aviWriter->addFrame(pixels, width, height, pitch, rate);
            reportAviStop();
        }
        if (!window)
            return;
        // The filter's output, or the frame itself when no filter runs.
        filterState->apply(core->softwareFilter, core->ntscScanlines, pixels, pitch, width, height, &pixels, &width,
                           &height, &pitch);
        window->output(pixels, width, height, QImage::Format_RGB16, pitch, rate);
    };
    updateSettings();
    if (config)
        updateBindings();
    if (emuThread)
        emuThread->setMainLoop([this] { mainLoopStep(); });
    unsuspendThread();
    unpause();
}

bool EmuApplication::loadROM(const std::string &path)
{
    updateSettings();
    suspendThread();
    bool ok = core->loadROM(path);
    // A refused file leaves the running game as it was: its recording, its
    // controller swap and its dialogs stay.
    if (ok) {
        if (window)
            window->closeCheatDialogs();
        if (isAviRecording())
            stopAviRecording();
        restoreSwappedControllers();
    }
    if (ok && config && config->saveStateOnClose && core->hasResumeState()) {
        // A state load is refused in hardcore mode.
        core->leaveHardcore();
        core->loadStateFile(core->resumeStateFilename());
    }
    unsuspendThread();
    return ok;
}

bool EmuApplication::loadMultiCart(const std::string &pathA, const std::string &pathB)
{
    if (!core)
        return false;
    if (window)
        window->closeCheatDialogs();
    if (isAviRecording())
        stopAviRecording();
    restoreSwappedControllers();
    updateSettings();
    suspendThread();
    bool ok = core->loadMultiCart(pathA, pathB);
    unsuspendThread();
    return ok;
}

void EmuApplication::closeGame()
{
    if (!core)
        return;
    if (config)
        restoreSwappedControllers();
    suspendThread();
    if (aviWriter) {
        aviWriter->stop();
        reportAviStop();
    }
    if (soundDriver)
        soundDriver->stop();
    if (config && config->saveStateOnClose && core->gameActive)
        core->saveStateFile(core->resumeStateFilename());
    suspendThread();
    core->achievementsUnloadGame();
    unsuspendThread();
    core->gameActive = false;
    unsuspendThread();
}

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
    if (config->adjustInputRateAutomatically && !config->vrrOverridesActive) {
        QScreen *screen = window ? window->screen() : nullptr;
        if (screen)
            config->inputRate = automaticInputRate(screen->refreshRate());
    }
    EmuConfig *settings = config.get();
    runOnThread([this, settings] { core->updateSettings(*settings); }, true);
}

bool EmuApplication::confirmSlot(int slot, bool saving)
{
    slotQuestionDeclined = false;
    if (!config || !config->confirmSaveLoad || !core->isStateSlotUsed(slot))
        return true;
    QString title = saving ? QObject::tr("Confirm Save") : QObject::tr("Confirm Load");
    QString text = saving ? QObject::tr("Overwrite existing game position in slot #%1?")
                          : QObject::tr("Load game position from slot #%1?");
    auto answer = QMessageBox::question(window.get(), title, text.arg(slot), QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::NoButton);
    slotQuestionDeclined = answer != QMessageBox::Yes;
    return !slotQuestionDeclined;
}

bool EmuApplication::saveState(int slot)
{
    if (!confirmSlot(slot, true))
        return false;
    bool ok = false;
    runOnThread([&] { ok = core->saveStateSlot(slot); }, true);
    return ok;
}

bool EmuApplication::loadState(int slot)
{
    if (!confirmSlot(slot, false))
        return false;
    bool ok = false;
    runOnThread([&] { ok = core->loadStateSlot(slot); }, true);
    return ok;
}

bool EmuApplication::saveState(const std::string &path)
{
    bool ok = false;
    runOnThread([&] { ok = core->saveStateFile(path); }, true);
    return ok;
}

bool EmuApplication::loadState(const std::string &path)
{
    bool ok = false;
    runOnThread([&] { ok = core->loadStateFile(path); }, true);
    return ok;
}

void EmuApplication::loadUndoState()
{
    runOnThread([this] { core->loadUndoState(); }, false);
}

bool EmuApplication::loadOopsState()
{
    suspendThread();
    bool ok = core->loadOopsState();
    unsuspendThread();
    return ok;
}

void EmuApplication::reset()
{
    runOnThread([this] { core->reset(); }, false);
}

void EmuApplication::powerCycle()
{
    runOnThread([this] { core->powerCycle(); }, false);
}

void EmuApplication::advanceFrame()
{
    if (!core->gameActive || !emuThread)
        return;
    if (core->isHardcore()) {
        core->showMessage("Frame Advance is disabled in Hardcore Mode.");
        return;
    }
    runOnThread(
        [this] {
            core->setPaused(false);
            frameAdvancing = true;
            prepareCanvasFrame();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            core->mainLoop();
            frameAdvancing = false;
            core->setPaused(true);
        },
        true);
}

bool EmuApplication::takeScreenshot()
{
    if (!core || !emuThread)
        return false;
    bool ok = false;
    runOnThread([&] { ok = core->takeScreenshot(); }, true);
    return ok;
}

namespace {
// The suspended form: the user-interface thread calls the core while the
// emulation thread stays out of it.
template <typename F>
auto Suspended(EmuApplication &app, F f)
{
    app.suspendThread();
    auto result = f();
    app.unsuspendThread();
    return result;
}
}  // namespace

bool EmuApplication::saveSRAM()
{
    return core && Suspended(*this, [this] { return core->saveSRAM(); });
}

bool EmuApplication::saveMemoryPack()
{
    return core && Suspended(*this, [this] { return core->saveMemoryPack(); });
}

bool EmuApplication::canSaveMemoryPack() const { return core && core->canSaveMemoryPack(); }

bool EmuApplication::dumpSPC()
{
    return core && Suspended(*this, [this] { return core->dumpSPC(); });
}

bool EmuApplication::startMovieRecording(const std::string &path)
{
    return core && Suspended(*this, [&] { return core->startMovieRecording(path); });
}

bool EmuApplication::startMoviePlayback(const std::string &path)
{
    return core && Suspended(*this, [&] { return core->startMoviePlayback(path); });
}

void EmuApplication::stopMovie()
{
    if (!core)
        return;
    suspendThread();
    core->stopMovie();
    unsuspendThread();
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

QString iconPrefix()
{
    QPalette palette = QGuiApplication::palette();
    if (palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness())
        return ":/icons/whiteicons/";
    return ":/icons/blackicons/";
}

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
        std::string extension = pattern.mid(2).toLower().toStdString();
        if (std::find(list.begin(), list.end(), extension) == list.end())
            list.push_back(extension);
    }
    return list;
}
