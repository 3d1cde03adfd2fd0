// The markup reader: lines, values, attributes, nesting and comments.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "harness.h"
#include "services/bml.h"

namespace corvid::test {
namespace {

// name=value, '@' before attributes, children in parentheses.
std::string Dump(const BMLNode &node)
{
    // Prints only the children of `node`, not `node` itself, separated by spaces. Attributes get a
    // leading '@', and a node with children is followed by those children, recursively, in
    // parentheses. For example, "node key="a" next=1" prints as node=(@key=a @next=1).
    std::string out;
    for (const BMLNode &child : node.Children) {
        if (!out.empty())
            out += ' ';
        out += (child.Attribute ? "@" : "") + child.Name + "=" + child.Value;
        if (!child.Children.empty())
            out += "(" + Dump(child) + ")";
    }
    return out;
}

// Parses through the stream entry point into a fresh root and returns the printed tree, so each
// case compares a single string.
std::string Parse(const std::string &text)
{
    BMLNode root;
    std::istringstream in(text);
    CrvParseBMLStream(root, in);
    return Dump(root);
}

struct BMLCase {
    const char *text;
    const char *tree;
};

const BMLCase kCases[] = {
    {"name: value", "name=value"},
    {"name : value", "name="},
    {"name:   spaced  value  ", "name=spaced  value"},
    {"\ta\n b", "a= b="},
    {"a\n  b\n    c\n  d\ne", "a=(b=(c=) d=) e="},
    {"note: a // b", "note=a"},
    {"url: http://x", "url=http:"},
    {"// only a comment\n\n   \n", ""},
    {"node key=\"  a b \" flag", "node=(@key=  a b  @flag=)"},
    {"node key=\"open", "node=(@key=)"},
    {"node key=\"a\" next=1", "node=(@key=a @next=1)"},
    {"cartridge sha256=0123abc\n  cheat", "cartridge=(@sha256=0123abc cheat=)"},
    {"a=\tv\tw\t x=1", "a=v\tw(@x=1)"},
    {"a=", "a="},
    {"a: b c=1", "a=b c=1"},
    {"cheat name=Lives code=7e0dbe=09 enable", "cheat=(@name=Lives @code=7e0dbe=09 @enable=)"},
    {"  x\n y\nz", "x= y= z="},
    {"*odd\n", "="},
    {"a\r\n  b: 1\r\n", "a=(b=1)"},
    {"last line", "last=(@line=)"},
};

TEST(BMLReader, LinesValuesAttributesAndNesting)
{
    // The input is printed with each failure, since many cases differ only in whitespace.
    for (const BMLCase &c : kCases)
        EXPECT_EQ(Parse(c.text), c.tree) << "input: " << c.text;
}

TEST(BMLReader, DepthsAndFind)
{
    BMLNode root;
    std::istringstream in("a\n  b\n    c\n  d\ne\n");
    CrvParseBMLStream(root, in);
    ASSERT_EQ(root.Children.size(), 2u);
    // The root sits at depth -1. Each line's depth equals its count of leading spaces (0, 2 and 4
    // here), and nesting follows those depths.
    EXPECT_EQ(root.Depth, -1);
    EXPECT_EQ(root.Children[0].Depth, 0);
    EXPECT_EQ(root.Children[0].Children[0].Depth, 2);
    EXPECT_EQ(root.Children[0].Children[0].Children[0].Depth, 4);

    BMLNode both;
    std::istringstream in2("cheat code=first\n  code: second\n  Code: third");
    CrvParseBMLStream(both, in2);
    const BMLNode &cheat = both.Children.at(0);
    ASSERT_NE(cheat.find("code"), nullptr);
    // The attribute on the cheat line is the first child, so `find` returns it ahead of the
    // indented "code:" line that follows.
    EXPECT_EQ(cheat.find("code")->Value, "first") << "the attribute comes first";
    EXPECT_TRUE(cheat.find("code")->Attribute);
    // The attribute gets depth 1, one more than its cheat line at depth 0, even though the child
    // line below is indented by two.
    EXPECT_EQ(cheat.Children[0].Depth, 1);
    EXPECT_EQ(cheat.find("Code")->Value, "third") << "names are case-sensitive";
    // `find` needs an exact name match; a prefix such as "cod" finds nothing.
    EXPECT_EQ(cheat.find("cod"), nullptr);
}

TEST(BMLReader, FilesThatCannotBeOpened)
{
    Host host;
    BMLNode root;
    EXPECT_FALSE(CrvParseBMLFile(root, (host.tempDir() / "missing.bml").string()));
    // A folder must fail like a missing file, and neither failure may add nodes to the root.
    EXPECT_FALSE(CrvParseBMLFile(root, host.tempDir().string())) << "a folder";
    EXPECT_TRUE(root.Children.empty());
}

}  // namespace
}  // namespace corvid::test
