// corvid-bench: runs the core headless, unpaced, and reports its speed.
// Also a debugging tool: it can write the last frame, a memory or the sound.
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apu/spc700.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "harness.h"
#include "memory/memmap.h"
#include "memory/raw_files.h"
#include "services/movie.h"
#include "services/snapshot_files.h"
#include "ppu/ppu_state.h"

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: corvid-bench ROM [--frames N] [--no-sound] [--png FILE] [--dump KIND=FILE]...\n"
                 "                        [--wav FILE] [--press FRAME:BUTTONS]... [--no-patches] [--save-sram]\n"
                 "                        [--save-state FILE@FRAME] [--load-state FILE]\n"
                 "                        [--record-movie FILE | --play-movie FILE]\n"
                 "  KIND: wram, vram, cgram, oam, sram, aram\n"
                 "  BUTTONS: letters of A B X Y L R s(elect) S(tart) U D l(eft) r(ight), none to release\n");
}

struct DumpRequest {
    std::string kind;
    std::string path;
};

// Written whole or not at all; a failure says why.
bool WriteFile(const std::string &path, const void *data, size_t size)
{
    std::string why;
    if (CrvReplaceRawFile(path, data, size, &why))
        return true;
    std::fprintf(stderr, "corvid-bench: cannot write %s: %s\n", path.c_str(), why.c_str());
    return false;
}

// The PNG is made in the private folder, then put in place like any file.
bool WritePNG(const corvid::test::Host &host, const std::string &path)
{
    if (host.frameWidth() == 0) {
        std::fprintf(stderr, "corvid-bench: no frame to write to %s\n", path.c_str());
        return false;
    }
    std::filesystem::path staged = host.tempDir() / "frame.png";
    if (!host.writeFramePNG(staged)) {
        std::fprintf(stderr, "corvid-bench: cannot write %s: %s\n", path.c_str(), std::strerror(errno ? errno : EIO));
        return false;
    }
    std::ifstream in(staged, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return WriteFile(path, bytes.data(), bytes.size());
}

// A strictly positive decimal count, nothing after it.
bool ParseCount(const std::string &text, int &count)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char *end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || value <= 0 || value > 0x7FFFFFFF)
        return false;
    count = static_cast<int>(value);
    return true;
}

volatile std::sig_atomic_t Interrupted = 0;

void OnSignal(int signal) { Interrupted = signal; }

