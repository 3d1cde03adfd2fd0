// The SuperFX's "SFX" save-state block. Pointers travel as distances from
// their bases; on load none of them is trusted: each is rebuilt from the bank
// registers, the register numbers or the screen set-up it derives from.
#include <cstring>

#include "bridge/core_settings.h"
#include "chips/superfx.h"
#include "services/snapshot.h"

namespace {

// Visit moves 120 four-byte values, four single bytes and the 512-byte cache copy, so 480 + 4 +
// 512 = 996 bytes, the exact length Parse demands.
constexpr size_t kBlockSize = 996;
// A negative vPrevMode or vPrevScreenHeight is stored through a cast to uint32_t, so -1 arrives
// here; Fault accepts it, and load then builds the default mode-0, 128-line tables.
constexpr uint32_t kNoTable = 0xFFFFFFFFu;  // -1: tables not built yet

// The block's field values in block order; pointers as distances.
struct Image {
    uint32_t reg[16];
    uint32_t colr, por, sfr, pbr, rombr, rambr, cbr, cache_flags, last_ram;
    uint32_t dreg, sreg;
    uint8_t rom_buffer, pipe;
    uint32_t pipe_adr, sign, zero, carry, overflow, error_code, illegal_address;
    uint8_t break_flag;
    uint32_t break_point, step_point, ram_banks, rom_banks, mode, prev_mode;
    uint32_t screen_base, screen[32], column[32];
    uint32_t height, real_height, prev_height, screen_size;
    uint32_t ram_bank, rom_bank, prg_bank, ram_bank_views[4];
    uint8_t cache_active;
    uint32_t cache;
    uint8_t cache_backup[512];
    uint32_t counter, inst_count, scbr_dirty;
};

// Writes big-endian with no bound of its own; CrvSaveSuperFXBlock checks the buffer holds
// kBlockSize bytes before Visit runs.
struct Writer {
    uint8_t *p;
    void operator()(const uint32_t &v)
    {
        p[0] = static_cast<uint8_t>(v >> 24);
        p[1] = static_cast<uint8_t>(v >> 16);
        p[2] = static_cast<uint8_t>(v >> 8);
        p[3] = static_cast<uint8_t>(v);
        p += 4;
    }
    void operator()(const uint8_t &v) { *p++ = v; }
    void bytes(const uint8_t *v, size_t n)
    {
        std::memcpy(p, v, n);
        p += n;
    }
};

// Reads big-endian with no bound of its own; Parse calls it only after the size equals the
// version's block size.
struct Reader {
    const uint8_t *p;
    void operator()(uint32_t &v)
    {
        v = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
            p[3];
        p += 4;
    }
    void operator()(uint8_t &v) { v = *p++; }
    void bytes(uint8_t *v, size_t n)
    {
        std::memcpy(v, p, n);
        p += n;
    }
};

// The single statement of the block layout: save and load both walk it, so a field added here
// moves in both directions at the same offset.
template <class Io, class M>
void Visit(Io &io, M &m)
{
    for (auto &r : m.reg)
        io(r);
    io(m.colr), io(m.por), io(m.sfr), io(m.pbr), io(m.rombr), io(m.rambr), io(m.cbr), io(m.cache_flags);
    io(m.last_ram), io(m.dreg), io(m.sreg), io(m.rom_buffer), io(m.pipe), io(m.pipe_adr), io(m.sign), io(m.zero);
    io(m.carry), io(m.overflow), io(m.error_code), io(m.illegal_address), io(m.break_flag), io(m.break_point);
    io(m.step_point), io(m.ram_banks), io(m.rom_banks), io(m.mode), io(m.prev_mode), io(m.screen_base);
    for (auto &s : m.screen)
        io(s);
    for (auto &c : m.column)
        io(c);
    io(m.height), io(m.real_height), io(m.prev_height), io(m.screen_size), io(m.ram_bank), io(m.rom_bank);
    io(m.prg_bank);
    for (auto &v : m.ram_bank_views)
        io(v);
    io(m.cache_active), io(m.cache);
    io.bytes(m.cache_backup, sizeof m.cache_backup);
    io(m.counter), io(m.inst_count), io(m.scbr_dirty);
}

// Low 32 bits of a pointer minus those of its base.
uint32_t Distance(const void *p, const void *base)
{
    // Subtraction wraps modulo 2^32, so the result is the true distance whenever pointer and base
    // lie within 4 GiB of each other.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)) -
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
}

Image Capture()
{
    const SuperFXState &g = GSU;
    Image m{};
    std::memcpy(m.reg, g.avReg, sizeof m.reg);
    m.colr = g.vColorReg, m.por = g.vPlotOptionReg, m.sfr = g.vStatusReg, m.pbr = g.vPrgBankReg;
    m.rombr = g.vRomBankReg, m.rambr = g.vRamBankReg, m.cbr = g.vCacheBaseReg, m.cache_flags = g.vCacheFlags;
    m.last_ram = g.vLastRamAdr;
    // Load turns these back into &avReg[dreg / 4], so a register's distance is four times its
    // number.
    m.dreg = Distance(g.pvDreg, &g), m.sreg = Distance(g.pvSreg, &g);
    m.rom_buffer = g.vRomBuffer, m.pipe = g.vPipe, m.pipe_adr = g.vPipeAdr;
    m.sign = g.vSign, m.zero = g.vZero, m.carry = g.vCarry, m.overflow = g.vOverflow;
    m.error_code = g.vErrorCode, m.illegal_address = g.vIllegalAddress, m.break_flag = g.bBreakPoint;
    m.break_point = g.vBreakPoint, m.step_point = g.vStepPoint, m.ram_banks = g.nRamBanks, m.rom_banks = g.nRomBanks;
    // A vPrevMode of -1 becomes 0xFFFFFFFF, the kNoTable marker.
    m.mode = g.vMode, m.prev_mode = static_cast<uint32_t>(g.vPrevMode);
    m.screen_base = Distance(g.pvScreenBase, g.pvRam);
    for (int i = 0; i < 32; i++) {
        m.screen[i] = Distance(g.apvScreen[i], g.pvRam);
        m.column[i] = static_cast<uint32_t>(g.x[i]);
    }
    m.height = g.vScreenHeight, m.real_height = g.vScreenRealHeight;
    m.prev_height = static_cast<uint32_t>(g.vPrevScreenHeight), m.screen_size = g.vScreenSize;
    // These bank distances are only written; load recomputes all three pointers from the bank
    // registers instead.
    m.ram_bank = Distance(g.pvRamBank, g.apvRamBank[0]);
    m.rom_bank = Distance(g.pvRomBank, g.apvRomBank[0]);
    m.prg_bank = Distance(g.pvPrgBank, g.apvRomBank[0]);
    for (int k = 0; k < 4; k++)
        m.ram_bank_views[k] = Distance(g.apvRamBank[k], g.pvRam);
    m.cache_active = g.bCacheActive;
    m.cache = Distance(g.pvCache, g.pvRegisters);
    std::memcpy(m.cache_backup, g.avCacheBackup, sizeof m.cache_backup);
    m.counter = g.vCounter, m.inst_count = g.vInstCount, m.scbr_dirty = g.vSCBRDirty;
    return m;
}

// The four screen heights that CrvConfigureSuperFXScreen can select, plus none other.
bool IsHeight(uint32_t h) { return h == 128 || h == 160 || h == 192 || h == 256; }

// Null when every value used as a pointer, index or bound is in range.
const char *Fault(const Image &m)
{
    const uint32_t ram_size = GSU.nRamBanks * 0x10000;
    // 16 registers of 4 bytes give distances 0, 4, ..., 60; anything else would index past avReg
    // or between its elements.
    if (m.dreg >= 64 || m.dreg % 4 != 0 || m.sreg >= 64 || m.sreg % 4 != 0)
        return "the SuperFX register selection names no register";
    // Load uses these as indices: rambr into the four apvRamBank entries, pbr and rombr into
    // apvRomBank.
    if (m.pbr > 0x7F || m.rombr > 0x7F || m.rambr > 3)
        return "a SuperFX bank register is out of range";
    // mode indexes the four-entry plot table and kLayoutBytesPerTile; prev_mode feeds the same
    // table build unless it is the marker.
    if (m.mode > 3 || (m.prev_mode > 3 && m.prev_mode != kNoTable))
        return "the SuperFX colour mode is out of range";
    if (!IsHeight(m.height) || !IsHeight(m.real_height) || (!IsHeight(m.prev_height) && m.prev_height != kNoTable))
        return "the SuperFX screen height is out of range";
    // screen_base is a multiple of 1024 because it comes from SCBR times 1024.
    if (m.screen_base >= ram_size || m.screen_base % 1024 != 0 || m.screen_size > 0xC000)
        return "the SuperFX screen lies outside its RAM";
    return nullptr;
}

bool Parse(const uint8_t *data, size_t size, int32_t version, Image &m, const char **reason = nullptr)
{
    const char *fault = "the SuperFX block has the wrong length";
    // For a version below 6 the expected size is 0, so the size != 0 test makes such a block fail
    // as the wrong length rather than read zero bytes.
    if (data != nullptr && size != 0 && size == CrvSuperFXBlockSize(version)) {
        Reader reader{data};
        Visit(reader, m);
        fault = Fault(m);
    }
    // The reason pointer is left untouched on success, so a caller's earlier value survives.
    if (reason != nullptr && fault != nullptr)
        *reason = fault;
    return fault == nullptr;
}

// The save-state engine's view of the block.
bool Present() { return CoreSettings.SuperFX != 0; }
// The engine passes an int version; it is widened to the int32_t the block functions take.
uint32_t EngineSize(int version) { return static_cast<uint32_t>(CrvSuperFXBlockSize(version)); }
// Relies on the engine offering at least EngineSize bytes; the return value is dropped.
void EngineSave(uint8_t *data) { CrvSaveSuperFXBlock(data, kBlockSize); }
bool EngineCheck(const uint8_t *data, uint32_t size, int version, const char **reason)
{
    Image m;
    return Parse(data, size, version, m, reason);
}
void EngineLoad(const uint8_t *data, uint32_t size, int version) { CrvLoadSuperFXBlock(data, size, version); }

}  // namespace

