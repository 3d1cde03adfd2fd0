// Each ROM's cheat file (markup, or the old 28-byte binary records) and the
// cheat database keyed by the ROM's SHA-256.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unordered_set>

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

// Name and canonical codes of a group, as one key for the duplicate rule.
std::string CrvGroupKey(const std::string &name, const std::string &codes)
{
    return std::to_string(name.size()) + ":" + name + codes;
}

// A cheat file we could not take whole may hold cheats the list lacks: it is
// kept from being deleted or written over for the rest of the session.
void CrvReportUnreadCheatFile(const std::string &path, const std::string &why)
{
    CrvKeepUnreadFile(path);
    Cheat.KeptFile = path;
    Cheat.KeptReason = why;
    CrvPostFormattedMessage(MsgTypeError, 1,
                            "The cheat file %s cannot be read whole (%s); it will not be written over.", path.c_str(),
                            why.c_str());
}

// A name that the reader gives back as it stands on a "name: " line: no
// line break, no comment mark, no blank it would trim, no NUL.
bool CrvNameReadsBackPlain(const std::string &name)
{
    if (name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos || name.find("//") != std::string::npos)
        return false;
    if (name.empty())
        return true;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !blank(name.front()) && !blank(name.back()) && name.front() != '"';
}

// Any other name goes in double quotes, with a backslash escaping what the
// line cannot hold: the quote, the backslash itself, line breaks, NUL, and
// a slash after a slash (which would start a comment).
std::string CrvQuoteName(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        char hex[8];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"' || c == '\r' || c == '\n' || c == '\0' || (c == '/' && !out.empty() && out.back() == '/')) {
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int CrvHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The name a quoted value stands for; a backslash that starts no escape
// stays as it is.
std::string CrvUnquoteName(const std::string &value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); i++) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') {
            out += '\\';
            i++;
        } else if (value[i] == '\\' && i + 3 < value.size() && value[i + 1] == 'x' && CrvHexValue(value[i + 2]) >= 0 &&
                   CrvHexValue(value[i + 3]) >= 0) {
            out += static_cast<char>(CrvHexValue(value[i + 2]) << 4 | CrvHexValue(value[i + 3]));
            i += 3;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string CrvCheatName(const BMLNode *name_node)
{
    if (!name_node)
        return std::string();
    return name_node->Quoted ? CrvUnquoteName(name_node->Value) : name_node->Value;
}

// One piece of code text taken whole: a form the parser knows, with no text
// after it and byte fields that fit a byte. Anything else would be lost
// when the file is written again.
bool CrvCodePieceTakenWhole(const std::string &piece)
{
    if (CrvParseCheatCode(piece).Address == 0)
        return false;
    uint32_t address;
    uint8_t byte;
    bool all_hex = piece.size() == 8 && piece.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (all_hex || CrvDecodeGameGenieCode(piece, address, byte))
        return true;
    // The parser's forms in its order; the first that matches decides.
    static const struct {
        const char *pattern;
        int fields;
    } kForms[] = {{"%x = %x ? %x%n", 3}, {"%x / %x / %x%n", 3}, {"%x = %x%n", 2}, {"%x : %x%n", 2}, {"%x / %x%n", 2}};
    for (const auto &form : kForms) {
        unsigned a = 0, b = 0, c = 0;
        int used = -1;
        int got = form.fields == 3 ? std::sscanf(piece.c_str(), form.pattern, &a, &b, &c, &used)
                                   : std::sscanf(piece.c_str(), form.pattern, &a, &b, &used);
        if (got != form.fields)
            continue;
        return used >= 0 && b <= 0xFF && c <= 0xFF &&
               piece.find_first_not_of(" \t", static_cast<size_t>(used)) == std::string::npos;
    }
    return false;
}

std::string CrvLineProblem(const BMLNode &node, const std::string &what)
{
    return "line " + std::to_string(node.Line) + ": " + what;
}

// The first part of a markup cheat file that the list does not hold as it
// stands (so that writing the list would lose it), or "".
std::string CrvFirstUnreadPart(const BMLNode &root)
{
    for (const BMLNode &cheat : root.Children) {
        if (!CrvEqualsIgnoringCase(cheat.Name, "cheat"))
            return CrvLineProblem(cheat, cheat.Name.empty() ? "a line this program does not read"
                                                            : "an entry \"" + cheat.Name + "\" it does not know");
        if (!cheat.Whole || !cheat.Value.empty())
            return CrvLineProblem(cheat, "text it does not read");
        bool seen[3] = {};
        static const char *const kKeys[3] = {"name", "code", "enable"};
        for (const BMLNode &child : cheat.Children) {
            int key = 0;
            while (key < 3 && child.Name != kKeys[key])
                key++;
            if (key == 3)
                return CrvLineProblem(child, "a key \"" + child.Name + "\" it does not know");
            if (seen[key])
                return CrvLineProblem(child, std::string("a second \"") + kKeys[key] + "\"");
            seen[key] = true;
            if (!child.Whole)
                return CrvLineProblem(child, "text it does not read");
            if (!child.Children.empty())
                return CrvLineProblem(child.Children.front(),
                                      std::string("lines under \"") + kKeys[key] + "\" it does not read");
            if (key == 1) {
                std::string problem = CrvCheatCodeProblem(child.Value);
                if (!problem.empty())
                    return CrvLineProblem(child, problem);
            }
        }
        if (!seen[1])
            return CrvLineProblem(cheat, "a cheat without a code");
    }
    return std::string();
}

// UTF-16 text, with its byte-order mark or without (every other byte zero
// around ASCII text); it is not read as records.
bool CrvLooksLikeUTF16(const std::string &bytes)
{
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return true;
    size_t n = std::min<size_t>(bytes.size(), 32) & ~size_t{1};
    if (n < 8)
        return false;
    for (size_t zero = 0; zero < 2; zero++) {
        bool match = true;
        for (size_t i = 0; i < n && match; i++) {
            unsigned char c = static_cast<unsigned char>(bytes[i]);
            match = i % 2 == zero ? c == 0 : (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n';
        }
        if (match)
            return true;
    }
    return false;
}

// The whole of an open file; false on a read error.
bool CrvReadWholeFile(int fd, std::string &bytes)
{
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace

std::string CrvCheatCodeProblem(const std::string &code_text)
{
    bool any = false;
    for (const std::string &piece : CrvSplitText(code_text, '+')) {
        if (piece.empty())
            continue;
        if (!CrvCodePieceTakenWhole(piece))
            return "a code \"" + piece + "\" that does not parse";
        any = true;
    }
    return any ? std::string() : "a cheat without a code";
}

bool CrvCheatFileKept(std::string &path, std::string &reason)
{
    if (Cheat.KeptFile.empty() || !CrvIsKeptUnreadFile(Cheat.KeptFile))
        return false;
    path = Cheat.KeptFile;
    reason = Cheat.KeptReason;
    return true;
}

uint32_t CrvImportCheatNodes(const std::vector<BMLNode> &nodes)
{
    // The duplicate rule by hash: a file of many cheats with one name stays
    // linear.
    std::unordered_set<std::string> known;
    for (const CheatGroup &group : Cheat.Groups)
        known.insert(CrvGroupKey(group.Name, CrvFormatCheatGroupCodes(group)));
    uint32_t rejected = 0;
    for (const BMLNode &node : nodes) {
        if (!CrvEqualsIgnoringCase(node.Name, "cheat"))
            continue;
        const BMLNode *code = node.find("code");
        if (!code) {
            rejected++;
            continue;
        }
        std::string name = CrvCheatName(node.find("name"));
        bool enable = node.find("enable") != nullptr;
        std::string key = CrvGroupKey(name, CrvNormalizeCheatCodes(code->Value));
        if (known.count(key))
            continue;
        int32_t index = CrvCreateCheatGroup(name, code->Value);
        if (index < 0) {
            rejected++;
            continue;
        }
        known.insert(std::move(key));
        if (enable)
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
    Cheat.KeptFile.clear();
    Cheat.KeptReason.clear();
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
    std::string bytes;
    bool read = CrvReadWholeFile(fd, bytes);
    int read_error = errno;
    ::close(fd);
    if (!read) {
        CrvReportUnreadCheatFile(path, CrvDescribeFileErrno(read_error));
        return false;
    }
    CrvReleaseUnreadFile(path);
    if (CrvLooksLikeUTF16(bytes)) {
        CrvReportUnreadCheatFile(path, "it is UTF-16 text, which is not read; save it as UTF-8");
        return false;
    }
    // A byte-order mark is no part of the first line.
    size_t text_start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    BMLNode root;
    {
        std::istringstream input(bytes.substr(text_start));
        CrvParseBMLStream(root, input);
    }
    if (!root.find("cheat")) {
        // Old binary records always hold NUL bytes (unused fields, name
        // padding); text without any read as records would make nonsense
        // cheats that the next save writes over the user's file.
        if (bytes.empty())
            return true;
        if (bytes.find('\0') == std::string::npos) {
            CrvReportUnreadCheatFile(path, "no \"cheat\" entries in it");
            return false;
        }
        if (CrvReadBinaryCheatFile(path))
            return true;
        CrvReportUnreadCheatFile(path, CrvDescribeFileErrno(errno));
        return false;
    }
    CrvImportCheatNodes(root.Children);
    // A comment is text the list cannot hold either.
    std::string problem;
    size_t line = 1;
    for (size_t at = text_start; at < bytes.size(); line++) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        if (std::string_view(bytes).substr(at, end - at).find("//") != std::string_view::npos) {
            problem = "line " + std::to_string(line) + ": a comment, which the file would lose";
            break;
        }
        at = end + 1;
    }
    if (problem.empty())
        problem = CrvFirstUnreadPart(root);
    if (!problem.empty())
        CrvReportUnreadCheatFile(path, problem);
    return true;
}

bool CrvWriteCheatFile(const std::string &name)
{
    // The loader reads a name that differs only in case; a second file
    // beside it would shadow the one the user keeps.
    const std::string path = CrvCompanionPath(name);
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
        text += CrvNameReadsBackPlain(group.Name) ? "cheat\n  name: " + group.Name
                                                  : "cheat\n  name=" + CrvQuoteName(group.Name);
        text += "\n  code: " + CrvFormatCheatGroupCodes(group) + "\n" + (group.Enabled ? "  enable\n" : "") + "\n";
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
