#include "services/cheats.h"

#include <cctype>
#include <cstdio>

#include "memory/bus.h"

CheatState Cheat;

void CrvBindCheatMemory()
{
    Cheat.workRAM = Memory.WorkRAM;
    Cheat.registers = Memory.RegisterFile;
    Cheat.sram = Memory.SRAM;
}

// Cheats reach memory through the read map, writes included, so a cheat on a
// ROM address patches the loaded image. Handler blocks go through the bus's
// own handlers, which route each chip's windows; nothing is charged.
uint8_t CrvCheatReadByte(uint32_t address)
{
    BlockEntry e = Memory.ReadBlockMap[CrvBlockOf(address)];
    if (e >= BlkFirstHostPointer)
        return CrvEntryPointer(e)[address & 0xFFFF];
    if (e == BlkSA1SRAM)
        return Memory.SRAM[address & 0x3FFFF];
    return CrvReadBusHandlerByte(e, address);
}

void CrvCheatWriteByte(uint8_t byte, uint32_t address)
{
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
    if (!code.enabled)
        return;
    uint8_t c = CrvCheatReadByte(code.address);
    if (c == code.byte) {
        if (code.conditional && c == code.compare) {
            code.conditionMet = true;
            code.saved = c;
            CrvCheatWriteByte(c, code.address);
        }
        return;
    }
    code.saved = c;
    if (!code.conditional) {
        CrvCheatWriteByte(code.byte, code.address);
    } else if (c == code.compare) {
        code.conditionMet = true;
        CrvCheatWriteByte(code.byte, code.address);
    } else {
        code.conditionMet = false;
    }
}

namespace {

void CrvApplyGroupCodes(CheatGroup &group)
{
    for (CheatCode &code : group.codes) {
        if (code.enabled)
            continue;
        code.enabled = true;
        if (!Cheat.enabled)
            continue;
        uint8_t c = CrvCheatReadByte(code.address);
        if (code.conditional && c != code.compare)
            continue;
        if (code.conditional)
            code.conditionMet = true;
        code.saved = c;
        CrvCheatWriteByte(code.byte, code.address);
    }
    group.enabled = true;
}

void CrvTakeBackGroupCodes(CheatGroup &group)
{
    for (CheatCode &code : group.codes) {
        if (!code.enabled)
            continue;
        if (!Cheat.enabled) {
            code.enabled = false;
            continue;
        }
        // A value the game wrote since the last frame is what goes back.
        CrvRefreshCheatByte(code);
        code.enabled = false;
        if (!code.conditional || code.conditionMet) {
            CrvCheatWriteByte(code.saved, code.address);
            code.conditionMet = false;
        }
    }
}

}  // namespace

void CrvActivateCheatGroup(uint32_t index)
{
    if (index < Cheat.groups.size())
        CrvApplyGroupCodes(Cheat.groups[index]);
}

void CrvDeactivateCheatGroup(uint32_t index)
{
    if (index >= Cheat.groups.size())
        return;
    CrvTakeBackGroupCodes(Cheat.groups[index]);
    Cheat.groups[index].enabled = false;
}

void CrvRemoveCheatGroup(uint32_t index)
{
    if (index >= Cheat.groups.size())
        return;
    CrvTakeBackGroupCodes(Cheat.groups[index]);
    Cheat.groups.erase(Cheat.groups.begin() + index);
    Cheat.groupsRemoved = true;
}

void CrvRemoveAllCheatGroups()
{
    for (CheatGroup &group : Cheat.groups)
        CrvTakeBackGroupCodes(group);
    Cheat.groupsRemoved = Cheat.groupsRemoved || !Cheat.groups.empty();
    Cheat.groups.clear();
}

void CrvSuspendCheats()
{
    if (!Cheat.enabled)
        return;
    for (CheatGroup &group : Cheat.groups) {
        if (group.enabled) {
            CrvTakeBackGroupCodes(group);
            group.enabled = true;
        }
    }
    Cheat.enabled = false;
}

void CrvResumeCheats()
{
    if (Cheat.enabled)
        return;
    Cheat.enabled = true;
    for (CheatGroup &group : Cheat.groups) {
        if (group.enabled) {
            group.enabled = false;
            CrvApplyGroupCodes(group);
        }
    }
}

