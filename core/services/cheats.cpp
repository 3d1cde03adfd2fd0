/*
 * Keeps the one global cheat record. It points the RAM search at emulated memory, turns code text
 * into groups of byte patches, and writes or restores those patches on the bus. Text is split at
 * '+', each piece is parsed by CrvParseCheatCode, and pieces with a nonzero address form a
 * CheatGroup in Cheat.Groups. Applying a code saves the byte it covers in SavedByte before writing
 * its own. Taking it back first lets CrvRefreshCheatByte catch game writes, then writes SavedByte.
 * Cheat.Enabled gates the writes, while the group and code Enabled flags record what should be on.
 */
#include "services/cheats.h"

#include <cctype>
#include <cstdio>

#include "memory/bus.h"

CheatState Cheat;

void CrvBindCheatMemory()
{
    Cheat.Search.RAM = Memory.WorkRAM;
    Cheat.Search.SRAM = Memory.SRAM;
    // A missing register file leaves Registers null, which the search treats as an area with
    // nothing to compare.
    Cheat.Search.Registers = Memory.RegisterFile ? Memory.RegisterFile + kCheatSearchRegisterOffset : nullptr;
}

// Cheats reach memory through the read map, writes included, so a cheat on a
// ROM address patches the loaded image. Handler blocks go through the bus's
// own handlers, which route each chip's windows; nothing is charged.
uint8_t CrvCheatReadByte(uint32_t address)
{
    BlockEntry e = Memory.ReadBlockMap[CrvBlockOf(address)];
    // Entries from BlkFirstHostPointer up carry a host pointer to a 64 KiB block, indexed by the
    // low 16 bits of the address.
    if (e >= BlkFirstHostPointer)
        return CrvEntryPointer(e)[address & 0xFFFF];
    // SA-1 SRAM blocks index Memory.SRAM with the low 18 bits of the address.
    if (e == BlkSA1SRAM)
        return Memory.SRAM[address & 0x3FFFF];
    return CrvReadBusHandlerByte(e, address);
}

void CrvCheatWriteByte(uint8_t byte, uint32_t address)
{
    // The read map is used here too, so the same block decides where a read and a write land.
    BlockEntry e = Memory.ReadBlockMap[CrvBlockOf(address)];
    if (e >= BlkFirstHostPointer)
        CrvEntryPointer(e)[address & 0xFFFF] = byte;
    else if (e == BlkSA1SRAM)
        Memory.SRAM[address & 0x3FFFF] = byte;
    else
        CrvWriteBusHandlerByte(e, byte, address);
}

void CrvRefreshCheatByte(CheatCode &code)
{
    if (!code.Enabled)
        return;
    uint8_t c = CrvCheatReadByte(code.Address);
    // The byte still holds the cheat value, so nothing changed. A conditional code whose compare
    // byte equals its own byte is marked met and rewritten with the same value.
    if (c == code.Byte) {
        if (code.Conditional && c == code.CompareByte) {
            code.ConditionMet = true;
            code.SavedByte = c;
            CrvCheatWriteByte(c, code.Address);
        }
        return;
    }
    // The game has written a new value, which becomes the value restored on take-back. Example
    // with Byte 0x63 and CompareByte 0x05: reading 0x05 writes 0x63 and marks the condition met,
    // while reading 0x07 writes nothing and clears it.
    code.SavedByte = c;
    if (!code.Conditional) {
        CrvCheatWriteByte(code.Byte, code.Address);
    } else if (c == code.CompareByte) {
        code.ConditionMet = true;
        CrvCheatWriteByte(code.Byte, code.Address);
    } else {
        code.ConditionMet = false;
    }
}

namespace {

void CrvApplyGroupCodes(CheatGroup &group)
{
    for (CheatCode &code : group.Codes) {
        // Codes already on are skipped, so their SavedByte, the value from before the cheat, is
        // not replaced by the cheat's own byte.
        if (code.Enabled)
            continue;
        code.Enabled = true;
        // With the global switch off the code is only marked on; CrvResumeCheats writes it later.
        if (!Cheat.Enabled)
            continue;
        uint8_t c = CrvCheatReadByte(code.Address);
        // A conditional code whose compare byte does not match is left on but unwritten;
        // CrvRefreshCheatByte writes it once the byte matches.
        if (code.Conditional && c != code.CompareByte)
            continue;
        if (code.Conditional)
            code.ConditionMet = true;
        code.SavedByte = c;
        CrvCheatWriteByte(code.Byte, code.Address);
    }
    group.Enabled = true;
}

void CrvTakeBackGroupCodes(CheatGroup &group)
{
    // group.Enabled is left as it is: deactivating clears it afterwards and suspending keeps it
    // true.
    for (CheatCode &code : group.Codes) {
        if (!code.Enabled)
            continue;
        // With the global switch off, CrvSuspendCheats has already restored memory, so only the
        // flag is cleared.
        if (!Cheat.Enabled) {
            code.Enabled = false;
            continue;
        }
        // A value the game wrote since the last frame is what goes back.
        CrvRefreshCheatByte(code);
        code.Enabled = false;
        // Only codes that wrote their byte restore SavedByte; an unmet conditional code never
        // changed memory.
        if (!code.Conditional || code.ConditionMet) {
            CrvCheatWriteByte(code.SavedByte, code.Address);
            code.ConditionMet = false;
        }
    }
}

}  // namespace

