/*
 * Runs the emulator core on a dedicated QThread whose event loop also carries work from other
 * threads. start creates the thread and a context object living on it. call and post hand lambdas
 * to that object, blocking or queued, and run executes them between steps. Shared state is an
 * atomic flag word, changed only inside lambdas run on the thread, plus a hold count and a
 * generation number that let nested Holds suspend stepping and ignore a restarted thread. Most
 * public operations wrap one core method in call or post.
 */
#include "emu_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "emu_config.h"
#include "frame_sink.h"
#include "host/cheats.h"
#include "host/input.h"
#include "thread_settings.h"

namespace {
// The copy of the emulation thread running on this one, if any.
thread_local const EmuConfig *threadSettings = nullptr;
}  // namespace

// On the emulation thread this returns its own copy once run or takeSettings has set the
// thread-local pointer; on every other thread it returns `live`.
const EmuConfig &SettingsHere(const EmuConfig &live) { return threadSettings ? *threadSettings : live; }

// Only the first of nested holds sets SUSPENDED. call blocks until the lambda runs between steps,
// so the core is out of its step when the constructor returns.
EmuThread::Hold::Hold(EmuThread *owner)
{
    if (!owner || !owner->isRunning())
        return;
    thread = owner;
    // Recorded so that the destructor can tell whether the thread was stopped and started again
    // since.
    generation = owner->generation;
    if (owner->holds++ == 0)
        owner->call([owner] { owner->setFlag(SUSPENDED); });
}

// The source is emptied so that only one of the two destructors releases the hold.
EmuThread::Hold::Hold(Hold &&other) noexcept : thread(other.thread), generation(other.generation)
{
    other.thread = nullptr;
}

EmuThread::Hold::~Hold()
{
    EmuThread *owner = thread.data();
    // The QPointer is null once the EmuThread is destroyed. A changed generation means stop reset
    // `holds`, so decrementing would corrupt the new run's count.
    if (!owner || owner->generation != generation || !owner->isRunning())
        return;
    if (--owner->holds == 0)
        owner->call([owner] { owner->clearFlag(SUSPENDED); });
}

EmuThread::EmuThread(EmuCore *core, QObject *parent) : QObject(parent), core(core) {}

EmuThread::~EmuThread() { stop(); }

// Resetting flags and holds and bumping the generation makes any Hold left from the previous run
// inert.
void EmuThread::start(std::function<bool()> step, int idleMs)
{
    if (isRunning())
        return;
    flags = 0;
    holds = 0;
    generation++;
    worker.reset(QThread::create([this, step = std::move(step), idleMs] { run(step, idleMs); }));
    auto *made = new QObject();
    // The context object is moved onto the worker, so queued invocations aimed at it run in that
    // thread's event loop. workerThread is set before context because isRunning tests context, and
    // isCurrentThread must already work when isRunning turns true.
    made->moveToThread(worker.get());
    workerThread = worker.get();
    context = made;
    worker->start(QThread::TimeCriticalPriority);
}

void EmuThread::stop()
{
    if (!isRunning())
        return;
    // QUIT is only seen after processEvents, so a step in progress finishes before wait returns.
    // The context is deleted only after the thread has exited.
    post([this] { setFlag(QUIT); });
    worker->wait();
    delete context.exchange(nullptr);
    workerThread = nullptr;
    worker.reset();
    holds = 0;
}

void EmuThread::run(const std::function<bool()> &step, int idleMs)
{
    // Settings taken before start reach the thread here, because the thread-local pointer can only
    // be set on this thread.
    threadSettings = hasSettings ? &settings : nullptr;
    QEventLoop loop;
    // Without a game the wait ends after idleMs for the step's idle work.
    QTimer idleTimer;
    idleTimer.setSingleShot(true);
    idleTimer.setInterval(idleMs);
    // While paused no frame ends: messages drawn into the picture still
    // age and leave; not while held, when the core is the holder's.
    QTimer pausedMessages;
    pausedMessages.setInterval(100);
    QObject::connect(&pausedMessages, &QTimer::timeout, [this] {
        if (core && hasFlag(PAUSED) && !hasFlag(SUSPENDED))
            core->agePausedMessages();
    });
    pausedMessages.start();
    for (;;) {
        // Queued work runs first, before any step, and again after each wait.
        loop.processEvents(QEventLoop::AllEvents);
        if (hasFlag(QUIT))
            break;
        if (!hasFlag(PAUSED | SUSPENDED)) {
            // A step that ran returns to the top at once, so the loop never blocks while a game
            // runs.
            if (step())
                continue;
            // The single-shot timer has no slot; its timer event alone wakes WaitForMoreEvents
            // after idleMs. While paused or held it is not started, and only the 100 ms message
            // timer or new work wakes the loop.
            idleTimer.start();
        }
        emit waiting();
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        if (hasFlag(QUIT))
            break;
    }
}

