// Line scheduler: event positions and order, the line end's rebase, V-blank,
// NMI, joypad read, frame wrap, short line, PAL and interlace frame lengths,
// and the check of restored scheduler state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "cpu/cpu_state.h"
#include "cpu/timing.h"
#include "harness.h"
#include "row_fixture.h"
#include "memory/memmap.h"
#include "neighbour_calls.h"
#include "ppu/ppu_state.h"
#include "sa1/sa1.h"

using corvid::test::CallsNamed;
using corvid::test::neighbourCalls;

namespace {

struct LineInfo {
    int32_t line;
    int32_t length;    // cycles from line start to its line end
    int32_t wram_pos;  // refresh position used on this line
    uint8_t field;     // $213F bit 7 during the line
};

// Each test starts on NTSC timing with a 224-line non-interlaced screen, a zeroed register file,
// an empty call log and the state a reset leaves.
class SchedulerTest : public corvid::test::RowFixture {
protected:
    void SetUp() override
    {
        Timings = CrvStandardTiming(false);
        std::memset(Memory.RegisterFile, 0, kRegisterFileSize);
        PPU = {};
        PPU.ScreenHeight = 224;
        IPPU.Interlace = 0;
        CPU.Flags = 0;
        CPU.NMIPending = 0;
        // The state a reset leaves: line 0, past its HDMA set-up.
        CPU.V_Counter = 0;
        // 182 with RenderEvent next matches the PrevCycles and WhichEvent the reset tests expect.
        CPU.Cycles = 182;
        CPU.WhichEvent = RenderEvent;
        CPU.NextEvent = Timings.RenderPos;
        neighbourCalls.clear();
    }

    // The state a line end leaves at the start of `line`.
    void StartOfLine(int32_t line)
    {
        CPU.V_Counter = line;
        CPU.Cycles = 0;
        CPU.WhichEvent = HDMAInitEvent;
        CPU.NextEvent = Timings.HDMAInit;
        // Fixed so the line under test refreshes at 534; the next line end switches to 538.
        Timings.WRAMRefreshPos = 534;
    }

    // One cycle before the end of `line`.
    void BeforeLineEnd(int32_t line)
    {
        CPU.V_Counter = line;
        // A charge of 1 then lands exactly on H_Max, the line end.
        CPU.Cycles = Timings.H_Max - 1;
        CPU.WhichEvent = LineEndEvent;
        CPU.NextEvent = Timings.H_Max;
    }

    // Charges one cycle at a time until `line_ends` lines have ended,
    // recording each finished line.
    std::vector<LineInfo> RunLines(int line_ends)
    {
        std::vector<LineInfo> lines;
        // Taken before the line runs, since its line end may change both; each LineInfo gets the
        // values its line had.
        int32_t wram_pos = Timings.WRAMRefreshPos;
        uint8_t field = Memory.RegisterFile[0x213F] >> 7;
        while (static_cast<int>(lines.size()) < line_ends) {
            int32_t line = CPU.V_Counter;
            // One cycle per charge, so each event fires on its own position and the line change
            // shows at once.
            CrvAddCycles(1);
            if (CPU.V_Counter != line) {
                // The length is the Cycles stamped on the latest SyncAPUAtLineEnd record, taken
                // before the line end rebases; it is -1 when the log is empty.
                int32_t length = neighbourCalls.empty() ? -1 : CallsNamed("SyncAPUAtLineEnd").back().cycles;
                lines.push_back({line, length, wram_pos, field});
                wram_pos = Timings.WRAMRefreshPos;
                field = Memory.RegisterFile[0x213F] >> 7;
            }
        }
        return lines;
    }

