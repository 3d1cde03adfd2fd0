// The indentation-based markup of cheat files and the cheat database: every
// line is a node (name, optional value, optional attributes) and deeper
// indentation nests it under the line above.
#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct BMLNode {
    std::string Name;
    std::string Value;
    int32_t Depth = -1;
    // Attributes first, in line order, then the nodes of the deeper lines.
    std::vector<BMLNode> Children;
    bool Attribute = false;
    // The value came in double quotes (taken as it stands).
    bool Quoted = false;
    // The node's line in the input (1 for the first), and whether the
    // parser took all of it: text that fits no rule ends a line unread.
    int32_t Line = 0;
    bool Whole = true;

    // Reads a value at `cursor` (into a line ending at `end`) and moves the
    // cursor past what it took.
    void parseValue(const char *&cursor, const char *end);
    // The first child (attributes included) named exactly `key`, or null.
    const BMLNode *find(const std::string &key) const;
};

// False, with the root left empty, when the file cannot be opened.
bool CrvParseBMLFile(BMLNode &root, const std::string &path);
// Any content gives a tree; a read error ends it with the nodes read so far.
void CrvParseBMLStream(BMLNode &root, std::istream &input);
