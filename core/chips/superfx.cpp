// The SuperFX as the main CPU sees it: reset, the register space $3000-$32FF,
// the conversion between that space and the chip record, and the run of one
// line's instruction budget.
#include "chips/superfx.h"

#include <cstring>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "chips/superfx_internal.h"
#include "cpu/cpu_state.h"
#include "cpu/timing.h"
#include "memory/memmap.h"

SuperFXState GSU;

namespace {

// The range the SuperFX clock setting offers, in percent.
constexpr uint32_t kMinClockPercent = 50;
constexpr uint32_t kMaxClockPercent = 1000;

constexpr uint32_t kBank = 0x10000;

uint8_t *Space() { return SuperFXConfig.RegisterSpace; }

uint16_t SpaceWord(uint32_t k) { return static_cast<uint16_t>(Space()[k] | (Space()[k + 1] << 8)); }

void PutSpaceWord(uint32_t k, uint32_t v)
{
    Space()[k] = static_cast<uint8_t>(v);
    Space()[k + 1] = static_cast<uint8_t>(v >> 8);
}

bool FitsSigned16(uint32_t v)
{
    const int32_t s = static_cast<int32_t>(v);
    return s >= -32768 && s <= 32767;
}

void BuildBankViews()
{
    for (uint32_t k = 0; k < 4; k++)
        GSU.apvRamBank[k] = GSU.pvRam + kBank * (k % GSU.nRamBanks);
    for (uint32_t i = 0; i < 256; i++) {
        const uint32_t b = i & 0x7F;
        if (b >= 0x40) {
            const uint32_t bank = GSU.nRomBanks > 1 ? b % GSU.nRomBanks : b & 1;
            GSU.apvRomBank[i] = GSU.pvRom + kBank * bank;
        } else {
            GSU.apvRomBank[i] = GSU.pvRom + 0x800000 + kBank * (b % (2 * GSU.nRomBanks));
        }
    }
    for (uint32_t k = 0; k < 4; k++)
        GSU.apvRomBank[0x70 + k] = GSU.apvRamBank[k];
}

uint32_t CyclesPerLine()
{
    // Without a cartridge the frame rate may still be unset.
    const float fps = Memory.FrameRate > 0 ? static_cast<float>(Memory.FrameRate) : 60.0f;
    const float lines = Timings.V_Max > 0 ? static_cast<float>(Timings.V_Max) : 262.0f;
    return static_cast<uint32_t>(1.0 / static_cast<double>(fps) / static_cast<double>(lines) * 5823405.0);
}

// The chip runs while it holds the bus its code comes from: the cache,
// the ROM (RON) or its RAM (RAN, for a program bank of $60-$7F). Without
// it, it waits with GO set until the main CPU hands the bus back. Code in
// the cache needs no bus at all.
bool MayRun(uint8_t scmr)
{
    const uint32_t r15 = GSU.avReg[15];
    if (GSU.bCacheActive && GSU.vCacheBaseReg <= r15 && r15 < GSU.vCacheBaseReg + 0x200)
        return true;
    if (superfx::CacheHolds(r15))
        return true;
    const bool codeInRAM = GSU.vPrgBankReg >= 0x60 && GSU.vPrgBankReg <= 0x7F;
    return (scmr & (codeInRAM ? kScmrRAN : kScmrRON)) != 0;
}

void Start()
{
    if (SuperFXConfig.LineDone)
        return;
    CrvRunSuperFXLine();
    SuperFXConfig.LineDone = 1;
}

}  // namespace

void CrvInitSuperFX() { std::memset(&GSU, 0, sizeof GSU); }

void CrvFlushSuperFXCache()
{
    GSU.vCacheFlags = 0;
    GSU.bCacheActive = 0;
}

void CrvResetSuperFX()
{
    SuperFXConfig.CyclesPerLine = CyclesPerLine();
    SuperFXConfig.LineDone = 0;
    CPU.IRQExternal = 0;

    std::memset(&GSU, 0, sizeof GSU);
    SuperFXPixels = {};
    GSU.pvDreg = GSU.pvSreg = &GSU.avReg[0];
    GSU.pvRegisters = SuperFXConfig.RegisterSpace;
    GSU.pvRam = SuperFXConfig.RAM;
    GSU.pvRom = SuperFXConfig.ROMData;
    // The bank views need at least one bank of each; the chip RAM buffer
    // holds four at most. A ROM under 32 KB counts as one bank.
    GSU.nRamBanks = SuperFXConfig.RAMBanks < 1 ? 1 : SuperFXConfig.RAMBanks > 4 ? 4 : SuperFXConfig.RAMBanks;
    GSU.nRomBanks = SuperFXConfig.ROMBanks < 1 ? 1 : SuperFXConfig.ROMBanks > 32 ? 32 : SuperFXConfig.ROMBanks;
    GSU.vPrevScreenHeight = GSU.vPrevMode = -1;

    std::memset(Space(), 0, kGsuSpaceSize);
    BuildBankViews();
    GSU.vPipe = 0x01;
    GSU.pvCache = GSU.pvRegisters + kGsuCache;
    CrvLoadSuperFXRegisters();
}