    // Runs to the first cycle of the next line 0 (a frame wrap).
    std::vector<LineInfo> RunToFrameWrap()
    {
        std::vector<LineInfo> all;
        do {
            std::vector<LineInfo> one = RunLines(1);
            all.push_back(one[0]);
        } while (CPU.V_Counter != 0);
        return all;
    }
};

TEST_F(SchedulerTest, EventsOfALineRunInOrderAtTheirPositions)
{
    StartOfLine(5);

    struct Handled {
        uint8_t kind;
        int32_t at;
        int32_t after;
    };
    std::vector<Handled> handled;
    while (handled.size() < 9) {
        uint8_t kind = CPU.WhichEvent;
        // at is the cycle this charge reaches, so a change of WhichEvent marks that event as
        // handled there.
        int32_t at = CPU.Cycles + 1;
        CrvAddCycles(1);
        if (CPU.WhichEvent != kind)
            handled.push_back({kind, at, CPU.Cycles});
    }
    // The refresh adds 40 cycles (534 to 574), and the line end at 1364 rebases Cycles to 0.
    const Handled expected[] = {
        {HDMAInitEvent, 20, 20},
        {RenderEvent, 512, 512},
        {WRAMRefreshEvent, 534, 574},
        {HBlankStartEvent, 1096, 1096},
        {HDMAStartEvent, 1106, 1106},
        {LineEndEvent, 1364, 0},
        // The next line refreshes at the other position.
        {HDMAInitEvent, 20, 20},
        {RenderEvent, 512, 512},
        {WRAMRefreshEvent, 538, 578},
    };
    for (size_t i = 0; i < handled.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(handled[i].kind, expected[i].kind);
        EXPECT_EQ(handled[i].at, expected[i].at);
        EXPECT_EQ(handled[i].after, expected[i].after);
    }
    EXPECT_EQ(CPU.V_Counter, 6);
    // Line 5 latched the registers of line 4, line 6 those of line 5.
    auto latches = CallsNamed("LatchLineRegisters");
    ASSERT_EQ(latches.size(), 2u);
    // Each latch runs at the render position, 512, and names the previous line.
    EXPECT_EQ(latches[0].arg, 4);
    EXPECT_EQ(latches[0].cycles, 512);
    EXPECT_EQ(latches[1].arg, 5);
}

TEST_F(SchedulerTest, SeveralDueEventsRunInOneCharge)
{
    StartOfLine(5);
    // A long DMA: the whole line and the start of the next one pass at once.
    CrvAddCycles(2000);
    EXPECT_EQ(CPU.V_Counter, 6);
    // 2000 + 40 (refresh of line 5) - 1364, then line 6's refresh at 538.
    EXPECT_EQ(CPU.Cycles, 716);
    EXPECT_EQ(CPU.WhichEvent, HBlankStartEvent);
    EXPECT_EQ(CPU.NextEvent, 1096);
    EXPECT_EQ(CallsNamed("LatchLineRegisters").size(), 2u);
    EXPECT_EQ(CallsNamed("SyncAPUAtLineEnd").size(), 1u);
}

TEST_F(SchedulerTest, NTSCFrameRhythm)
{
    Memory.RegisterFile[0x4200] = 0x81;  // NMI and joypad auto-read on
    const uint32_t frames_before = ICPU.FrameCounter;

    // The frame-end flag goes up as line 225 begins, with the NMI at 12.
    while (!(CPU.Flags & CPUFlagFrameEnd))
        CrvAddCycles(1);
    EXPECT_EQ(CPU.V_Counter, 225);
    // The flag rises at the line end, so the new line's Cycles is 0.
    EXPECT_EQ(CPU.Cycles, 0);
    EXPECT_EQ(CPU.NMIPending, 1);
    EXPECT_EQ(Timings.NMITriggerPos, 12);
    // Bit 7 of $4210 is raised with V-blank; after the wrap only 0x02 remains.
    EXPECT_EQ(Memory.RegisterFile[0x4210], 0x82);
    ASSERT_EQ(CallsNamed("EndScreenRefresh").size(), 1u);
    EXPECT_EQ(CallsNamed("EndScreenRefresh")[0].line, 225);
    // Auto-read comes two lines later, at 227.
    EXPECT_TRUE(CallsNamed("AutoReadJoypads").empty());
    // No HDMA frame set-up before the first wrap: reset starts past it.
    EXPECT_TRUE(CallsNamed("StartHDMAFrame").empty());

    neighbourCalls.clear();
    std::vector<LineInfo> rest = RunToFrameWrap();
    std::vector<LineInfo> second = RunToFrameWrap();
    EXPECT_EQ(ICPU.FrameCounter, frames_before + 2);
    EXPECT_EQ(Memory.RegisterFile[0x4210], 0x02);  // NMI flag down after the wrap
    EXPECT_EQ(rest.back().line, 261);
    ASSERT_EQ(second.size(), 262u);

    // Joypads once per frame, as line 227 begins.
    auto joypads = CallsNamed("AutoReadJoypads");
    ASSERT_EQ(joypads.size(), 2u);
    EXPECT_EQ(joypads[0].line, 227);
    EXPECT_EQ(joypads[1].line, 227);
    auto starts = CallsNamed("StartScreenRefresh");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].line, 1);
    auto hdma_frame = CallsNamed("StartHDMAFrame");
    ASSERT_EQ(hdma_frame.size(), 1u);  // the second frame's line 0 has not reached 20 yet
    EXPECT_EQ(hdma_frame[0].line, 0);
    EXPECT_EQ(hdma_frame[0].cycles, 20);
    // Lines 1..224 latch lines 0..223.
    auto latches = CallsNamed("LatchLineRegisters");
    ASSERT_EQ(latches.size(), 224u);
    EXPECT_EQ(latches.front().line, 1);
    EXPECT_EQ(latches.front().arg, 0);
    EXPECT_EQ(latches.back().line, 224);
    EXPECT_EQ(latches.back().arg, 223);

    // Line 240 is short only while the field bit is set; entering it keeps
    // the refresh position, every other line end alternates it.
    for (const std::vector<LineInfo> *frame : {&rest, &second}) {
        for (const LineInfo &l : *frame) {
            SCOPED_TRACE(l.line);
            EXPECT_EQ(l.length, (l.line == 240 && l.field) ? 1360 : 1364);
        }
    }
    const LineInfo &short_line = second[240];
    EXPECT_EQ(short_line.field, 1);
    EXPECT_EQ(short_line.length, 1360);
    EXPECT_EQ(short_line.wram_pos, second[239].wram_pos);
    EXPECT_NE(second[241].wram_pos, short_line.wram_pos);
    EXPECT_NE(rest[240 - 225].wram_pos, rest[239 - 225].wram_pos);
    EXPECT_EQ(rest[240 - 225].length, 1364);  // the field was clear in the first frame
}