// Save states before version 6 carry no SuperFX block.
size_t CrvSuperFXBlockSize(int32_t version) { return version >= 6 ? kBlockSize : 0; }

bool CrvSaveSuperFXBlock(uint8_t *out, size_t size)
{
    if (out == nullptr || size < kBlockSize)
        return false;
    Image m = Capture();
    Writer writer{out};
    Visit(writer, m);
    return true;
}

bool CrvCheckSuperFXBlock(const uint8_t *data, size_t size, int32_t version)
{
    Image m;
    return Parse(data, size, version, m);
}

// Parse and Fault run before any state is touched, so a rejected block leaves GSU exactly as it
// was.
bool CrvLoadSuperFXBlock(const uint8_t *data, size_t size, int32_t version)
{
    Image m;
    if (!Parse(data, size, version, m))
        return false;
    SuperFXState &g = GSU;
    std::memcpy(g.avReg, m.reg, sizeof m.reg);
    g.vColorReg = m.colr, g.vPlotOptionReg = m.por, g.vStatusReg = m.sfr;
    g.vPrgBankReg = m.pbr, g.vRomBankReg = m.rombr, g.vRamBankReg = m.rambr;
    g.vCacheBaseReg = m.cbr, g.vCacheFlags = m.cache_flags, g.vLastRamAdr = m.last_ram;
    g.pvDreg = &g.avReg[m.dreg / 4];
    g.pvSreg = &g.avReg[m.sreg / 4];
    g.vRomBuffer = m.rom_buffer, g.vPipe = m.pipe;
    // Carry is normalised to 0 or 1 whatever nonzero value the block held.
    g.vSign = m.sign, g.vZero = m.zero, g.vCarry = m.carry ? 1 : 0, g.vOverflow = m.overflow;
    // Fields kept only for the format stay at their fixed values.
    g.vPipeAdr = g.vErrorCode = g.vIllegalAddress = g.vBreakPoint = g.vStepPoint = g.vInstCount = 0;
    g.bBreakPoint = 0;
    std::memset(g.avCacheBackup, 0, sizeof g.avCacheBackup);
    // nRamBanks and nRomBanks stay those of the cartridge that is loaded.
    g.vMode = m.mode, g.vPrevMode = static_cast<int32_t>(m.prev_mode);
    g.vScreenHeight = m.height, g.vScreenRealHeight = m.real_height;
    g.vPrevScreenHeight = static_cast<int32_t>(m.prev_height), g.vScreenSize = m.screen_size;
    g.bCacheActive = m.cache_active ? 1 : 0;
    g.vCounter = m.counter, g.vSCBRDirty = m.scbr_dirty ? 1 : 0;

    // Indices checked by Fault, so each lookup stays inside its bank table.
    g.pvRamBank = g.apvRamBank[g.vRamBankReg];
    g.pvRomBank = g.apvRomBank[g.vRomBankReg];
    g.pvPrgBank = g.apvRomBank[g.vPrgBankReg];
    // The cache pointer is always fixed at the register window's cache area, ignoring the saved
    // distance.
    g.pvCache = g.pvRegisters + kGsuCache;
    g.pvScreenBase = g.pvRam + m.screen_base;
    // Tables come from the restored vPrevMode and vPrevScreenHeight, matching what
    // CrvComputeSuperFXScreenPointers last built; the next compute sees no change unless mode,
    // height or SCBR differ.
    CrvRebuildSuperFXScreenTables();
    return true;
}

void CrvRegisterSuperFXStateBlock()
{
    // Registers under the name "SFX" with the presence test, size, save, check and load callbacks
    // defined above.
    CrvRegisterChipStateBlock({"SFX", Present, EngineSize, EngineSave, EngineCheck, EngineLoad});
}