void EmuThread::setPausedFlag(bool paused)
{
    // The old value is read before the blocking call, so the signal fires only on a real change,
    // after the flag is set, and never while the thread is stopped.
    bool was = hasFlag(PAUSED);
    call([this, paused] {
        if (paused)
            setFlag(PAUSED);
        else
            clearFlag(PAUSED);
    });
    if (was != paused && isRunning())
        emit pausedChanged(paused);
}

void EmuThread::pause() { setPausedFlag(true); }

void EmuThread::unpause() { setPausedFlag(false); }

void EmuThread::setCorePaused(bool paused)
{
    // callOrRun runs directly when the thread is not running, so the core's flag changes either
    // way.
    callOrRun([this, paused] { core->setPaused(paused); });
}

void EmuThread::setFrameSink(FrameSink *sink)
{
    callOrRun([this, sink] {
        frameSink = sink;
        // Frames are counted per sink, so framesShown starts from 0 for the new canvas.
        shownFrames = 0;
        if (core)
            core->setCanvasDrawsOverlay(sink && sink->drawsOverlay());
    });
}

void EmuThread::prepareFrame()
{
    if (frameSink)
        frameSink->prepareFrame();
}

bool EmuThread::skipLateFrame(double rate)
{
    if (!frameSink || !pacer.skipLateFrame(rate))
        return false;
    // It arrived, as far as the count goes; it is just not drawn.
    lastFrameRate = rate;
    // A skipped frame still counts as arrived, so framesShown and frameRate keep tracking the
    // console's frames.
    shownFrames++;
    return true;
}

void EmuThread::showFrame(const uint16_t *pixels, int width, int height, int bytesPerLine, double rate)
{
    if (!frameSink)
        return;
    lastFrameRate = rate;
    shownFrames++;
    frameSink->output(pixels, width, height, QImage::Format_RGB16, bytesPerLine, rate);
    emit frameShown(rate);
    // Pacing waits after output and the signal, so the wait delays the next frame rather than this
    // frame's display.
    pacer.waitForFrame(rate);
}

void EmuThread::takeSettings(const EmuConfig &config)
{
    settings = config;
    hasSettings = true;
    // Off the thread, which happens only when it is not running, run picks the copy up through
    // hasSettings at the next start.
    if (isCurrentThread())
        threadSettings = &settings;
    pacer.setConfig(&settings);
}

void EmuThread::updateSettings(const EmuConfig &config)
{
    if (!isRunning()) {
        takeSettings(config);
        return;
    }
    // `config` is captured by reference because call waits until the lambda has copied it.
    call([this, &config] {
        takeSettings(config);
        core->updateSettings(settings);
    });
}

void EmuThread::publishSettings(const EmuConfig &config)
{
    if (!isRunning()) {
        takeSettings(config);
        return;
    }
    // Copied here, where the live record is written; taken over there.
    post([this, copy = config] { takeSettings(copy); });
}

bool EmuThread::saveStateSlot(int slot)
{
    return call([this, slot] { return core->saveStateSlot(slot); });
}

bool EmuThread::loadStateSlot(int slot)
{
    return call([this, slot] { return core->loadStateSlot(slot); });
}

bool EmuThread::saveStateFile(const std::string &path)
{
    return call([this, &path] { return core->saveStateFile(path); });
}

bool EmuThread::loadStateFile(const std::string &path)
{
    return call([this, &path] { return core->loadStateFile(path); });
}

