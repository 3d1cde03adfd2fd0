/*
 * Implements the headless Host: the constructor sets up the core's memories once per process,
 * resets settings and controllers, makes a private temporary folder and points the core's hooks at
 * static handlers. The handlers reach the live object through current_, which each construction
 * overwrites and destruction clears, so events arriving without a host are dropped. runFrames
 * feeds the input scripted for each frame index just before running it, while the finish-frame and
 * sample hooks copy the picture and the mixed sound into the host. Destruction unhooks everything
 * and removes the temporary folder.
 */
#include "harness.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cpu/cpu.h"
#include "cpu/cpu_state.h"
#include "input/controls.h"
#include "input/input_commands.h"
#include "memory/cart.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "memory/multicart.h"
#include "memory/rom_loader.h"
#include "ppu/graphics_state.h"
#include "system/cartridge.h"

namespace corvid::test {

// Null before the first Host and after any destruction; every handler checks it first.
Host *Host::current_ = nullptr;

uint64_t Fnv1a64(const void *data, size_t size)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    // FNV-1a offset basis and prime; an empty range hashes to the basis itself.
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; i++) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

Host::Host()
{
    // The flag is only set after all allocations succeed, so a constructor that threw leaves it
    // false and the next Host tries again.
    static bool memory_ready = false;
    if (!memory_ready) {
        if (!CrvInitMemory())
            throw std::runtime_error("the core's memories could not be allocated");
        if (!CrvInitGraphics())
            throw std::runtime_error("the frame buffers could not be allocated");
        CrvPrepareAPUOutput();
        CrvInitSoundBuffers(0);
        memory_ready = true;
    }
    // Settings are zeroed before the defaults go in, so nothing a previous test changed carries
    // over.
    CoreSettings = {};
    CrvSetDefaultCoreSettings();
    CrvAdjustSoundRate(1, 2);
    CrvSetSampleReadyHook(&Host::onSampleReady, nullptr);

    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvid-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why the string's own writable buffer is
    // passed.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    tempDir_ = pattern;

    // Controllers as at start-up: joypad 1 in port 1, nothing bound.
    CrvClearInputMappings();
    for (JoypadState &pad : Joypads)
        pad = {};
    CrvAssignController(0, CtlJoypad, 0, 255, 255, 255);
    CrvAssignController(1, CtlNone, 255, 255, 255, 255);

    // current_ is set before the hooks are installed, so any handler that fires already finds this
    // host.
    current_ = this;
    CrvHooks.message = &Host::onMessage;
    CrvHooks.resolveDirectory = &Host::onResolveDirectory;
    CrvHooks.paceFrame = nullptr;
    CrvHooks.finishFrame = &Host::onFinishFrame;
}

Host::~Host()
{
    CrvSetSampleReadyHook(nullptr, nullptr);
    CrvHooks = {};
    current_ = nullptr;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(tempDir_, ec);
}

bool Host::hasMessage(int32_t type, int32_t id, const std::string &text) const
{
    for (const PostedMessage &m : messages_)
        if (m.type == type && m.id == id && m.text == text)
            return true;
    return false;
}

bool Host::loadROM(const std::filesystem::path &path)
{
    if (!CrvLoadROMFile(Memory, path.c_str()))
        return false;
    // As the frontend does: the battery RAM follows every load.
    CrvLoadSRAMFile(Memory, CrvMakeROMFilename(".srm", DirSRAM).c_str());
    return true;
}

bool Host::saveSRAM() { return CrvSaveSRAMFile(Memory, CrvMakeROMFilename(".srm", DirSRAM).c_str()); }

bool Host::loadROMImage(const std::vector<uint8_t> &image)
{
    if (image.empty() || image.size() > 0xC00000)
        return false;
    // Named like a file in the temporary folder, so that its battery RAM
    // and other companion files land there.
    Memory.ROMPath = (tempDir_ / "image.sfc").string();
    std::memset(Memory.NSRTBlock, 0, sizeof Memory.NSRTBlock);
    Memory.CopierHeaderCount = 0;
    // Preparation asks for a second pass when a de-interleave proved wrong.
    for (int pass = 0; pass < 2; pass++) {
        // Each pass clears the whole ROM area and copies the image again, so the second attempt
        // starts from the unmodified bytes.
        std::memset(Memory.ROM, 0, 0xC00000);
        std::memcpy(Memory.ROM, image.data(), image.size());
        Memory.MultiCart = {};
        CoreSettings.AppliedPatchKind = 0;
        if (CrvPrepareROMImage(Memory, static_cast<int32_t>(image.size()))) {
            CrvStartLoadedCartridge(Memory);
            return true;
        }
    }
    return false;
}