void CrvActivateCheatGroup(uint32_t index)
{
    if (index < Cheat.Groups.size())
        CrvApplyGroupCodes(Cheat.Groups[index]);
}

void CrvDeactivateCheatGroup(uint32_t index)
{
    if (index >= Cheat.Groups.size())
        return;
    CrvTakeBackGroupCodes(Cheat.Groups[index]);
    Cheat.Groups[index].Enabled = false;
}

void CrvRemoveCheatGroup(uint32_t index)
{
    if (index >= Cheat.Groups.size())
        return;
    // Memory is restored before the group is erased, since erasing loses the saved bytes.
    CrvTakeBackGroupCodes(Cheat.Groups[index]);
    Cheat.Groups.erase(Cheat.Groups.begin() + index);
    Cheat.GroupsRemoved = true;
}

void CrvRemoveAllCheatGroups()
{
    for (CheatGroup &group : Cheat.Groups)
        CrvTakeBackGroupCodes(group);
    // An earlier removal stays marked, and a new one is marked only if there were groups to clear.
    Cheat.GroupsRemoved = Cheat.GroupsRemoved || !Cheat.Groups.empty();
    Cheat.Groups.clear();
}

void CrvSuspendCheats()
{
    if (!Cheat.Enabled)
        return;
    for (CheatGroup &group : Cheat.Groups) {
        if (group.Enabled) {
            // Memory is restored while Cheat.Enabled is still true, because take-back writes
            // nothing once it is off. The group flag is then set back so CrvResumeCheats knows to
            // reapply the group.
            CrvTakeBackGroupCodes(group);
            group.Enabled = true;
        }
    }
    Cheat.Enabled = false;
}

void CrvResumeCheats()
{
    if (Cheat.Enabled)
        return;
    // The switch goes on first so that CrvApplyGroupCodes writes bytes instead of only marking
    // codes. The suspend switched every code off, so each one saves its current byte again.
    Cheat.Enabled = true;
    for (CheatGroup &group : Cheat.Groups) {
        if (group.Enabled) {
            group.Enabled = false;
            CrvApplyGroupCodes(group);
        }
    }
}

void CrvReapplyCheats()
{
    if (!Cheat.Enabled)
        return;
    for (CheatGroup &group : Cheat.Groups)
        for (CheatCode &code : group.Codes)
            CrvRefreshCheatByte(code);
}

namespace {

bool CrvIsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The Game Genie's letters in the order of their values 0-F.
constexpr char kGameGenieLetters[] = "DF4709156BC8A23E";

int CrvGameGenieValue(char c)
{
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Every hex digit appears in the table, so after the hex check in CrvDecodeGameGenieCode the
    // -1 result is not reached from there.
    for (int i = 0; i < 16; i++)
        if (kGameGenieLetters[i] == c)
            return i;
    return -1;
}

}  // namespace

bool CrvDecodeGameGenieCode(const std::string &text, uint32_t &address, uint8_t &byte)
{
    // Accepts exactly four characters, a dash and four more. The eight digits build a 32-bit
    // value, most significant first.
    if (text.size() != 9 || text[4] != '-')
        return false;
    uint32_t v = 0;
    for (size_t i = 0; i < 9; i++) {
        if (i == 4)
            continue;
        if (!CrvIsHexDigit(text[i]))
            return false;
        v = (v << 4) | static_cast<uint32_t>(CrvGameGenieValue(text[i]));
    }
    // The top byte is the patch byte. The low 24 bits are moved, in 4- and 2-bit fields, into a
    // permutation that fills address bits 0 to 23.
    byte = static_cast<uint8_t>(v >> 24);
    address = ((v & 0x3C0) >> 6) | ((v & 0xF0000) >> 12) | ((v & 0xC000) >> 6) | ((v & 0x3) << 10) |
              ((v & 0xF00000) >> 8) | ((v & 0x3C) << 14) | ((v & 0x3C00) << 10);
    return true;
}

