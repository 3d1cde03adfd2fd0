// corvid-bench: runs the core headless, unpaced, and reports its speed.
// Also a debugging tool: it can write the last frame, a memory or the sound.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apu/spc700.h"
#include "bridge/core_settings.h"
#include "harness.h"
#include "memory/memmap.h"

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: corvid-bench ROM [--frames N] [--no-sound] [--png FILE] [--dump KIND=FILE]...\n"
                 "                        [--wav FILE] [--press FRAME:BUTTONS]...\n"
                 "  KIND: wram, vram, cgram, oam, sram, aram\n"
                 "  BUTTONS: letters of A B X Y L R s(elect) S(tart) U D l(eft) r(ight), none to release\n");
}

struct DumpRequest {
    std::string kind;
    std::string path;
};

bool WriteFile(const std::string &path, const void *data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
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
    if (d.kind == "sram") {
        size_t size = Memory.SRAMMask ? Memory.SRAMMask + 1 : 0;
        return WriteFile(d.path, Memory.SRAM, size);
    }
    std::fprintf(stderr, "corvid-bench: memory kind '%s' is not available in this build\n", d.kind.c_str());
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
    bool sound = true;
    std::string png, wav;
    std::vector<DumpRequest> dumps;
    std::vector<PressRequest> presses;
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
            frames = std::atoi(value().c_str());
            if (frames <= 0) {
                std::fprintf(stderr, "corvid-bench: --frames needs a positive number\n");
                return 2;
            }
        } else if (arg == "--no-sound") {
            sound = false;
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
            dumps.push_back({v.substr(0, eq), v.substr(eq + 1)});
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

    std::unique_ptr<corvid::test::Host> owned;
    try {
        owned = std::make_unique<corvid::test::Host>();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "corvid-bench: cannot start the core: %s\n", e.what());
        return 1;
    }
    corvid::test::Host &host = *owned;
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

    // What --press names is what the game reads, opposite directions included.
    CoreSettings.AllowOpposingDpadDirections = 1;
    if (!ScriptPresses(host, presses)) {
        std::fprintf(stderr, "corvid-bench: cannot bind joypad 1\n");
        return 1;
    }

    auto start = std::chrono::steady_clock::now();
    host.runFrames(frames);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds <= 0)
        seconds = 1e-9;

    int status = 0;
    if (!png.empty()) {
        if (host.frameWidth() == 0 || !host.writeFramePNG(png)) {
            std::fprintf(stderr, "corvid-bench: no frame to write to %s\n", png.c_str());
            status = 1;
        }
    }
    for (const DumpRequest &d : dumps)
        if (!Dump(d))
            status = 1;
    if (!wav.empty() && !WriteWAV(wav, host.samples(), CoreSettings.SoundPlaybackRate)) {
        std::fprintf(stderr, "corvid-bench: cannot write %s\n", wav.c_str());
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
