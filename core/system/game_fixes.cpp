// Title-matched fixes for games that need another line timing, battery
// RAM size or fill, or the OAM address reset at HDMA time.
#include <string>

#include "apu/apu.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cpu/timing.h"
#include "memory/cart.h"
#include "system/cartridge.h"

void CrvApplyGameFixes(MemoryMap &map)
{
    // Resetting to the default first keeps one game's setting from carrying over to the next
    // cartridge.
    CoreSettings.BlockInvalidVRAMAccess = CoreSettings.BlockInvalidVRAMAccessDefault;

    // Titles are compared as whole strings; only the game code "AACJ" and "UNIRACERS" are matched
    // as prefixes.
    const std::string title = map.Title;
    if (title == "CIRCUIT USA")
        Timings.APUSpeedup = 3;
    // This runs for every game; ResetLineTiming has already set APUSpeedup to 0, so other titles
    // get 0.
    CrvSetAPUSpeedup(Timings.APUSpeedup);

    if (title == "BATTLE GRANDPRIX" || title == "KORYU NO MIMI ENG") {
        Timings.DMACPUSync = 20;
        CrvLog("DMA sync: %d", 20);
    }

    if (title == "HITOMI3") {
        map.SRAMSizeCode = 1;
        // The mask 0x7FF spans 2048 bytes of battery RAM.
        map.SRAMMask = 0x7FF;
    }

    if (title == "SUPER DRIFT OUT" || title == "SATAN IS OUR FATHER!" || title == "S.F.S.95 della SerieA" ||
        CrvGameCodeStartsWith(map, "AACJ") || title == "goemon 4")
        SRAMFillByte = 0;

    static const char kSFXKatakanaTitle[] = "SFX \xC5\xB2\xC4\xB6\xDE\xDD\xC0\xDE\xD1\xD3\xC9\xB6\xDE\xC0\xD8 1";
    // The title is compared byte for byte with the raw bytes of the constant.
    if (title == kSFXKatakanaTitle)
        SRAMFillByte = 0x6B;

    if (CrvTitleStartsWith(map, "UNIRACERS")) {
        HDMAOAMResetFix = 1;
        CrvLog("Applied Uniracers hack.");
    }

    static const struct {
        const char *title;
        int32_t render_pos;
    } kRenderPositions[] = {
        {"Sugoro Quest++", 128},
        {"FIREPOWER 2000", 32},
        {"SUPER SWIV", 32},
        {"DERBY STALLION 98", 128},
        {"AIR STRIKE PATROL", 128},
        {"DESERT FIGHTER", 128},
        {"FULL THROTTLE RACING", 128},
        {"NHL '94", 32},
        {"NHL PROHOCKEY'94", 32},
    };
    // The first matching row sets RenderPos and returns, which also skips the check below.
    for (const auto &fix : kRenderPositions) {
        if (title == fix.title) {
            Timings.RenderPos = fix.render_pos;
            return;
        }
    }
    // Applies only under PAL.
    if (title == "ADVENTURES OF FRANKEN" && CoreSettings.PAL)
        Timings.RenderPos = 32;
}
