// Each ROM's cheat file (markup, or the old 28-byte binary records) and the
// cheat database keyed by the ROM's SHA-256.
#include <unistd.h>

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
    for (const CheatGroup &group : Cheat.Groups) {
        if (group.Name != name)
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

// A cheat file we could not take whole may hold cheats the list lacks: it is
// kept from being deleted or written over for the rest of the session.
void CrvReportUnreadCheatFile(const std::string &path, const std::string &why)
{
    CrvKeepUnreadFile(path);
    CrvPostFormattedMessage(MsgTypeError, 1,
                            "The cheat file %s cannot be read whole (%s); it will not be written over.", path.c_str(),
                            why.c_str());
}

// Old binary records always hold NUL bytes (unused fields, name padding); a
// file without any is text, and reading it as records would make nonsense
// cheats that the next save writes over the user's file.
bool CrvHoldsNoNulByte(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    char chunk[4096];
    bool any = false;
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        size_t n = static_cast<size_t>(file.gcount());
        any = true;
        if (std::memchr(chunk, 0, n))
            return false;
    }
    return any;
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
        if (!CrvEqualsIgnoringCase(node.Name, "cheat"))
            continue;
        const BMLNode *code = node.find("code");
        if (!code) {
            rejected++;
            continue;
        }
        const BMLNode *name_node = node.find("name");
        std::string name = name_node ? name_node->Value : std::string();
        bool enable = node.find("enable") != nullptr;
        if (CrvIsDuplicateGroup(name, code->Value))
            continue;
        int32_t index = CrvCreateCheatGroup(name, code->Value);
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
        CrvReportUnreadCheatFile(path, CrvDescribeFileErrno(EIO));
    return true;
}

bool CrvReadCheatFile(const std::string &path)
{
    Cheat.GroupsRemoved = false;
    // Only a missing file is no fault; anything else may hold cheats.
    CrvFileError error;
    int fd = CrvOpenRegularFile(path, error);
    if (fd < 0) {
        if (error.problem == CrvFileProblem::Missing)
            CrvReleaseUnreadFile(path);
        else
            CrvReportUnreadCheatFile(path, error.reason);
        return false;
    }
    ::close(fd);
    CrvReleaseUnreadFile(path);
    BMLNode root;
    if (!CrvParseBMLFile(root, path) || !root.find("cheat")) {
        if (CrvHoldsNoNulByte(path)) {
            CrvReportUnreadCheatFile(path, "no \"cheat\" entries in it");
            return false;
        }
        if (CrvReadBinaryCheatFile(path))
            return true;
        CrvReportUnreadCheatFile(path, CrvDescribeFileErrno(errno));
        return false;
    }
    uint32_t rejected = CrvImportCheatNodes(root.Children);
    if (rejected)
        CrvReportUnreadCheatFile(
            path, std::to_string(rejected) + (rejected == 1 ? " cheat" : " cheats") + " without a valid code");
    return true;
}

bool CrvWriteCheatFile(const std::string &path)
{
    if (CrvIsKeptUnreadFile(path)) {
        if (!Cheat.Groups.empty())
            CrvLog("Cheats not saved: %s could not be read and is kept as it is.", path.c_str());
        return Cheat.Groups.empty();
    }
    if (Cheat.Groups.empty()) {
        // Only a list the user emptied takes the file away.
        if (Cheat.GroupsRemoved)
            std::remove(path.c_str());
        return true;
    }
    std::string text;
    for (const CheatGroup &group : Cheat.Groups) {
        text += "cheat\n  name: " + CrvOneLineName(group.Name) + "\n  code: " + CrvFormatCheatGroupCodes(group) + "\n" +
                (group.Enabled ? "  enable\n" : "") + "\n";
    }
    std::string why;
    if (!CrvReplaceRawFile(path, text.data(), text.size(), &why)) {
        CrvLog("Could not write the cheat file %s (%s).", path.c_str(), why.c_str());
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
    for (const BMLNode &cartridge : root.Children) {
        if (!CrvEqualsIgnoringCase(cartridge.Name, "cartridge"))
            continue;
        const BMLNode *sha256 = cartridge.find("sha256");
        if (!sha256 || !CrvEqualsIgnoringCase(sha256->Value, digest))
            continue;
        uint32_t rejected = CrvImportCheatNodes(cartridge.Children);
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