TEST_F(SchedulerTest, NoNMIOrJoypadReadWhenDisabled)
{
    // SetUp zeroed $4200, so NMI and auto-read are off; V-blank itself still comes once.
    RunToFrameWrap();
    EXPECT_EQ(CPU.NMIPending, 0);
    EXPECT_EQ(Timings.NMITriggerPos, kNoNMITrigger);
    EXPECT_TRUE(CallsNamed("AutoReadJoypads").empty());
    EXPECT_EQ(CallsNamed("EndScreenRefresh").size(), 1u);
}

TEST_F(SchedulerTest, FrameLengths)
{
    struct Case {
        const char *name;
        bool pal;
        bool interlace;
        uint16_t screen_height;
        std::vector<size_t> frame_lines;  // lines of the frames after the first wrap
        int32_t vblank_line;
        int32_t joypad_line;
    };
    const Case cases[] = {
        {"NTSC", false, false, 224, {262, 262, 262}, 225, 227},
        {"PAL", true, false, 224, {312, 312, 312}, 225, 227},
        {"NTSC interlaced", false, true, 224, {263, 262, 263}, 225, 227},
        {"PAL interlaced", true, true, 239, {313, 312, 313}, 240, 242},
        {"NTSC 239 lines", false, false, 239, {262, 262, 262}, 240, 242},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NextRow();
        // Each case replaces Timings with the standard set for its region.
        Timings = CrvStandardTiming(c.pal);
        IPPU.Interlace = c.interlace;
        PPU.ScreenHeight = c.screen_height;
        // Auto-read on without NMI, so each frame logs an AutoReadJoypads call.
        Memory.RegisterFile[0x4200] = 0x01;
        // Two frames are run and discarded before measuring.
        RunToFrameWrap();
        RunToFrameWrap();  // field bit set at the start of this one
        neighbourCalls.clear();
        std::vector<size_t> got;
        bool shortened = false;
        int32_t last_line = 0;
        // Interlaced frames alternate one extra line with the field (263/262, 313/312);
        // non-interlaced frames keep their length but have one short line.
        for (size_t i = 0; i < c.frame_lines.size(); i++) {
            std::vector<LineInfo> lines = RunToFrameWrap();
            got.push_back(lines.size());
            last_line = lines.back().line;
            for (const LineInfo &l : lines)
                shortened |= l.length != 1364;
        }
        EXPECT_EQ(got, c.frame_lines);
        // The last line index is one less than the frame's line count.
        EXPECT_EQ(last_line, static_cast<int32_t>(c.frame_lines.back()) - 1);
        // Only a non-interlaced frame has a short line.
        EXPECT_EQ(shortened, !c.interlace);
        auto vblank = CallsNamed("EndScreenRefresh");
        ASSERT_EQ(vblank.size(), c.frame_lines.size());
        // V-blank begins on the line after the screen height (225 or 240), and auto-read two lines
        // later.
        EXPECT_EQ(vblank[0].line, c.vblank_line);
        auto joypads = CallsNamed("AutoReadJoypads");
        ASSERT_EQ(joypads.size(), c.frame_lines.size());
        EXPECT_EQ(joypads[0].line, c.joypad_line);
    }
}

