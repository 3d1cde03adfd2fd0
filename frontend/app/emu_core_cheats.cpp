// The cheat list and the RAM search, as the cheat dialogs see them.
#include "bridge/core_settings.h"
#include "emu_core.h"
#include "host/cheats.h"

// Connects the cheat dialogs to the core's cheat groups and RAM search. cheatList and
// restoreCheats pass (enabled, name, codes) tuples in the same order, so a list that is read out
// can be written back. searchCheats may first narrow the core's candidate set, then lists the
// candidates of three regions and copies live memory into the watch buffers, so each call's
// previous values are the live values of the call before.
std::vector<EmuCore::CheatEntry> EmuCore::cheatList()
{
    std::vector<CheatEntry> list;
    const std::vector<CheatGroup> &groups = CrvCheatGroups();
    list.reserve(groups.size());
    for (const CheatGroup &group : groups)
        list.emplace_back(group.Enabled, group.Name, CrvFormatCheatGroupCodes(group));
    return list;
}

// Every group is removed first, so the result holds only the entries the core accepts; a negative
// index skips the entry, and only accepted, enabled entries are activated.
void EmuCore::restoreCheats(const std::vector<CheatEntry> &entries, bool cheatsOn)
{
    CrvRemoveAllCheatGroups();
    for (const CheatEntry &entry : entries) {
        int index = CrvCreateCheatGroup(std::get<1>(entry), std::get<2>(entry));
        if (index >= 0 && std::get<0>(entry))
            CrvActivateCheatGroup(index);
    }
    setCheatsEnabled(cheatsOn);
}

void EmuCore::setCheatsEnabled(bool on)
{
    // Hardcore mode wins over the request: while it is on, ApplyCheats stays 0 and cheats are
    // suspended.
    CoreSettings.ApplyCheats = on && !isHardcore();
    if (CoreSettings.ApplyCheats)
        CrvResumeCheats();
    else
        CrvSuspendCheats();
}

bool EmuCore::cheatsEnabled() const { return CoreSettings.ApplyCheats != 0; }

bool EmuCore::addCheat(const std::string &name, const std::string &code)
{
    return CrvCreateCheatGroup(name, code) >= 0;
}

int EmuCore::modifyCheat(int index, const std::string &name, const std::string &code)
{
    return CrvUpdateCheatGroup(index, name, code);
}

void EmuCore::disableAllCheats()
{
    for (size_t i = 0; i < CrvCheatGroups().size(); i++)
        CrvDeactivateCheatGroup(static_cast<int>(i));
}

std::string EmuCore::validateCheatCode(const std::string &code) { return CrvNormalizeCheatCodes(code); }

std::string EmuCore::cheatCodeProblem(const std::string &code) { return CrvCheatCodeProblem(code); }

bool EmuCore::cheatFileKept(std::string &path, std::string &reason) { return CrvCheatFileKept(path, reason); }

int EmuCore::importCheatsFromDatabase(const std::string &path) { return CrvImportCheatDatabase(path); }

namespace {
// Bytes are stored least significant first, 1 to 4 of them: {0x34, 0x12} with bytes 2 gives
// 0x1234.
uint32_t ReadLittleEndian(const uint8_t *p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}
}  // namespace

std::vector<EmuCore::SearchCandidate> EmuCore::searchCheats(int comparison, int size, int kind, uint32_t value,
                                                            bool isSigned)
{
    CheatSearchState &search = CrvCheatSearch();
    // Sizes outside 0..3 fall back to 0, so bytes below is always 1 to 4.
    if (size < 0 || size > 3)
        size = 0;
    // A negative comparison runs no search and only lists the current candidates; kind 1 compares
    // with value, kind 2 with an address, any other kind with each change since the watch copy.
    if (comparison >= 0) {
        if (kind == 1)
            CrvCheatSearchByValue(search, comparison, size, value, isSigned, false);
        else if (kind == 2)
            CrvCheatSearchByAddress(search, comparison, size, value, false);
        else
            CrvCheatSearchByChange(search, comparison, size, isSigned, false);
    }

    std::vector<SearchCandidate> result;
    result.reserve(4096);
    struct Region {
        uint32_t start;
        uint32_t length;
        const uint8_t *live;
        const uint8_t *watch;
    };
    // The regions lie end to end in one offset space, which indexes the candidate bitset and forms
    // the reported address.
    const Region regions[3] = {
        {0, kCheatSearchRAMBytes, search.RAM, search.WatchRAM},
        {kCheatSearchRAMBytes, kCheatSearchSRAMBytes, search.SRAM, search.WatchSRAM},
        {kCheatSearchRAMBytes + kCheatSearchSRAMBytes, kCheatSearchRegisterBytes, search.Registers,
         search.WatchRegisters},
    };
    const int bytes = size + 1;
    for (const Region &r : regions) {
        if (!r.live)
            continue;
        // A value never reaches past its own region.
        for (uint32_t o = 0; o + static_cast<uint32_t>(size) < r.length; o++) {
            uint32_t p = r.start + o;
            // Bit p&7 of byte p>>3 marks a candidate: offset 10 is bit 2 of byte 1.
            if (!(search.Candidates[p >> 3] & (1u << (p & 7))))
                continue;
            // Offset 5 is reported as 0x7E0005; the second value comes from the watch copy, read
            // before the copy is refreshed below.
            result.push_back({0x7E0000 + p, ReadLittleEndian(r.live + o, bytes), ReadLittleEndian(r.watch + o, bytes)});
        }
    }

    if (search.RAM)
        std::copy(search.RAM, search.RAM + kCheatSearchRAMBytes, search.WatchRAM);
    if (search.SRAM)
        std::copy(search.SRAM, search.SRAM + kCheatSearchSRAMBytes, search.WatchSRAM);
    if (search.Registers)
        std::copy(search.Registers, search.Registers + kCheatSearchRegisterBytes, search.WatchRegisters);
    return result;
}