void EmuThread::loadUndoState()
{
    post([this] { core->loadUndoState(); });
}

void EmuThread::reset()
{
    post([this] { core->reset(); });
}

void EmuThread::powerCycle()
{
    post([this] { core->powerCycle(); });
}

bool EmuThread::takeScreenshot()
{
    return call([this] { return core->takeScreenshot(); });
}

void EmuThread::advanceFrame(std::atomic<bool> &advancing)
{
    // Inside call, the frame runs on the thread between steps. It clears the core's pause, runs
    // one mainLoop and pauses again; the thread's PAUSED flag stays as it was.
    call([this, &advancing] {
        core->setPaused(false);
        advancing = true;
        prepareFrame();
        // Work queued before this call, such as button events, is handled here, so it takes effect
        // in the advanced frame.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        core->mainLoop();
        advancing = false;
        core->setPaused(true);
    });
}

void EmuThread::showMessage(const std::string &text)
{
    post([this, text] { core->showMessage(text); });
}

void EmuThread::showSlotMessage(int slot)
{
    // For slot 3 when it holds a state, the message reads "Current slot: 3 [used]".
    post([this, slot] {
        core->showMessage("Current slot: " + std::to_string(slot) +
                          (core->isStateSlotUsed(slot) ? " [used]" : " [empty]"));
    });
}

void EmuThread::processButtonEvents()
{
    post([this] { core->processButtonEvents(); });
}

void EmuThread::reportButton(uint32_t id, bool pressed)
{
    post([id, pressed] { CrvReportButton(id, pressed); });
}

void EmuThread::runCommand(InputCommand command, bool pressed)
{
    post([command, pressed] { EmuCore::runCommand(command, pressed); });
}

uint32_t EmuThread::soundChannelMask()
{
    return callOrRun([this] { return core->soundChannelMask; });
}

void EmuThread::setSoundChannelEnabled(int channel, bool enabled)
{
    callOrRun([this, channel, enabled] { core->setSoundChannelEnabled(channel, enabled); });
}

void EmuThread::saveUndoState()
{
    post([this] { core->saveUndoState(); });
}

void EmuThread::movePointer(int dx, int dy)
{
    // The delta is added to pointerX on the thread, so moves posted in a row accumulate in order.
    post([this, dx, dy] { core->placePointer(core->pointerX + dx, core->pointerY + dy); });
}

void EmuThread::placePointer(int x, int y)
{
    post([this, x, y] { core->placePointer(x, y); });
}

void EmuThread::restoreCheats(const std::vector<EmuCore::CheatEntry> &entries, bool enabled)
{
    // `entries` is captured by reference, which holds only because call blocks until the core has
    // read them.
    call([this, &entries, enabled] { core->restoreCheats(entries, enabled); });
}

void EmuThread::enableCheat(int index)
{
    post([index] { CrvActivateCheatGroup(index); });
}

void EmuThread::disableCheat(int index)
{
    post([index] { CrvDeactivateCheatGroup(index); });
}

void EmuThread::deleteCheat(int index)
{
    post([index] { CrvRemoveCheatGroup(index); });
}

void EmuThread::deleteAllCheats()
{
    post([] { CrvRemoveAllCheatGroups(); });
}

void EmuThread::disableAllCheats()
{
    post([this] { core->disableAllCheats(); });
}

void EmuThread::setCheatsEnabled(bool enabled)
{
    post([this, enabled] { core->setCheatsEnabled(enabled); });
}

bool EmuThread::cheatsEnabled()
{
    return call([this] { return core->cheatsEnabled(); });
}

void EmuThread::resetCheatSearch()
{
    call([] { CrvCheatSearchReset(CrvCheatSearch()); });
}

std::vector<EmuCore::SearchCandidate> EmuThread::searchCheats(int comparison, int size, int kind, uint32_t value,
                                                              bool isSigned)
{
    // All the arguments are captured by reference, relying on call's blocking wait. When the
    // thread is not running the result is an empty vector.
    return call([&] { return core->searchCheats(comparison, size, kind, value, isSigned); });
}
