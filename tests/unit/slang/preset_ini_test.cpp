/*
 * Checks PresetIni: key = value lines become entries that remember their source file, and
 * #reference lines pull in other files, with later lines winning. A load fails on a self
 * reference, a cycle, a missing target or too many reads. The typed getters fall back to their
 * defaults on text they cannot read, and numbers read the same under a decimal-comma locale. The
 * string and path helpers are checked case by case.
 */
#include "preset_ini.h"
#include "slang_fixture.h"

#include <clocale>
#include <optional>

namespace {

using PresetIniTest = SlangFilesTest;

TEST_F(PresetIniTest, LinesGiveKeysAndValues)
{
    struct Case {
        const char *line;
        const char *key;
        std::optional<std::string> value;  // nullopt: the key is not stored
    };
    // Only the first '=' splits; spaces around key and value go, and one pair of quotes is
    // stripped. A line opening with # or //, or with no '=', stores nothing. In the share case the
    // // right after the opening quote stays and the later one cuts.
    const Case cases[] = {
        {"a = b = c", "a", "b = c"},
        {"shader0 = \"x.slang\" // the first pass", "shader0", "x.slang"},
        {"scale0 = 2.0 # doubled", "scale0", "2.0"},
        // '#' inside quotes still cuts the line, and the closing quote with it.
        {"color = \"red#blue\"", "color", "\"red"},
        {"mark = \"#x\"", "mark", "\""},
        {"share = \"//server/share//file.png\"", "share", "\"//server/share"},
        {"  spaced  =  \" inner  text \"  ", "spaced", " inner  text "},
        {"\"quoted key\" = v", "quoted key", "v"},
        {"# only a comment = 1", "# only a comment", std::nullopt},
        {"// slashes = 1", "// slashes", std::nullopt},
        {"no equals sign here", "no equals sign here", std::nullopt},
        {"#reference", "#reference", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        PresetIni ini;
        // The CRLF ending and the blank line after it add no entry, so entries stay empty for the
        // lines that store none.
        ASSERT_TRUE(ini.load_file(write("one.slangp", std::string(c.line) + "\r\n\n")));
        EXPECT_EQ(ini.exists(c.key), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(ini.get_string(c.key, "absent"), *c.value);
        } else {
            EXPECT_TRUE(ini.entries().empty());
        }
    }
}

TEST_F(PresetIniTest, LaterLinesWinAcrossReferences)
{
    std::string other = write("sub/other.slangp", "a = 2\nb = 2\nc = 2\nshader0 = \"pass.slang\"\n");
    // The reference sits between a = 1 and the c lines, so its a = 2 overrides the earlier line,
    // while c = 3 and c = 4 override its c; source_path names the file of the winning line.
    std::string top = write("top.slangp", "a = 1\n#reference \"sub/other.slangp\"\nc = 3\nc = 4\n");
    PresetIni ini;
    ASSERT_TRUE(ini.load_file(top));
    EXPECT_EQ(ini.get_int("a", 0), 2);
    EXPECT_EQ(ini.source_path("a"), other);
    EXPECT_EQ(ini.get_int("b", 0), 2);
    EXPECT_EQ(ini.get_int("c", 0), 4);
    EXPECT_EQ(ini.source_path("c"), top);
    EXPECT_EQ(ini.source_path("missing"), "");

    std::string shader = ini.get_string("shader0", "");
    // Resolved relative to the file the key came from, so pass.slang lands under sub.
    resolve_relative_path(shader, ini.source_path("shader0"));
    EXPECT_EQ(shader, path("sub/pass.slang"));
}

TEST_F(PresetIniTest, BrokenReferencesFailWithoutEnd)
{
    // A file referencing itself, a two-file cycle through pong, a missing target and a directory:
    // each load returns false rather than looping.
    const char *const cases[][2] = {
        {"self.slangp", "#reference \"self.slangp\"\n"},
        {"ping.slangp", "#reference \"pong.slangp\"\n"},
        {"missing.slangp", "a = 1\n#reference \"nowhere/none.slangp\"\n"},
        {"folder.slangp", "#reference \"sub\"\n"},
    };
    write("pong.slangp", "x = 1\n#reference \"ping.slangp\"\n");
    write("sub/keep", "");
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        PresetIni ini;
        EXPECT_FALSE(ini.load_file(write(name, text)));
    }
    PresetIni ini;
    EXPECT_FALSE(ini.load_file(path("does-not-exist.slangp")));
}

// Each file is small and no chain is deep, but every "#reference" line
// reads its target again: 150 x 150 reads of a 900-line file would take
// minutes. The load stops once it has read too many files.
TEST_F(PresetIniTest, FanOutOfReferencesIsBounded)
{
    std::string top, middle, leaf;
    for (int i = 0; i < 150; i++) {
        top += "#reference \"sub/b.slangp\"\n";
        middle += "#reference \"../d.inc\"\n";
    }
    for (int i = 0; i < 900; i++)
        leaf += "k = v\n";
    write("sub/b.slangp", middle);
    write("d.inc", leaf);
    PresetIni ini;
    EXPECT_FALSE(ini.load_file(write("a.slangp", top)));

    // A few references of the same file are still fine.
    PresetIni few;
    EXPECT_TRUE(few.load_file(write("few.slangp", "#reference \"d.inc\"\n#reference \"d.inc\"\n")));
    EXPECT_EQ(few.get_string("k", ""), "v");
}

TEST_F(PresetIniTest, TypedGetters)
{
    PresetIni ini;
    ASSERT_TRUE(ini.load_file(write("typed.slangp",
                                    "y = Y\non = On\nt = TRUE\nyes = yes\none = 1\n"
                                    "no = no\ntwo = 2\nf = false\nempty = \"\"\n"
                                    "px = 12px\nneg = -7\nwords = abc\nhuge = 99999999999\n"
                                    "half = 0.5x\nexp = 1e999\nsmall = -3.25\nplus = +0.75\n")));
    // Y, On, TRUE, yes and 1 are true in any case; 2 is false rather than read as nonzero, and a
    // present empty value gives false over a default of true.
    for (const char *key : {"y", "on", "t", "yes", "one"})
        EXPECT_TRUE(ini.get_bool(key, false)) << key;
    for (const char *key : {"no", "two", "f", "empty"})
        EXPECT_FALSE(ini.get_bool(key, true)) << key;
    EXPECT_TRUE(ini.get_bool("absent", true));

    // A leading number is taken and a suffix such as px or x is ignored; text without a number, a
    // value outside int's range and an overflowing float give the default.
    EXPECT_EQ(ini.get_int("px", 0), 12);
    EXPECT_EQ(ini.get_int("neg", 0), -7);
    EXPECT_EQ(ini.get_int("words", 5), 5);
    EXPECT_EQ(ini.get_int("huge", 5), 5);
    EXPECT_EQ(ini.get_int("absent", 9), 9);
    EXPECT_FLOAT_EQ(ini.get_float("half", 0), 0.5f);
    EXPECT_FLOAT_EQ(ini.get_float("exp", 4), 4.0f);
    EXPECT_FLOAT_EQ(ini.get_float("small", 0), -3.25f);
    EXPECT_FLOAT_EQ(ini.get_float("plus", 0), 0.75f);
    EXPECT_FLOAT_EQ(ini.get_float("words", 1.5f), 1.5f);
}

// A user locale with a decimal comma must not change how presets read.
TEST_F(PresetIniTest, NumbersIgnoreTheLocale)
{
    // The name is copied because the next setlocale call may overwrite the string it returned.
    const char *previous = setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8") && !setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    PresetIni ini;
    bool loaded = ini.load_file(write("locale.slangp", "v = 0.25\n"));
    float value = ini.get_float("v", 0);
    std::string text = format_fixed6(1.5f);
    // Restored before any assertion, so a failure cannot leave the decimal comma in force for
    // later tests.
    setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(loaded);
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_EQ(text, "1.500000");
}

TEST(PresetUtilities, StringHelpers)
{
    EXPECT_EQ(trim(" \t\v\f x y \r\n"), "x y");
    EXPECT_EQ(trim_view("  a  "), "a");

    EXPECT_TRUE(ends_with_ignore_case("Crt-Royale.SlangP", ".slangp"));
    EXPECT_TRUE(ends_with_ignore_case("x", ""));
    EXPECT_FALSE(ends_with_ignore_case("p", ".slangp"));
    EXPECT_FALSE(ends_with_ignore_case("shader.slang", ".slangp"));

    // Empty fields are dropped, spaces inside a field are kept, and empty input gives no fields.
    EXPECT_EQ(split(";a;;b ; c;", ';'), (std::vector<std::string>{"a", "b ", " c"}));
    EXPECT_TRUE(split("", ';').empty());

    struct Decimals {
        const char *text;
        int32_t count;
    };
    // Digits after the point, shifted by an exponent: 1.5e-3 is 0.0015, four places; a bare
    // trailing point counts none.
    for (const Decimals &d : {Decimals{"0.05", 2}, {"3", 0}, {"1.", 0}, {"1.5e-3", 4}})
        EXPECT_EQ(count_decimals(d.text), d.count) << d.text;

    // The directories and the extension go; a dot in a directory name is no extension, and
    // backslashes are not separators.
    EXPECT_EQ(file_stem("/a/b/crt.slangp"), "crt");
    EXPECT_EQ(file_stem("/a/b.d/name"), "name");
    EXPECT_EQ(file_stem("C:\\presets\\crt.slangp"), "C:\\presets\\crt");
    EXPECT_EQ(file_stem("plain"), "plain");
}

TEST(PresetUtilities, SplitQuoted)
{
    struct Case {
        const char *text;
        std::vector<std::string> tokens;
    };
    // Whitespace splits, and quotes group a phrase and are dropped; an empty pair gives no token,
    // an unfinished quote drops the rest, and a quote inside a word stays in it.
    const Case cases[] = {
        {" ID \"Three word phrase\" 0.5 0.0 1.0", {"ID", "Three word phrase", "0.5", "0.0", "1.0"}},
        {"a\t\"\" b", {"a", "b"}},
        {"a \"unfinished token", {"a"}},
        {"in\"side x", {"in\"side", "x"}},
        {"\r\n", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split_quoted(c.text), c.tokens) << c.text;
}

TEST_F(PresetIniTest, ResolveRelativePath)
{
    std::string base = write("presets/crt.slangp", "");
    std::string relative = "../shaders/./pass.slang";
    resolve_relative_path(relative, base);
    // The base is the preset file, so ../ and ./ resolve against presets/ and collapse.
    EXPECT_EQ(relative, path("shaders/pass.slang"));

    std::string absolute = "/somewhere/else.slang";
    resolve_relative_path(absolute, base);
    EXPECT_EQ(absolute, "/somewhere/else.slang");
}

}  // namespace