TEST_F(SchedulerTest, LineEndRebasesStoredPositions)
{
    struct Case {
        int32_t nmi_pos, irq_pos, sa1_cycles;
        uint8_t sa1;
        int32_t nmi_after, irq_after, sa1_after;
    };
    // Stored positions drop by one line length of 1364, so 1400 becomes 36 and 1370 becomes 6. The
    // sentinels stay as they were, and so do the SA-1's counts when the SA-1 is absent; otherwise
    // those counts drop by 3 × 1364.
    const Case cases[] = {
        {12, 2000, 5000, 1, 12 - 1364, 2000 - 1364, 5000 - 3 * 1364},
        {kNoNMITrigger, kNoIRQTimer, 5000, 0, kNoNMITrigger, kNoIRQTimer, 5000},
        {1400, 1370, 0, 1, 36, 6, -3 * 1364},
    };
    for (const Case &c : cases) {
        NextRow();
        BeforeLineEnd(10);
        Timings.NMITriggerPos = c.nmi_pos;
        Timings.NextIRQTimer = c.irq_pos;
        SA1.Cycles = c.sa1_cycles;
        SA1.PrevCycles = c.sa1_cycles - 30;
        CoreSettings.SA1 = c.sa1;
        // From 1363, three cycles reach 1366, pass the line end at 1364 and leave Cycles at 2.
        CrvAddCycles(3);
        EXPECT_EQ(CPU.Cycles, 2);
        EXPECT_EQ(Timings.NMITriggerPos, c.nmi_after);
        EXPECT_EQ(Timings.NextIRQTimer, c.irq_after);
        EXPECT_EQ(SA1.Cycles, c.sa1_after);
        EXPECT_EQ(SA1.PrevCycles, c.sa1_after - 30) << "the SA-1's timer sees no time pass";
        auto ref = CallsNamed("SetAPUReferenceCycle");
        ASSERT_EQ(ref.size(), 1u);
        // The sound's reference cycle is the rebased Cycles, 2.
        EXPECT_EQ(ref[0].arg, 2);
        // The sound catches up before the rebase.
        EXPECT_EQ(CallsNamed("SyncAPUAtLineEnd")[0].cycles, 1366);
    }
}

TEST_F(SchedulerTest, SuperFXRunsOnceAtEachLineEnd)
{
    CoreSettings.SuperFX = 1;
    // LineDone must end up 0 whether or not the line's SuperFX work was already done;
    // RunSuperFXLine is called only when it was not.
    for (uint8_t done : {0, 1}) {
        neighbourCalls.clear();
        SuperFXConfig.LineDone = done;
        BeforeLineEnd(10);
        CrvAddCycles(1);
        EXPECT_EQ(SuperFXConfig.LineDone, 0);
        std::vector<std::string> names = corvid::test::CallNames();
        ASSERT_FALSE(names.empty());
        if (done) {
            EXPECT_TRUE(CallsNamed("RunSuperFXLine").empty());
        } else {
            EXPECT_EQ(names[0], "RunSuperFXLine");  // before the sound catches up
            EXPECT_EQ(names[1], "SyncAPUAtLineEnd");
        }
    }
}

TEST_F(SchedulerTest, HDMARunsOnVisibleLinesUntilVBlank)
{
    // Channel mask 0x05; RunHDMALine's wrap logs it and hands it back, so it stays set until
    // V-blank.
    PPU.HDMA = 0x05;
    while (!(CPU.Flags & CPUFlagFrameEnd))
        CrvAddCycles(1);
    // Five more lines past the frame end show no further runs.
    RunLines(5);
    auto runs = CallsNamed("RunHDMALine");
    ASSERT_EQ(runs.size(), 225u);  // lines 0..224
    EXPECT_EQ(runs.front().line, 0);
    EXPECT_EQ(runs.back().line, 224);
    for (const auto &r : runs) {
        // Each run is at the HDMA start position, 1106.
        EXPECT_EQ(r.cycles, 1106);
        EXPECT_EQ(r.arg, 0x05);
    }
    EXPECT_EQ(PPU.HDMA, 0);  // V-blank stops HDMA for the frame
}