// An interrupted run stops between frames, so that the private folder is
// removed on the way out.
void CatchInterrupts()
{
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// 16-bit stereo PCM.
bool WriteWAV(const std::string &path, const std::vector<int16_t> &samples, uint32_t rate)
{
    auto u32 = [](std::string &out, uint32_t v) {
        for (int k = 0; k < 4; k++)
            out += static_cast<char>(v >> (8 * k));
    };
    auto u16 = [](std::string &out, uint16_t v) {
        out += static_cast<char>(v);
        out += static_cast<char>(v >> 8);
    };
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::string header = "RIFF";
    u32(header, 36 + bytes);
    header += "WAVEfmt ";
    u32(header, 16);
    u16(header, 1);
    u16(header, 2);
    u32(header, rate);
    u32(header, rate * 4);
    u16(header, 4);
    u16(header, 16);
    header += "data";
    u32(header, bytes);
    std::vector<uint8_t> file(header.begin(), header.end());
    for (int16_t v : samples) {
        file.push_back(static_cast<uint8_t>(v));
        file.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    return WriteFile(path, file.data(), file.size());
}

// Joypad 1's buttons from a frame on (frames count from 0), until a later --press.
struct PressRequest {
    int frame;
    uint16_t buttons;
};

// The letters of --press, in the order of kPressNames.
constexpr const char kPressLetters[] = "ABXYLRsSUDlr";
const char *const kPressNames[12] = {"A", "B", "X", "Y", "L", "R", "Select", "Start", "Up", "Down", "Left", "Right"};

bool ParsePress(const std::string &v, PressRequest &p)
{
    size_t colon = v.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 9)
        return false;
    p.frame = 0;
    for (size_t i = 0; i < colon; i++) {
        if (v[i] < '0' || v[i] > '9')
            return false;
        p.frame = p.frame * 10 + (v[i] - '0');
    }
    p.buttons = 0;
    for (size_t i = colon + 1; i < v.size(); i++) {
        const char *at = std::strchr(kPressLetters, v[i]);
        if (!at || !v[i])
            return false;
        p.buttons |= static_cast<uint16_t>(1u << (at - kPressLetters));
    }
    return true;
}

// Binds ids 1-12 to joypad 1's buttons and scripts every request as the
// frontend would report keys: each button pressed or released at its frame.
bool ScriptPresses(corvid::test::Host &host, std::vector<PressRequest> presses)
{
    if (presses.empty())
        return true;
    for (uint32_t k = 0; k < 12; k++)
        if (!host.bindInput(k + 1, std::string("Joypad1 ") + kPressNames[k]))
            return false;
    // Requests for the same frame: the last one given holds.
    std::stable_sort(presses.begin(), presses.end(),
                     [](const PressRequest &a, const PressRequest &b) { return a.frame < b.frame; });
    for (const PressRequest &p : presses)
        for (uint32_t k = 0; k < 12; k++)
            host.scriptButton(p.frame, k + 1, (p.buttons >> k) & 1);
    return true;
}

bool Dump(const DumpRequest &d)
{
    if (d.kind == "wram")
        return WriteFile(d.path, Memory.WorkRAM, sizeof Memory.WorkRAM);
    if (d.kind == "vram")
        return WriteFile(d.path, Memory.VideoRAM, sizeof Memory.VideoRAM);
    if (d.kind == "aram")
        return WriteFile(d.path, SMP.ram, 65536);
    if (d.kind == "cgram") {
        // 256 colours of 15 bits, low byte first, as the hardware stores them.
        uint8_t bytes[sizeof PPU.CGDATA];
        for (size_t i = 0; i < 256; i++) {
            bytes[2 * i] = static_cast<uint8_t>(PPU.CGDATA[i]);
            bytes[2 * i + 1] = static_cast<uint8_t>(PPU.CGDATA[i] >> 8);
        }
        return WriteFile(d.path, bytes, sizeof bytes);
    }
    if (d.kind == "oam")
        return WriteFile(d.path, PPU.OAMData, sizeof PPU.OAMData);
    if (d.kind == "sram") {
        size_t size = Memory.SRAMMask ? Memory.SRAMMask + 1 : 0;
        return WriteFile(d.path, Memory.SRAM, size);
    }
    return false;
}

bool IsDumpKind(const std::string &kind)
{
    for (const char *known : {"wram", "vram", "cgram", "oam", "sram", "aram"})
        if (kind == known)
            return true;
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        Usage();
        return 2;
    }
    std::string rom;
    int frames = 600;
    bool sound = true, patches = true, save_sram = false;
    std::string png, wav;
    std::vector<DumpRequest> dumps;
    std::vector<PressRequest> presses;
    std::string saveState, loadState, recordMovie, playMovie;
    int saveFrame = -1;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--frames") {
            if (!ParseCount(value(), frames)) {
                std::fprintf(stderr, "corvid-bench: --frames needs a positive number\n");
                return 2;
            }
        } else if (arg == "--no-sound") {
            sound = false;
        } else if (arg == "--no-patches") {
            patches = false;
        } else if (arg == "--save-sram") {
            save_sram = true;
        } else if (arg == "--png") {
            png = value();
        } else if (arg == "--wav") {
            wav = value();
        } else if (arg == "--dump") {
            std::string v = value();
            size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) {
                std::fprintf(stderr, "corvid-bench: --dump needs KIND=FILE\n");
                return 2;
            }
            if (!IsDumpKind(v.substr(0, eq))) {
                std::fprintf(stderr, "corvid-bench: unknown memory kind '%s'\n", v.substr(0, eq).c_str());
                Usage();
                return 2;
            }
            dumps.push_back({v.substr(0, eq), v.substr(eq + 1)});
        } else if (arg == "--save-state") {
            std::string v = value();
            size_t at = v.rfind('@');
            char *end = nullptr;
            long frame = at == std::string::npos ? -1 : std::strtol(v.c_str() + at + 1, &end, 10);
            if (at == 0 || at == std::string::npos || frame < 0 || !end || *end != '\0' || end == v.c_str() + at + 1) {
                std::fprintf(stderr, "corvid-bench: --save-state needs FILE@FRAME\n");
                return 2;
            }
            saveState = v.substr(0, at);
            saveFrame = static_cast<int>(frame);
        } else if (arg == "--load-state") {
            loadState = value();
        } else if (arg == "--record-movie") {
            recordMovie = value();
        } else if (arg == "--play-movie") {
            playMovie = value();
        } else if (arg == "--press") {
            PressRequest p;
            if (!ParsePress(value(), p)) {
                std::fprintf(stderr, "corvid-bench: --press needs FRAME:BUTTONS (FRAME from 0, BUTTONS of %s)\n",
                             kPressLetters);
                return 2;
            }
            presses.push_back(p);
        } else if (arg == "-h" || arg == "--help") {
            Usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "corvid-bench: unknown option %s\n", arg.c_str());
            Usage();
            return 2;
        } else if (rom.empty()) {
            rom = arg;
        } else {
            Usage();
            return 2;
        }
    }
    if (rom.empty()) {
        Usage();
        return 2;
    }
    if (!recordMovie.empty() && !playMovie.empty()) {
        std::fprintf(stderr, "corvid-bench: --record-movie and --play-movie exclude each other\n");
        return 2;
    }
    if (!playMovie.empty() && !presses.empty()) {
        std::fprintf(stderr, "corvid-bench: --press has no effect while --play-movie replaces the input\n");
        return 2;
    }
    // The movie starts with a reset, and the first frame after one carries no
    // input of its own: it runs with every button released.
    for (const PressRequest &p : presses)
        if (!recordMovie.empty() && p.frame == 0 && p.buttons != 0) {
            std::fprintf(stderr, "corvid-bench: a recorded movie holds no input for frame 0; press from frame 1\n");
            return 2;
        }

    std::unique_ptr<corvid::test::Host> owned;
    try {
        owned = std::make_unique<corvid::test::Host>();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "corvid-bench: cannot start the core: %s\n", e.what());
        return 1;
    }
    corvid::test::Host &host = *owned;
    CatchInterrupts();
    // The program's folders: what belongs to the game is read beside the
    // ROM (patches, battery save, cheats, firmware); what the core would
    // write on its own (states, screenshots ...) goes to the private folder.
    // Nothing is written beside the ROM unless --save-sram asks.
    std::error_code ec;
    std::filesystem::path rom_folder = std::filesystem::absolute(rom, ec).parent_path();
    for (int32_t kind : {DirROM, DirSRAM, DirCheat, DirPatch, DirBIOS})
        host.setDirectory(kind, rom_folder);
    CoreSettings.SkipSoftPatches = patches ? 0 : 1;
    // Without sound the output is muted: the sound unit still runs (games
    // wait on it), only the mixing is skipped.
    CoreSettings.Mute = sound ? 0 : 1;
    // Colour math on, as the program's "Transparency effects" default.
    CoreSettings.Transparency = 1;
    host.captureSamples(!wav.empty());
    if (!host.loadROM(rom)) {
        std::fprintf(stderr, "corvid-bench: cannot load %s\n", rom.c_str());
        return 1;
    }
    if (!patches)
        std::fprintf(stderr, "corvid-bench: soft patches not applied (--no-patches)\n");

    // What --press names is what the game reads, opposite directions included.
    CoreSettings.AllowOpposingDpadDirections = 1;
    if (!ScriptPresses(host, presses)) {
        std::fprintf(stderr, "corvid-bench: cannot bind joypad 1\n");
        return 1;
    }

    if (!loadState.empty() && !CrvLoadStateFile(loadState.c_str())) {
        std::fprintf(stderr, "corvid-bench: cannot load the state %s\n", loadState.c_str());
        return 1;
    }
    if (saveFrame > frames) {
        std::fprintf(stderr, "corvid-bench: --save-state frame %d lies beyond the run of %d frames\n", saveFrame,
                     frames);
        return 2;
    }
    // Recorded like the program records: all eight joypads, from power-on,
    // or from the loaded state when one was given. Played back read-only.
    if (!recordMovie.empty()) {
        uint8_t options = loadState.empty() ? kMovieStartsFromReset : 0;
        if (CrvMovieStartRecording(recordMovie.c_str(), 0xFF, options, nullptr, 0) != 1) {
            std::fprintf(stderr, "corvid-bench: cannot record the movie %s\n", recordMovie.c_str());
            return 1;
        }
    }
    if (!playMovie.empty() && CrvMovieStartPlayback(playMovie.c_str(), true) != 1) {
        std::fprintf(stderr, "corvid-bench: cannot play the movie %s\n", playMovie.c_str());
        return 1;
    }

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames && !Interrupted; i++) {
        // The state after FRAME frames, before the rest of the run.
        if (i == saveFrame && !CrvSaveStateFile(saveState.c_str())) {
            std::fprintf(stderr, "corvid-bench: cannot save the state %s\n", saveState.c_str());
            return 1;
        }
        host.runFrames(1);
    }
    if (saveFrame == frames && !Interrupted && !CrvSaveStateFile(saveState.c_str())) {
        std::fprintf(stderr, "corvid-bench: cannot save the state %s\n", saveState.c_str());
        return 1;
    }
    // A recording is complete on disk only once it is closed.
    if (CrvMovieIsRecording() && !CrvMovieFlush()) {
        std::fprintf(stderr, "corvid-bench: cannot write the movie %s\n", recordMovie.c_str());
        return 1;
    }
    CrvMovieClose(false);
    if (Interrupted) {
        std::fprintf(stderr, "corvid-bench: interrupted\n");
        int signal = Interrupted;
        owned.reset();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return 128 + signal;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds <= 0)
        seconds = 1e-9;

    int status = 0;
    if (!png.empty() && !WritePNG(host, png))
        status = 1;
    for (const DumpRequest &d : dumps)
        if (!Dump(d))
            status = 1;
    if (!wav.empty() && !WriteWAV(wav, host.samples(), CoreSettings.SoundPlaybackRate))
        status = 1;
    // The core reports why a save failed.
    if (save_sram && Memory.SRAMMask == 0) {
        std::fprintf(stderr, "corvid-bench: the cartridge has no battery RAM to save\n");
        status = 1;
    } else if (save_sram && !host.saveSRAM()) {
        std::fprintf(stderr, "corvid-bench: battery RAM not saved\n");
        status = 1;
    }

    double fps = frames / seconds;
    double real = CoreSettings.PAL ? 50.007 : 60.0988;
    std::printf("%d frames in %.3f s: %.1f fps, %.2fx real time\n", frames, seconds, fps, fps / real);
    // A CPU workload declares itself in work RAM ("CRVI", instructions per
    // pass, passes begun), which gives the instruction rate.
    const uint8_t *ram = Memory.WorkRAM;
    if (std::memcmp(ram, "CRVI", 4) == 0) {
        const uint32_t per_pass = ram[4] | (ram[5] << 8);
        const uint32_t passes = ram[8] | (ram[9] << 8) | (ram[10] << 16) | (static_cast<uint32_t>(ram[11]) << 24);
        const double instructions = static_cast<double>(passes ? passes - 1 : 0) * per_pass;
        std::printf("%.0f instructions in %.3f s: %.2f million instructions/s\n", instructions, seconds,
                    instructions / seconds / 1e6);
    }
    return status;
}