CheatCode CrvParseCheatCode(const std::string &text)
{
    CheatCode code = {};
    uint32_t address = 0;
    uint8_t byte = 0;
    if (CrvDecodeGameGenieCode(text, address, byte)) {
        code.Address = address;
        code.Byte = byte;
        return code;
    }
    // Eight hex digits give address and byte in one number: 7E0DBE63 gives address 0x7E0DBE and
    // byte 0x63.
    bool all_hex = text.size() == 8;
    for (char c : text)
        all_hex = all_hex && CrvIsHexDigit(c);
    if (all_hex) {
        uint32_t v = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
        code.Address = v >> 8;
        code.Byte = static_cast<uint8_t>(v);
        return code;
    }
    const char *s = text.c_str();
    unsigned a = 0, b = 0, c = 0;
    // The three-field forms are tried first, since "%x = %x" would also match the start of
    // "a=b?c". Spaces in the formats match any blanks, none included. Text matching no form
    // returns with address 0, which makes CrvMakeCheatGroup drop it.
    if (std::sscanf(s, "%x = %x ? %x", &a, &b, &c) == 3 || std::sscanf(s, "%x / %x / %x", &a, &b, &c) == 3) {
        code.Address = a;
        code.CompareByte = static_cast<uint8_t>(b);
        code.Byte = static_cast<uint8_t>(c);
        code.Conditional = true;
    } else if (std::sscanf(s, "%x = %x", &a, &b) == 2 || std::sscanf(s, "%x : %x", &a, &b) == 2 ||
               std::sscanf(s, "%x / %x", &a, &b) == 2) {
        code.Address = a;
        code.Byte = static_cast<uint8_t>(b);
    }
    return code;
}

std::vector<std::string> CrvSplitText(const std::string &text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        // Zero-length pieces between adjacent separators are skipped, but a piece of only blanks
        // still yields an empty string. Example: "a+ b ++  " gives "a", "b" and "".
        if (end > start) {
            size_t first = text.find_first_not_of(" \t\r\n", start);
            if (first == std::string::npos || first >= end) {
                pieces.emplace_back();
            } else {
                size_t last = text.find_last_not_of(" \t\r\n", end - 1);
                pieces.push_back(text.substr(first, last + 1 - first));
            }
        }
        // After the last piece, start passes text.size() and the loop ends, so a trailing
        // separator adds nothing.
        start = end + 1;
    }
    return pieces;
}

CheatGroup CrvMakeCheatGroup(const std::string &name, const std::string &code_text)
{
    CheatGroup group;
    group.Name = name;
    for (const std::string &piece : CrvSplitText(code_text, '+')) {
        CheatCode code = CrvParseCheatCode(piece);
        // Pieces that did not parse and blank pieces come back with address 0 and are dropped, as
        // is any code written for address 0.
        if (code.Address)
            group.Codes.push_back(code);
    }
    return group;
}

int32_t CrvCreateCheatGroup(const std::string &name, const std::string &code_text)
{
    CheatGroup group = CrvMakeCheatGroup(name, code_text);
    // A group without a valid code is not added and -1 is returned; otherwise the new group's
    // index is returned.
    if (group.Codes.empty())
        return -1;
    Cheat.Groups.push_back(std::move(group));
    return static_cast<int32_t>(Cheat.Groups.size() - 1);
}

int32_t CrvUpdateCheatGroup(uint32_t index, const std::string &name, const std::string &code_text)
{
    if (index >= Cheat.Groups.size())
        return -1;
    CheatGroup &group = Cheat.Groups[index];
    bool was_enabled = group.Enabled;
    // The old codes restore memory before the group is replaced, and the new group is applied only
    // if the old one was on. Unlike CrvCreateCheatGroup, a text with no valid code still replaces
    // the group.
    CrvTakeBackGroupCodes(group);
    group = CrvMakeCheatGroup(name, code_text);
    if (was_enabled)
        CrvApplyGroupCodes(group);
    return static_cast<int32_t>(index);
}

std::string CrvFormatCheatCode(const CheatCode &code)
{
    char text[32];
    if (code.Conditional)
        std::snprintf(text, sizeof text, "%06x=%02x?%02x", code.Address, code.CompareByte, code.Byte);
    else
        std::snprintf(text, sizeof text, "%06x=%02x", code.Address, code.Byte);
    return text;
}

std::string CrvFormatCheatGroupCodes(const CheatGroup &group)
{
    std::string text;
    for (const CheatCode &code : group.Codes) {
        if (!text.empty())
            text += '+';
        text += CrvFormatCheatCode(code);
    }
    return text;
}

std::string CrvNormalizeCheatCodes(const std::string &code_text)
{
    // Parsing and formatting again drops invalid pieces and writes Game Genie codes in
    // address=byte form.
    return CrvFormatCheatGroupCodes(CrvMakeCheatGroup("", code_text));
}

const std::vector<CheatGroup> &CrvCheatGroups() { return Cheat.Groups; }

CheatSearchState &CrvCheatSearch() { return Cheat.Search; }