void CrvReapplyCheats()
{
    if (!Cheat.enabled)
        return;
    for (CheatGroup &group : Cheat.groups)
        for (CheatCode &code : group.codes)
            CrvRefreshCheatByte(code);
}

namespace {

bool CrvIsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The Game Genie's letters in the order of their values 0-F.
constexpr char kGameGenieLetters[] = "DF4709156BC8A23E";

int CrvGameGenieValue(char c)
{
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < 16; i++)
        if (kGameGenieLetters[i] == c)
            return i;
    return -1;
}

}  // namespace

bool CrvDecodeGameGenieCode(const std::string &text, uint32_t &address, uint8_t &byte)
{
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
        code.address = address;
        code.byte = byte;
        return code;
    }
    bool all_hex = text.size() == 8;
    for (char c : text)
        all_hex = all_hex && CrvIsHexDigit(c);
    if (all_hex) {
        uint32_t v = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
        code.address = v >> 8;
        code.byte = static_cast<uint8_t>(v);
        return code;
    }
    const char *s = text.c_str();
    unsigned a = 0, b = 0, c = 0;
    if (std::sscanf(s, "%x = %x ? %x", &a, &b, &c) == 3 || std::sscanf(s, "%x / %x / %x", &a, &b, &c) == 3) {
        code.address = a;
        code.compare = static_cast<uint8_t>(b);
        code.byte = static_cast<uint8_t>(c);
        code.conditional = true;
    } else if (std::sscanf(s, "%x = %x", &a, &b) == 2 || std::sscanf(s, "%x : %x", &a, &b) == 2 ||
               std::sscanf(s, "%x / %x", &a, &b) == 2) {
        code.address = a;
        code.byte = static_cast<uint8_t>(b);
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
        if (end > start) {
            size_t first = text.find_first_not_of(" \t\r\n", start);
            if (first == std::string::npos || first >= end) {
                pieces.emplace_back();
            } else {
                size_t last = text.find_last_not_of(" \t\r\n", end - 1);
                pieces.push_back(text.substr(first, last + 1 - first));
            }
        }
        start = end + 1;
    }
    return pieces;
}

CheatGroup CrvMakeCheatGroup(const std::string &name, const std::string &code_text)
{
    CheatGroup group;
    group.name = name;
    for (const std::string &piece : CrvSplitText(code_text, '+')) {
        CheatCode code = CrvParseCheatCode(piece);
        if (code.address)
            group.codes.push_back(code);
    }
    return group;
}

int32_t CrvCreateCheatGroup(const std::string &name, const std::string &code_text)
{
    CheatGroup group = CrvMakeCheatGroup(name, code_text);
    if (group.codes.empty())
        return -1;
    Cheat.groups.push_back(std::move(group));
    return static_cast<int32_t>(Cheat.groups.size() - 1);
}

int32_t CrvUpdateCheatGroup(uint32_t index, const std::string &name, const std::string &code_text)
{
    if (index >= Cheat.groups.size())
        return -1;
    CheatGroup &group = Cheat.groups[index];
    bool was_enabled = group.enabled;
    CrvTakeBackGroupCodes(group);
    group = CrvMakeCheatGroup(name, code_text);
    if (was_enabled)
        CrvApplyGroupCodes(group);
    return static_cast<int32_t>(index);
}

std::string CrvFormatCheatCode(const CheatCode &code)
{
    char text[32];
    if (code.conditional)
        std::snprintf(text, sizeof text, "%06x=%02x?%02x", code.address, code.compare, code.byte);
    else
        std::snprintf(text, sizeof text, "%06x=%02x", code.address, code.byte);
    return text;
}

std::string CrvFormatCheatGroupCodes(const CheatGroup &group)
{
    std::string text;
    for (const CheatCode &code : group.codes) {
        if (!text.empty())
            text += '+';
        text += CrvFormatCheatCode(code);
    }
    return text;
}

std::string CrvNormalizeCheatCodes(const std::string &code_text)
{
    return CrvFormatCheatGroupCodes(CrvMakeCheatGroup("", code_text));
}
