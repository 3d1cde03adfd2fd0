// The chips a cartridge header names: each chip's handlers, its start and
// its snapshot blocks, and what the chip changes of the battery RAM.
#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/dsp.h"
#include "chips/spc7110.h"
#include "chips/srtc.h"
#include "chips/superfx.h"
#include "memory/cart.h"
#include "sa1/sa1.h"
#include "system/cartridge.h"

namespace {

// Only cartridge types 3 and 5 get a DSP. Every other type clears both handlers and returns with
// no DSP snapshot blocks, and CoreSettings.DSP stays at the 0 that CrvSetUpLoadedROM set.
void ChooseDSP(MemoryMap &map, const uint8_t *header)
{
    uint8_t type = map.CartridgeType;
    uint8_t mapbyte = map.MapByte;
    if (type != 3 && type != 5) {
        DSPReadHandler = nullptr;
        DSPWriteHandler = nullptr;
        return;
    }
    CrvRegisterDSPStateBlocks();
    // The first branch that matches picks the variant. Type 3 or 5 with any other map byte (or
    // type 5 with map byte 0x30 but another header byte at 0x2A) falls to variant 1. For example,
    // type 3 with map byte 0x20 gets variant 1.
    if (type == 5 && mapbyte == 0x20) {
        CoreSettings.DSP = 2;
        DSPReadHandler = CrvReadDSP2;
        DSPWriteHandler = CrvWriteDSP2;
        DSPMapInfo = {3, 0x10000};
    } else if (type == 5 && mapbyte == 0x30 && header[0x2A] == 0xB2) {
        CoreSettings.DSP = 3;
        DSPReadHandler = CrvReadDSP3;
        DSPWriteHandler = CrvWriteDSP3;
        DSPMapInfo = {4, 0xC000};
    } else if (type == 3 && mapbyte == 0x30) {
        CoreSettings.DSP = 4;
        DSPReadHandler = CrvReadDSP4;
        DSPWriteHandler = CrvWriteDSP4;
        DSPMapInfo = {5, 0xC000};
    } else {
        CoreSettings.DSP = 1;
        DSPReadHandler = CrvReadDSP1;
        DSPWriteHandler = CrvWriteDSP1;
        // Variant 1's map info depends on the layout: high ROM first, then low ROM images over
        // 0x100000 bytes, then all the rest.
        if (map.IsHighROM)
            DSPMapInfo = {2, 0x7000};
        else if (map.ImageSize > 0x100000)
            DSPMapInfo = {1, 0x4000};
        else
            DSPMapInfo = {0, 0xC000};
    }
}

void DetectChip(MemoryMap &map)
{
    const uint8_t *rom = map.ROM;
    // The key puts the cartridge type in the high byte and the map byte in the low one, so type
    // 0x13 with map byte 0x20 gives 0x1320. A key that is not listed leaves every chip flag at 0.
    switch ((map.CartridgeType << 8) | map.MapByte) {
    case 0x1320:
    case 0x1330:
    case 0x1420:
    case 0x1430:
    case 0x1520:
    case 0x1530:
    case 0x1A20:
    case 0x1A30:
        CoreSettings.SuperFX = 1;
        CrvInitSuperFX();
        CrvRegisterSuperFXStateBlock();
        // The battery RAM size code is read from ROM byte 0x7FBD only when byte 0x7FDA holds 0x33;
        // otherwise it is 5.
        map.SRAMSizeCode = rom[0x7FDA] == 0x33 ? rom[0x7FBD] : 5;
        break;
    case 0x2530:
        CoreSettings.OBC1 = 1;
        CrvRegisterOBC1StateBlocks();
        break;
    case 0x3423:
    case 0x3523:
        CoreSettings.SA1 = 1;
        CrvRegisterSA1StateBlocks();
        break;
    case 0x4332:
    // S-DD1 only sets its flag here; nothing is started or registered for it.
    case 0x4532: CoreSettings.SDD1 = 1; break;
    case 0x5535:
        CoreSettings.SRTC = 1;
        CrvInitSRTC();
        CrvRegisterSRTCStateBlocks();
        break;
    case 0xF320:
        CoreSettings.C4 = 1;
        CrvRegisterC4StateBlock();
        break;
    case 0xF530:
        CoreSettings.Seta = 3;
        SetaReadHandler = nullptr;
        SetaWriteHandler = nullptr;
        // These Seta settings replace the fill byte 0x60 that CrvStartLoadedCartridge set.
        // CrvApplyGameFixes runs later and may change the fill byte again.
        map.SRAMSizeCode = 2;
        SRAMFillByte = 0;
        break;
    case 0xF630:
        // ROM byte 0x7FD7 equal to 9 picks the ST011 handlers. Only the other branch registers a
        // Seta snapshot block.
        if (rom[0x7FD7] == 9) {
            CoreSettings.Seta = 2;
            SetaReadHandler = CrvReadST011;
            SetaWriteHandler = CrvWriteST011;
        } else {
            CoreSettings.Seta = 1;
            SetaReadHandler = CrvReadST010;
            SetaWriteHandler = CrvWriteST010;
            CrvRegisterSetaStateBlock();
        }
        map.SRAMSizeCode = 2;
        SRAMFillByte = 0;
        break;
    // The RTC variant falls through, so it also gets the SPC7110 flag, start and blocks.
    case 0xF93A: CoreSettings.SPC7110RTC = 1; [[fallthrough]];
    case 0xF53A:
        CoreSettings.SPC7110 = 1;
        CrvInitSPC7110();
        CrvRegisterSPC7110StateBlocks();
        break;
    default: break;
    }
}

}  // namespace

void CrvChooseCartridgeChips(MemoryMap &map, const uint8_t *header)
{
    // The DSP choice runs first. DetectChip may then set other chips' flags and change the battery
    // RAM size and fill.
    ChooseDSP(map, header);
    DetectChip(map);
}
