#include "services/bml.h"

#include <filesystem>
#include <fstream>

namespace {

bool CrvIsBlank(char c) { return c == ' ' || c == '\t'; }

bool CrvIsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

const char *CrvSkipName(const char *p, const char *end)
{
    while (p < end && CrvIsNameChar(*p))
        p++;
    return p;
}

// parseValue leaves the cursor at the start of an unquoted value that runs
// to the end of the line: that value took the rest of it.
bool CrvValueTookRest(const char *before, const char *after, const char *end)
{
    return after == before + 1 && *before == '=' && after < end && *after != '"' && *after != ' ';
}

// The next line that holds something once its comment and trailing blanks
// are gone; false at the end of the input.
bool CrvReadContentLine(std::istream &input, std::string &line, int32_t &number)
{
    while (std::getline(input, line)) {
        number++;
        size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.resize(comment);
        size_t n = line.size();
        while (n > 0 && (CrvIsBlank(line[n - 1]) || line[n - 1] == '\r' || line[n - 1] == '\n'))
            n--;
        line.resize(n);
        if (!line.empty())
            return true;
    }
    return false;
}

}  // namespace

void BMLNode::parseValue(const char *&cursor, const char *end)
{
    if (cursor >= end)
        return;
    if (*cursor == ':') {
        const char *p = cursor + 1;
        while (p < end && CrvIsBlank(*p))
            p++;
        Value.assign(p, end);
        cursor = end;
        return;
    }
    if (*cursor != '=')
        return;
    const char *p = cursor + 1;
    if (p < end && *p == '"') {
        p++;
        const char *q = p;
        while (q < end && *q != '"' && *q != '\r' && *q != '\n')
            q++;
        if (q < end && *q == '"') {
            Value.assign(p, q);
            Quoted = true;
            cursor = q + 1;
        } else {
            cursor = p;
        }
        return;
    }
    const char *q = p;
    while (q < end && *q != ' ' && *q != '\r' && *q != '\n')
        q++;
    const char *first = p, *last = q;
    while (first < last && *first == '\t')
        first++;
    while (last > first && last[-1] == '\t')
        last--;
    Value.assign(first, last);
    cursor = q < end ? q : p;
}

const BMLNode *BMLNode::find(const std::string &key) const
{
    for (const BMLNode &child : Children)
        if (child.Name == key)
            return &child;
    return nullptr;
}

void CrvParseBMLStream(BMLNode &root, std::istream &input)
{
    // A node is pushed only after it was appended to its parent, and the
    // parent grows again only after the node was popped, so the pointers
    // held here stay valid.
    std::vector<BMLNode *> stack{&root};
    std::string line;
    int32_t number = 0;
    while (CrvReadContentLine(input, line, number)) {
        const char *p = line.data(), *end = line.data() + line.size();
        int32_t depth = 0;
        while (p < end && CrvIsBlank(*p)) {
            p++;
            depth++;
        }
        while (stack.size() > 1 && stack.back()->Depth >= depth)
            stack.pop_back();
        BMLNode node;
        node.Depth = depth;
        node.Line = number;
        const char *name_end = CrvSkipName(p, end);
        node.Name.assign(p, name_end);
        p = name_end;
        const char *before = p;
        node.parseValue(p, end);
        bool took_rest = CrvValueTookRest(before, p, end);
        while (p < end && CrvIsBlank(*p)) {
            while (p < end && CrvIsBlank(*p))
                p++;
            name_end = CrvSkipName(p, end);
            if (name_end == p)
                break;
            BMLNode attribute;
            attribute.Name.assign(p, name_end);
            attribute.Line = number;
            attribute.Depth = depth + 1;
            attribute.Attribute = true;
            p = name_end;
            before = p;
            attribute.parseValue(p, end);
            took_rest = CrvValueTookRest(before, p, end);
            node.Children.push_back(std::move(attribute));
        }
        node.Whole = p >= end || took_rest;
        BMLNode *parent = stack.back();
        parent->Children.push_back(std::move(node));
        stack.push_back(&parent->Children.back());
    }
}

bool CrvParseBMLFile(BMLNode &root, const std::string &path)
{
    // A folder opens on Linux but reads nothing: refuse it like a missing file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream input(path, std::ios::binary);
    if (!input)
        return false;
    CrvParseBMLStream(root, input);
    return true;
}
