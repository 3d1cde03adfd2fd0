// Each ROM's cheat file (markup, or the old 28-byte binary records) and the
// cheat database keyed by the ROM's SHA-256.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "bridge/hooks.h"
#include "memory/cart_filenames.h"
#include "memory/memmap.h"
#include "memory/raw_files.h"
#include "services/bml.h"
#include "services/cheats.h"

namespace {

bool CrvEqualsIgnoringCase(const std::string &a, const char *b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool CrvIsDuplicateGroup(const std::string &name, const std::string &code_text)
{
    std::string normalized;
    bool normalized_once = false;
    for (const CheatGroup &group : Cheat.groups) {
        if (group.name != name)
            continue;
        if (!normalized_once) {
            normalized = CrvNormalizeCheatCodes(code_text);
            normalized_once = true;
        }
        if (CrvFormatCheatGroupCodes(group) == normalized)
            return true;
    }
    return false;
}

void CrvReportUnreadCheatFile(const std::string &path, const char *why)
{
    Cheat.unreadFile = path;
    std::string text = "Cheat file " + CrvGetBaseName(path) + " could not be read whole (" + why +
                       "); it is left unchanged and will not be written over.";
    CrvPostMessage(MsgTypeError, 0, text.c_str());
}

// A name written on one line: it ends at its first NUL, and line breaks and
// tabs, which would start new lines or nodes, become spaces.
std::string CrvOneLineName(const std::string &name)
{
    std::string line(name.c_str());
    for (char &c : line)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    return line;
}

}  // namespace

uint32_t CrvImportCheatNodes(const std::vector<BMLNode> &nodes)
{
    uint32_t rejected = 0;
    for (const BMLNode &node : nodes) {
        if (!CrvEqualsIgnoringCase(node.name, "cheat"))
            continue;
        const BMLNode *code = node.find("code");
        if (!code) {
            rejected++;
            continue;
        }
        const BMLNode *name_node = node.find("name");
        std::string name = name_node ? name_node->value : std::string();
        bool enable = node.find("enable") != nullptr;
        if (CrvIsDuplicateGroup(name, code->value))
            continue;
        int32_t index = CrvCreateCheatGroup(name, code->value);
        if (index < 0)
            rejected++;
        else if (enable)
            CrvActivateCheatGroup(static_cast<uint32_t>(index));
    }
    return rejected;
}

bool CrvReadBinaryCheatFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    uint8_t record[28];
    while (file.read(reinterpret_cast<char *>(record), sizeof record)) {
        uint32_t address = record[2] | (record[3] << 8) | (record[4] << 16);
        char text[16];
        std::snprintf(text, sizeof text, "%x=%x", address, record[1]);
        std::string name(reinterpret_cast<const char *>(record + 8), 20);
        name.resize(std::strlen(name.c_str()));
        int32_t index = CrvCreateCheatGroup(name, text);
        if (index >= 0 && !(record[0] & 0x04))
            CrvActivateCheatGroup(static_cast<uint32_t>(index));
    }
    if (file.gcount() > 0)
        CrvReportUnreadCheatFile(path, "it ends inside a record");
    else if (file.bad())
        CrvReportUnreadCheatFile(path, std::strerror(EIO));
    return true;
}

bool CrvReadCheatFile(const std::string &path)
{
    Cheat.unreadFile.clear();
    Cheat.groupsRemoved = false;
    // Only a missing file is no fault; anything else may hold cheats.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            CrvReportUnreadCheatFile(path, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        CrvReportUnreadCheatFile(path, "not a file");
        return false;
    }
    BMLNode root;
    if (!CrvParseBMLFile(root, path) || !root.find("cheat")) {
        if (CrvReadBinaryCheatFile(path))
            return true;
        CrvReportUnreadCheatFile(path, std::strerror(errno));
        return false;
    }
    uint32_t rejected = CrvImportCheatNodes(root.children);
    if (rejected) {
        char why[64];
        std::snprintf(why, sizeof why, "%u cheat%s without a valid code", rejected, rejected == 1 ? "" : "s");
        CrvReportUnreadCheatFile(path, why);
    }
    return true;
}

bool CrvWriteCheatFile(const std::string &path)
{
    if (!Cheat.unreadFile.empty() && path == Cheat.unreadFile) {
        if (!Cheat.groups.empty())
            CrvLog("Cheats not saved: %s could not be read and is kept as it is.", path.c_str());
        return Cheat.groups.empty();
    }
    if (Cheat.groups.empty()) {
        // Only a list the user emptied takes the file away.
        if (Cheat.groupsRemoved)
            std::remove(path.c_str());
        return true;
    }
    std::string text;
    for (const CheatGroup &group : Cheat.groups) {
        text += "cheat\n  name: " + CrvOneLineName(group.name) + "\n  code: " + CrvFormatCheatGroupCodes(group) + "\n" +
                (group.enabled ? "  enable\n" : "") + "\n";
    }
    if (!CrvReplaceRawFile(path, text.data(), text.size())) {
        CrvLog("Could not write the cheat file %s.", path.c_str());
        return false;
    }
    return true;
}

int32_t CrvImportCheatDatabase(const std::string &path)
{
    BMLNode root;
    if (!CrvParseBMLFile(root, path))
        return -1;
    char digest[65];
    for (int i = 0; i < 32; i++)
        std::snprintf(digest + 2 * i, 3, "%02x", Memory.ImageSHA256[i]);
    for (const BMLNode &cartridge : root.children) {
        if (!CrvEqualsIgnoringCase(cartridge.name, "cartridge"))
            continue;
        const BMLNode *sha256 = cartridge.find("sha256");
        if (!sha256 || !CrvEqualsIgnoringCase(sha256->value, digest))
            continue;
        uint32_t rejected = CrvImportCheatNodes(cartridge.children);
        if (rejected) {
            std::string text = std::to_string(rejected) + (rejected == 1 ? " cheat" : " cheats") + " in " +
                               CrvGetBaseName(path) + " had no valid code and " + (rejected == 1 ? "was" : "were") +
                               " not imported.";
            CrvPostMessage(MsgTypeError, 0, text.c_str());
        }
        return 0;
    }
    return -2;
}