TEST_F(SchedulerTest, VBlankReloadsTheOAMAddress)
{
    struct Case {
        uint8_t reg2100;
        uint8_t rotation;
        uint16_t saved;
        uint8_t flip;
        uint8_t first;
        uint16_t oam_after;
        uint8_t first_after;
        uint8_t changed;
        uint8_t flip_after;
    };
    // With bit 7 of $2100 clear, the OAM address is reloaded from SavedOAMAddr, the flip is
    // cleared, and with rotation on FirstSprite becomes 0x35 >> 1 = $1A. With bit 7 set nothing is
    // reloaded.
    const Case cases[] = {
        {0x0F, 1, 0x0135, 0, 0, 0x0135, 0x1A, 1, 0},  // rotation picks (0x35 >> 1)
        {0x0F, 0, 0x0135, 0, 0, 0x0135, 0, 0, 0},     // no rotation, nothing changed
        {0x0F, 0, 0x0020, 1, 0, 0x0020, 0, 1, 0},     // a pending flip forces a rebuild
        {0x8F, 1, 0x0135, 1, 3, 0x0077, 3, 0, 1},     // forced blank: left alone
    };
    for (const Case &c : cases) {
        NextRow();
        Memory.RegisterFile[0x2100] = c.reg2100;
        PPU.Brightness = 9;
        PPU.OAMPriorityRotation = c.rotation;
        PPU.SavedOAMAddr = c.saved;
        PPU.OAMAddr = 0x0077;
        PPU.OAMFlip = c.flip;
        PPU.FirstSprite = c.first;
        IPPU.SpritesChanged = 0;
        BeforeLineEnd(224);
        CrvAddCycles(1);
        // ForcedBlanking follows bit 7 of $2100, and MaxBrightness copies Brightness.
        EXPECT_EQ(PPU.ForcedBlanking, c.reg2100 >> 7);
        EXPECT_EQ(IPPU.MaxBrightness, 9);
        EXPECT_EQ(PPU.OAMAddr, c.oam_after);
        EXPECT_EQ(PPU.FirstSprite, c.first_after);
        EXPECT_EQ(IPPU.SpritesChanged, c.changed);
        EXPECT_EQ(PPU.OAMFlip, c.flip_after);
    }
}

TEST_F(SchedulerTest, FrameWrapResetsPerFrameState)
{
    Timings.H_Max = 1360;
    BeforeLineEnd(261);
    Memory.RegisterFile[0x213F] = 0x83;
    Memory.RegisterFile[0x4210] = 0x82;
    PPU.SpriteOverflowFlags = 0xC0;
    PPU.HVBeamCounterLatched = 1;
    CrvAddCycles(5);
    EXPECT_EQ(CPU.V_Counter, 0);
    // The wrap clears bit 7 of $213F and of $4210 and keeps their low bits.
    EXPECT_EQ(Memory.RegisterFile[0x213F], 0x03);
    EXPECT_EQ(Memory.RegisterFile[0x4210], 0x02);
    EXPECT_EQ(PPU.SpriteOverflowFlags, 0);
    EXPECT_EQ(PPU.HVBeamCounterLatched, 0);
    EXPECT_EQ(Timings.H_Max, 1364);
    EXPECT_EQ(CPU.Cycles, 4);  // 1364 - the old line's 1360
}