void Host::runFrames(int count)
{
    for (int i = 0; i < count; i++) {
        // script_ is keyed by frame index; an entry for a frame already run is never reached and
        // stays in the map.
        auto range = script_.equal_range(framesRun_);
        for (auto it = range.first; it != range.second; ++it) {
            const ScriptedReport &r = it->second;
            if (r.pointer)
                CrvReportPointer(r.id, r.a, r.b);
            else
                CrvReportButton(r.id, r.a != 0);
        }
        // Removed once sent, so later frames never replay them.
        script_.erase(range.first, range.second);
        CrvRunFrame();
        framesRun_++;
    }
}

bool Host::bindInput(uint32_t id, const std::string &command)
{
    InputCommand c = CrvParseCommandName(command.c_str());
    if (CrvCommandMappingKind(c.kind) == MapPointer)
        return CrvBindPointer(id, c, false);
    return CrvBindButton(id, c, false);
}

void Host::scriptButton(int frame, uint32_t id, bool pressed)
{
    // The pressed state goes in a as 0 or 1; b stays unused.
    script_.insert({frame, {id, false, static_cast<int16_t>(pressed), 0}});
}

void Host::scriptPointer(int frame, uint32_t id, int16_t x, int16_t y) { script_.insert({frame, {id, true, x, y}}); }

// Hashes the raw bytes of the last finished frame; before any frame this is the FNV basis.
uint64_t Host::frameHash() const { return Fnv1a64(frame_.data(), frame_.size() * sizeof(uint16_t)); }

bool Host::writeFramePNG(const std::filesystem::path &path) const
{
    return WriteRGB565PNG(path, frame_.data(), frameWidth_, frameHeight_, frameWidth_);
}

void Host::onMessage(int32_t type, int32_t id, const char *text)
{
    if (current_)
        current_->messages_.push_back({type, id, text});
}

void Host::setDirectory(int32_t kind, const std::filesystem::path &folder)
{
    std::filesystem::create_directories(folder);
    directories_[kind] = folder;
}

std::string Host::onResolveDirectory(int32_t kind)
{
    if (!current_)
        return std::string();
    auto it = current_->directories_.find(kind);
    // Kinds without their own folder all resolve to the temporary folder.
    return (it != current_->directories_.end() ? it->second : current_->tempDir_).string();
}

void Host::onFinishFrame(const uint16_t *pixels, int width, int height)
{
    if (!current_ || width <= 0 || height <= 0)
        return;
    Host &h = *current_;
    h.frameWidth_ = width;
    h.frameHeight_ = height;
    // The core's rows are 512 pixels apart; only width pixels of each are copied, so a 256×224
    // frame takes 256 pixels from each 512-pixel row into tight rows.
    h.frame_.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; y++)
        std::memcpy(&h.frame_[static_cast<size_t>(y) * width], pixels + static_cast<size_t>(y) * 512,
                    static_cast<size_t>(width) * sizeof(uint16_t));
    // Counts hook calls, which need not match framesRun_ if the core finishes no frame during a
    // run.
    h.framesFinished_++;
}

// As the frontend does: mix what the rings can deliver and keep it.
void Host::onSampleReady(void *)
{
    if (!current_) {
        // Without a host the rings are still emptied so they do not fill up.
        CrvEmptySampleRings();
        return;
    }
    Host &h = *current_;
    int n = CrvCountOutputSamples();
    h.mixBuffer_.resize(static_cast<size_t>(n));
    // Mixing happens whether or not capture is on, so the rings are drained either way.
    CrvMixOutputSamples(h.mixBuffer_.data(), n);
    if (h.captureSamples_)
        h.samples_.insert(h.samples_.end(), h.mixBuffer_.begin(), h.mixBuffer_.end());
    h.samplesNotifications_++;
}

void Host::setPlaybackRate(uint32_t hz)
{
    CoreSettings.SoundPlaybackRate = hz;
    // The sound rate is adjusted again so that the new playback rate takes effect.
    CrvAdjustSoundRate(1, 2);
}

}  // namespace corvid::test
