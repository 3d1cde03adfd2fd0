// The named emulator commands an input can be bound to: quick saves and
// loads, resets, frame-skip and turbo settings, layer and sound-channel
// switches, port swapping and the movie controls.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "input/controls.h"
#include "input/input_commands.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "netplay/netplay_server.h"
#include "overlay/osd.h"
#include "services/emulator_commands.h"
#include "services/movie.h"
#include "services/snapshot_files.h"
#include "system/system.h"

namespace {

// Stored in CoreSettings.SkipFrames to mean automatic frame skip; any other value n is shown as a
// fixed skip of n - 1.
constexpr uint32_t kAutoFrameSkip = 200;
constexpr int32_t kFreezeFileMessage = 18;

// The format attribute lets the compiler check each call's arguments against its printf-style
// format.
void Show(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Show(const char *format, ...)
{
    // vsnprintf cuts a message longer than 255 characters short rather than overflowing this
    // buffer.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    CrvQueueInfoMessage(text, 0);
}

void ShowTurboSkip() { Show("Turbo frame skip: %d", static_cast<int>(CoreSettings.TurboSkipFrames)); }
void ShowFrameTime() { Show("Emulated frame time: %dms", static_cast<int>(CoreSettings.FrameTime / 1000)); }

void ShowFrameSkip()
{
    // A stored value of 1 shows as "Frame skip: 0", and 10 shows as "Frame skip: 9".
    if (CoreSettings.SkipFrames == kAutoFrameSkip)
        Show("Auto frame skip");
    else
        Show("Frame skip: %d", static_cast<int>(CoreSettings.SkipFrames) - 1);
}

void ChangeTurboSpeed(int step)
{
    // Keeps TurboSpeed within 1 to 120: a step up from 120 or down from 1 is ignored, with no
    // message.
    if ((step > 0 && TurboSpeed > 119) || (step < 0 && TurboSpeed < 2))
        return;
    TurboSpeed = static_cast<uint8_t>(TurboSpeed + step);
    Show("Turbo speed: %d", TurboSpeed);
}

// The slot is the offset from CmdQuickLoad000; a failed load posts an error instead of the info
// message.
void QuickLoad(int slot)
{
    std::string name = CrvStateSlotFilename(slot);
    if (CrvLoadStateFile(name.c_str()))
        Show("%s loaded", CrvGetBaseName(name).c_str());
    else
        CrvPostMessage(MsgTypeError, kFreezeFileMessage, "Freeze file not found");
}

// The message only once the file is safely written.
void QuickSave(int slot)
{
    std::string name = CrvStateSlotFilename(slot);
    if (CrvSaveStateFile(name.c_str()))
        Show("%s saved", CrvGetBaseName(name).c_str());
}

void LoadOops()
{
    // The oops snapshot is named after the ROM, and the message cuts the ROM path's base name to
    // 240 characters so it fits the 256-byte buffer.
    std::string name = CrvMakeROMFilename("oops", DirSnapshot);
    if (CrvLoadStateFile(name.c_str()))
        Show("%.240s.oops loaded", CrvGetBaseName(Memory.ROMPath).c_str());
    else
        CrvPostMessage(MsgTypeError, kFreezeFileMessage, "Oops file not found");
}

void SeekToFrame()
{
    // Seeking needs an active movie, since the current frame comes from it.
    if (!CrvMovieIsActive())
        return;
    char prompt[256];
    uint32_t now = CrvMovieGetFrame();
    std::snprintf(prompt, sizeof prompt, "Select frame number (current: %d)", static_cast<int>(now));
    const char *answer = CrvPromptString(prompt);
    // A null or empty answer cancels the seek.
    std::string reply = answer ? answer : "";
    if (reply.empty())
        return;
    char *end = nullptr;
    long long n = std::strtoll(reply.c_str(), &end, 10);
    // Only a whole decimal number after the current frame is taken; "150x", "0", negative values,
    // the current frame or earlier, and values past UINT32_MAX are all ignored.
    if (end == reply.c_str() || *end != 0 || n <= 0 || n <= static_cast<long long>(now) || n > UINT32_MAX)
        return;
    // The seek is stored as the number of frames still to run: at frame 100 an answer of 150
    // leaves 50.
    CoreSettings.SeekFramesLeft = static_cast<uint32_t>(n - now);
}

void DescribePort(char *out, size_t size, int32_t device)
{
    // Devices 0 to 7 are joypads, named counting from one, so device 0 shows as "Joypad1".
    if (device >= 0 && device <= 7)
        std::snprintf(out, size, "Joypad%d", device + 1);
    else
        std::snprintf(out, size, "<none>");
}

bool IsJoypadOrNothing(int32_t device) { return (device >= 0 && device <= 7) || device == PortNothing; }

void SwapJoypads(int16_t caller)
{
    if (!IsJoypadOrNothing(Ports.LiveDevice[0])) {
        Show("Cannot swap pads: port 1 is not a joypad");
        return;
    }
    if (!IsJoypadOrNothing(Ports.LiveDevice[1])) {
        Show("Cannot swap pads: port 2 is not a joypad");
        return;
    }
    // A caller of 1 skips the netplay checks; otherwise a netplay client is refused, and a server
    // tells its clients before the swap.
    if (caller != 1 && CrvLoadFlag(CoreSettings.NetPlay)) {
        if (!CoreSettings.NetPlayServer) {
            Show("Netplay Client cannot swap pads.");
            return;
        }
        CrvNetplayBroadcastSwapJoypads();
    }
    // Only the pending devices are written, crossed over from the live ones, and the message names
    // the pending pair.
    int32_t first = Ports.LiveDevice[0];
    Ports.PendingDevice[0] = Ports.LiveDevice[1];
    Ports.PendingDevice[1] = first;
    char p1[16], p2[16];
    DescribePort(p1, sizeof p1, Ports.PendingDevice[0]);
    DescribePort(p2, sizeof p2, Ports.PendingDevice[1]);
    Show("Swap pads: P1=%s P2=%s", p1, p2);
}

uint16_t NextBackdrop(uint16_t colour)
{
    // Cycles the override through 0, 0xF81F, 0x07E0 and 0x07FF, then back to 0; any other value
    // also returns to 0.
    switch (colour) {
    case 0: return 0xF81F;
    case 0xF81F: return 0x07E0;
    case 0x07E0: return 0x07FF;
    default: return 0;
    }
}

void ToggleLayer(int bit, const char *label)
{
    // A set bit disables the layer, so the message reports on when the bit is now clear; bits 0 to
    // 3 are the backgrounds and bit 4 is the sprites.
    CoreSettings.DisabledLayers ^= static_cast<uint8_t>(1 << bit);
    CrvShowToggleMessage(label, !(CoreSettings.DisabledLayers & (1 << bit)));
}

void Toggle(uint8_t &flag, const char *label)
{
    // Leaves the flag at exactly 0 or 1, whatever it held before.
    flag = !flag;
    CrvShowToggleMessage(label, flag);
}

}  // namespace

void CrvShowToggleMessage(const char *label, bool on) { Show("%s: %s", label, on ? "on" : "off"); }

void CrvRunEmulatorCommand(int32_t number, int16_t data1, int16_t data2)
{
    // Numbers outside 0 to 63 are reported in hex on stderr and do nothing else.
    if (number < 0 || number >= 64) {
        std::fprintf(stderr, "Unknown command %04x\n", static_cast<unsigned>(number));
        return;
    }
    // With data1 zero, nothing runs except CmdEmuTurbo, which turns turbo off; so that command
    // keeps turbo on only while data1 is non-zero.
    if (!data1) {
        if (number == CmdEmuTurbo)
            CoreSettings.TurboMode = 0;
        return;
    }
    // These are references, so the cases below change the settings themselves.
    uint32_t &skip = CoreSettings.SkipFrames;
    uint32_t &turbo = CoreSettings.TurboSkipFrames;
    // The four ranges are tested before the switch, and each passes the offset from its first
    // command as the slot, channel or layer index.
    if (number >= CmdQuickLoad000 && number <= CmdQuickLoad010) {
        QuickLoad(number - CmdQuickLoad000);
        return;
    }
    if (number >= CmdQuickSave000 && number <= CmdQuickSave010) {
        QuickSave(number - CmdQuickSave000);
        return;
    }
    if (number >= CmdSoundChannel0 && number <= CmdSoundChannel7) {
        CrvToggleSoundChannel(number - CmdSoundChannel0);
        Show("Sound channel %d toggled", number - CmdSoundChannel0);
        return;
    }
    if (number >= CmdToggleBG0 && number <= CmdToggleBG3) {
        static const char *const kLabels[4] = {"BG#0", "BG#1", "BG#2", "BG#3"};
        ToggleLayer(number - CmdToggleBG0, kLabels[number - CmdToggleBG0]);
        return;
    }
    switch (number) {
    case CmdClipWindows:
        CoreSettings.DisableGraphicWindows = !CoreSettings.DisableGraphicWindows;
        CrvShowToggleMessage("Graphic clip windows", !CoreSettings.DisableGraphicWindows);
        break;
    case CmdDecEmuTurbo:
        // Above 20 the turbo skip moves by 5, and at or below 20 by 1: 25 goes to 20, then to 19,
        // and it stops at 0.
        if (turbo > 20)
            turbo -= 5;
        else if (turbo > 0)
            turbo -= 1;
        ShowTurboSkip();
        break;
    case CmdDecFrameRate:
        // Going down from a skip of 1 (shown as 0) lands on automatic, and automatic stays put.
        if (skip <= 1)
            skip = kAutoFrameSkip;
        else if (skip != kAutoFrameSkip)
            skip -= 1;
        ShowFrameSkip();
        break;
    case CmdDecFrameTime:
        // Moves in steps of 1000, which the message shows as 1ms, and does nothing once the value
        // is below 1000.
        if (CoreSettings.FrameTime >= 1000)
            CoreSettings.FrameTime -= 1000;
        ShowFrameTime();
        break;
    case CmdDecTurboSpeed: ChangeTurboSpeed(-1); break;
    case CmdEmuTurbo: CoreSettings.TurboMode = 1; break;
    case CmdEndRecordingMovie:
        if (CrvMovieIsActive())
            CrvMovieClose(false);
        break;
    case CmdExitEmu: CrvExitEmulator(); break;
    case CmdIncEmuTurbo:
        // Counts up by 1 to 20, then by 5 up to 200, mirroring the decrease.
        if (turbo < 20)
            turbo += 1;
        else if (turbo < 200)
            turbo += 5;
        ShowTurboSkip();
        break;
    case CmdIncFrameRate:
        // From automatic the skip goes to 1; fixed values rise no higher than 10.
        if (skip == kAutoFrameSkip)
            skip = 1;
        else if (skip < 10)
            skip += 1;
        ShowFrameSkip();
        break;
    case CmdIncFrameTime:
        CoreSettings.FrameTime += 1000;
        ShowFrameTime();
        break;
    case CmdIncTurboSpeed: ChangeTurboSpeed(1); break;
    case CmdLoadOopsFile: LoadOops(); break;
    case CmdPause: Toggle(CoreSettings.Paused, "Pause"); break;
    case CmdReset: CrvHardReset(); break;
    case CmdSaveSPC: CrvDumpSPCOnNextKeyOn(); break;
    case CmdScreenshot: CoreSettings.ScreenshotRequested = 1; break;
    case CmdSeekToFrame: SeekToFrame(); break;
    case CmdSoftReset:
        // The reset is logged into a recording first, and a playing movie is closed without a
        // message, before the console resets.
        CrvMovieRecordReset();
        if (CrvMovieIsPlaying())
            CrvMovieClose(true);
        CrvSoftReset();
        break;
    case CmdSoundChannelsOn:
        // Channel number 8 is the value passed for the all-channels-on case that the message
        // reports.
        CrvToggleSoundChannel(8);
        Show("All sound channels on");
        break;
    // data2 is the caller value that SwapJoypads checks for 1.
    case CmdSwapJoypads: SwapJoypads(data2); break;
    case CmdToggleBackdrop:
        CoreSettings.BackdropOverride = NextBackdrop(CoreSettings.BackdropOverride);
        Show("Setting backdrop to 0x%04x", CoreSettings.BackdropOverride);
        break;
    case CmdToggleEmuTurbo: Toggle(CoreSettings.TurboMode, "Turbo mode"); break;
    case CmdToggleSprites: ToggleLayer(4, "Sprites"); break;
    case CmdToggleTransparency: Toggle(CoreSettings.Transparency, "Transparency effects"); break;
    default: break;  // the names that do nothing here
    }
}