void CrvLoadSuperFXRegisters()
{
    GSU.vErrorCode = 0;
    for (uint32_t n = 0; n < 16; n++)
        GSU.avReg[n] = SpaceWord(2 * n);
    GSU.vStatusReg = SpaceWord(kGsuSFR);
    GSU.vPrgBankReg = Space()[kGsuPBR] & 0x7F;
    GSU.vRomBankReg = Space()[kGsuROMBR] & 0x7F;
    GSU.vRamBankReg = Space()[kGsuRAMBR] & 3;
    GSU.vCacheBaseReg = SpaceWord(kGsuCBR);

    const uint32_t sfr = GSU.vStatusReg;
    GSU.vZero = (sfr & kSfrZ) ? 0 : 1;
    GSU.vSign = (sfr & kSfrS) ? 0x8000 : 0;
    GSU.vOverflow = (sfr & kSfrOV) ? 0x100000 : 0;
    GSU.vCarry = (sfr & kSfrCY) ? 1 : 0;

    GSU.pvRamBank = GSU.apvRamBank[GSU.vRamBankReg];
    GSU.pvRomBank = GSU.apvRomBank[GSU.vRomBankReg];
    GSU.pvPrgBank = GSU.apvRomBank[GSU.vPrgBankReg];
    CrvConfigureSuperFXScreen();
}

void CrvWriteBackSuperFXRegisters()
{
    for (uint32_t n = 0; n < 16; n++)
        PutSpaceWord(2 * n, GSU.avReg[n]);
    uint32_t sfr = GSU.vStatusReg & ~(kSfrZ | kSfrCY | kSfrS | kSfrOV);
    if ((GSU.vZero & 0xFFFF) == 0)
        sfr |= kSfrZ;
    if (GSU.vCarry)
        sfr |= kSfrCY;
    if (GSU.vSign & 0x8000)
        sfr |= kSfrS;
    if (!FitsSigned16(GSU.vOverflow))
        sfr |= kSfrOV;
    GSU.vStatusReg = sfr;
    PutSpaceWord(kGsuSFR, sfr);
    Space()[kGsuPBR] = static_cast<uint8_t>(GSU.vPrgBankReg);
    Space()[kGsuROMBR] = static_cast<uint8_t>(GSU.vRomBankReg);
    Space()[kGsuRAMBR] = static_cast<uint8_t>(GSU.vRamBankReg);
    PutSpaceWord(kGsuCBR, GSU.vCacheBaseReg);
}

uint32_t CrvSuperFXLineBudget()
{
    uint32_t n = SuperFXConfig.CyclesPerLine;
    if (Space()[kGsuCLSR] & 1)
        n = n * 5 / 2;
    // The configuration file can hold any number; a huge one would let one
    // line run for minutes.
    uint32_t percent = CoreSettings.SuperFXClockMultiplier;
    if (percent < kMinClockPercent)
        percent = kMinClockPercent;
    if (percent > kMaxClockPercent)
        percent = kMaxClockPercent;
    return n * percent / 100;
}

void CrvRunSuperFXLine()
{
    const uint8_t scmr = Space()[kGsuSCMR];
    if (!(Space()[kGsuSFR] & kSfrGO))
        return;
    // Without ROM and RAM only the cache can feed the chip.
    if (!(scmr & (kScmrRON | kScmrRAN)) && !GSU.bCacheActive && GSU.vCacheFlags == 0)
        return;
    const uint32_t budget = CrvSuperFXLineBudget();
    CrvLoadSuperFXRegisters();
    if (!MayRun(scmr))
        return;  // nothing ran: the register space is as it was
    GSU.vStatusReg &= ~kSfrIRQ;
    CrvRunSuperFX(budget);
    CrvWriteBackSuperFXRegisters();
    if ((GSU.vStatusReg & kSfrIRQ) && !(GSU.vStatusReg & kSfrGO))
        CPU.IRQExternal = 1;
}

void CrvWriteSuperFXRegister(uint8_t value, uint16_t address)
{
    const uint32_t k = static_cast<uint32_t>(address) - 0x3000;
    if (k >= kGsuSpaceSize)
        return;
    uint8_t *space = Space();
    const uint8_t previous = space[k];
    switch (k) {
    case kGsuVCR: return;
    case kGsuPBR:
    case kGsuROMBR: value &= 0x7F; break;
    case kGsuSCBR: GSU.vSCBRDirty = 1; break;
    case kGsuRAMBR:
        GSU.vRamBankReg = value & 3;
        GSU.pvRamBank = GSU.apvRamBank[GSU.vRamBankReg];
        break;
    default:
        if (k >= kGsuCache && (k & 0xF) == 0xF)
            GSU.vCacheFlags |= 1u << ((k >> 4) & 31);
        break;
    }
    space[k] = value;

    if (k == kGsuR15High) {
        space[kGsuSFR] |= kSfrGO;
        Start();
    } else if (k == kGsuSFR && ((previous ^ value) & kSfrGO)) {
        if (value & kSfrGO) {
            Start();
        } else {
            GSU.vCacheBaseReg = 0;
            CrvFlushSuperFXCache();
        }
    }
}

uint8_t CrvReadSuperFXRegister(uint16_t address)
{
    const uint32_t k = static_cast<uint32_t>(address) - 0x3000;
    if (k >= kGsuSpaceSize)
        return OpenBus;
    const uint8_t value = Space()[k];
    if (k == kGsuSFR + 1) {
        Space()[k] = value & 0x7F;
        CPU.IRQExternal = 0;
    }
    return value;
}
