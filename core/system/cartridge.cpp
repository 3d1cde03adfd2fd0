// Inserting a cartridge: the loaders' image set up as the running cartridge
// (its chips, memory map, video standard, line timing and game fixes), the
// machine's power cycle, and the cartridge's cheats.
#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/chip_hooks.h"
#include "cpu/dma.h"
#include "cpu/timing.h"
#include "input/controls.h"
#include "memory/cart.h"
#include "memory/cart_filenames.h"
#include "memory/multicart.h"
#include "memory/rom_loader.h"
#include "ppu/ppu_state.h"
#include "services/cheats.h"
#include "services/movie_and_oops.h"
#include "system/cartridge.h"
#include "system/system.h"

namespace {

void ResetLineTiming()
{
    Timings.H_Max_Master = Timings.H_Max = 1364;
    Timings.V_Max_Master = Timings.V_Max = CoreSettings.PAL ? 312 : 262;
    Timings.HBlankStart = 1096;
    Timings.HBlankEnd = 4;
    Timings.HDMAInit = 20;
    Timings.HDMAStart = 1106;
    Timings.RenderPos = 512;
    Timings.DMACPUSync = 18;
    Timings.NMIDMADelay = 24;
    Timings.IRQTriggerCycles = 14;
    Timings.APUSpeedup = 0;
    CrvSetAPUSpeedup(0);
    IPPU.TotalFrames = 0;
}

}  // namespace

bool CrvLoadROMFile(MemoryMap &map, const char *path)
{
    if (!path || !*path)
        return false;
    CrvAutoSaveOops(false);
    if (!CrvReadCartridgeFile(map, path))
        return false;
    CrvStartLoadedCartridge(map);
    return true;
}

bool CrvLoadMultiCartFiles(MemoryMap &map, const char *pathA, const char *pathB)
{
    if (!CrvMultiCartPathsFit(pathA, pathB))
        return false;
    CrvAutoSaveOops(false);
    if (!CrvReadMultiCartFiles(map, pathA, pathB))
        return false;
    CrvStartLoadedCartridge(map);
    return true;
}

void CrvStartLoadedCartridge(MemoryMap &map)
{
    SRAMFillByte = 0x60;
    HDMAOAMResetFix = 0;
    CrvSetUpLoadedROM(map);
    CrvHardReset();
    CrvRemoveAllCheatGroups();
    CrvReadCheatFile(CrvCompanionPath(CrvMakeROMFilename(".cht", DirCheat)));
    CoreSettings.EmulationStopped = 0;
}

void CrvSetUpLoadedROM(MemoryMap &map)
{
    CrvBeginCartridgeInfo(map);
    CoreSettings.MSU1 = 0;
    CoreSettings.SuperFX = 0;
    CoreSettings.DSP = 0;
    CoreSettings.SA1 = 0;
    CoreSettings.C4 = 0;
    CoreSettings.SDD1 = 0;
    CoreSettings.SPC7110 = 0;
    CoreSettings.SPC7110RTC = 0;
    CoreSettings.OBC1 = 0;
    CoreSettings.Seta = 0;
    CoreSettings.SRTC = 0;
    CoreSettings.BS = 0;
    SuperFXConfig.ROMBanks = map.ImageSize >> 15;

    // The header is where the prepared image has it: the Satellaview check
    // may move the map's layout flags after this.
    const uint8_t *header = map.ROM + CrvROMHeaderOffset(map);
    CrvInitBSX();
    CrvParseROMHeader(map, header);

    CrvChooseCartridgeChips(map, header);
    CoreSettings.MSU1 = CrvDetectMSU1Files() ? 1 : 0;
    CrvRegisterMSU1StateBlock();

    CrvClearHDMASourcePointers();  // they may point into the old cartridge's memory
    CrvMapCartridge(map);
    CrvFinishCartridgeInfo(map);
    ResetLineTiming();
    if (!CoreSettings.SkipGameFixes)
        CrvApplyGameFixes(map);
    CrvSanitiseGameCode(map);

    CrvPostMessage(MsgTypeInfo, 1, CrvGetROMInfoText().c_str());

    CoreSettings.ScreenshotRequested = 0;
    CrvClearLoadOverrides();
    CrvMovieClose(true);
    CrvCheckControllerConflicts();
}