TEST_F(SchedulerTest, RestoredStateCheck)
{
    struct Case {
        const char *field;
        void (*spoil)(CPUState &, TimingState &);
    };
    // A named case must fail with reason set to that name; a nullptr case is a state the check
    // accepts, and it must set reason to nullptr.
    const Case cases[] = {
        {"WhichEvent", [](CPUState &c, TimingState &) { c.WhichEvent = 0; }},
        {"WhichEvent", [](CPUState &c, TimingState &) { c.WhichEvent = 7; }},
        {"H_Max_Master", [](CPUState &, TimingState &t) { t.H_Max_Master = 0; }},
        {"H_Max", [](CPUState &, TimingState &t) { t.H_Max = -5; }},
        {"H_Max", [](CPUState &, TimingState &t) { t.H_Max = 0; }},
        {"V_Max_Master", [](CPUState &, TimingState &t) { t.V_Max_Master = 0; }},
        {"V_Max_Master", [](CPUState &, TimingState &t) { t.V_Max_Master = t.V_Max = 240; }},
        {"V_Max", [](CPUState &, TimingState &t) { t.V_Max = 100000; }},
        {"HBlankStart", [](CPUState &, TimingState &t) { t.HBlankStart = 5000; }},
        {"HDMAStart", [](CPUState &, TimingState &t) { t.HDMAStart = -1; }},
        {"RenderPos", [](CPUState &, TimingState &t) { t.RenderPos = 0x7FFFFFFF; }},
        {"WRAMRefreshPos", [](CPUState &, TimingState &t) { t.WRAMRefreshPos = -40; }},
        {"DMACPUSync", [](CPUState &, TimingState &t) { t.DMACPUSync = 100000; }},
        {"DMACPUSync", [](CPUState &, TimingState &t) { t.DMACPUSync = -1; }},
        {"NMIDMADelay", [](CPUState &, TimingState &t) { t.NMIDMADelay = 0x7FFFFFFF; }},
        {"NextEvent", [](CPUState &c, TimingState &) { c.NextEvent = 0x7FFFFFFF; }},
        {"V_Counter", [](CPUState &c, TimingState &) { c.V_Counter = -1000000; }},
        {"V_Counter", [](CPUState &c, TimingState &) { c.V_Counter = 262; }},
        {"NMITriggerPos", [](CPUState &, TimingState &t) { t.NMITriggerPos = 12; }},
        {"Cycles", [](CPUState &c, TimingState &) { c.Cycles = -2000000000; }},
        {"Cycles", [](CPUState &c, TimingState &) { c.Cycles = 0x7FFFFFF0; }},
        {nullptr,
         [](CPUState &, TimingState &t) {
             // A PAL frame one line longer, as the interlaced PAL frames are, is accepted.
             t = CrvStandardTiming(true);
             t.V_Max = 313;
         }},
        {nullptr,
         [](CPUState &c, TimingState &t) {
             // A trigger position of 12 fails on its own but is accepted with an NMI pending.
             c.NMIPending = 1;
             t.NMITriggerPos = 12;
         }},
        {nullptr,
         [](CPUState &c, TimingState &t) {
             // A 1360-cycle line with its line end as the next event and RenderPos 32 is accepted.
             t.H_Max = 1360;
             t.RenderPos = 32;
             c.WhichEvent = LineEndEvent;
             c.NextEvent = 1360;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field ? c.field : "sound state");
        CPUState cpu{};
        cpu.Cycles = 600;
        cpu.V_Counter = 100;
        cpu.WhichEvent = HBlankStartEvent;
        cpu.NextEvent = 1096;
        TimingState timing = CrvStandardTiming(false);
        c.spoil(cpu, timing);
        // Preset to a non-null string, so a passing check is seen to write nullptr.
        const char *reason = "untouched";
        bool ok = CrvCheckSchedulerState(cpu, timing, &reason);
        EXPECT_EQ(ok, c.field == nullptr);
        if (c.field)
            EXPECT_STREQ(reason, c.field);
        else
            EXPECT_EQ(reason, nullptr);
    }
}

TEST_F(SchedulerTest, ShortestAcceptedFrameStillEnds)
{
    // The shortest frame the check lets through must reach V-blank, also
    // once the program switches to the taller screen.
    int32_t shortest = 0;
    // Finds the smallest V_Max the check accepts, counting up from 1.
    for (int32_t v = 1; v <= 400 && !shortest; v++) {
        CPUState cpu{};
        cpu.Cycles = 600;
        cpu.WhichEvent = HBlankStartEvent;
        cpu.NextEvent = 1096;
        TimingState t = CrvStandardTiming(false);
        t.V_Max_Master = t.V_Max = v;
        if (CrvCheckSchedulerState(cpu, t, nullptr))
            shortest = v;
    }
    ASSERT_NE(shortest, 0);
    Timings.V_Max_Master = Timings.V_Max = shortest;
    PPU.ScreenHeight = 239;
    StartOfLine(0);
    // Whole lines at a time, for at most two frames of the shortest length.
    for (int32_t line = 0; line < 2 * shortest && !(CPU.Flags & CPUFlagFrameEnd); line++)
        CrvAddCycles(Timings.H_Max);
    EXPECT_TRUE(CPU.Flags & CPUFlagFrameEnd);
}

TEST_F(SchedulerTest, UnknownEventStillMovesTimeOn)
{
    // Should an unchecked state carry an unknown kind, time still advances.
    CPU.Cycles = 1000;
    // Kind 9 is none of the known events, and NextEvent 0 is already due.
    CPU.WhichEvent = 9;
    CPU.NextEvent = 0;
    CrvAddCycles(500);
    EXPECT_EQ(CPU.V_Counter, 1);
    // Time moved on by a line, and the next event lies ahead of Cycles.
    EXPECT_LT(CPU.Cycles, CPU.NextEvent);
}

}  // namespace
