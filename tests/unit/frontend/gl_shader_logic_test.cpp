// The OpenGL shader chain's file handling, without a GL context: ".glslp"
// keys, writing a preset back, reading pass sources (includes, parameters,
// pragmas), TGA look-up textures, stage cutting and slang uniform names.
#include <QTemporaryDir>
#include <QtTest>
#include <QProcess>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "video/gl_shader_chain.h"

namespace {

// Reads the whole file in binary mode, so carriage returns and other bytes come back exactly as
// the code under test wrote them.
std::string Slurp(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A TGA header and its pixels.
std::vector<uint8_t> Tga(int colour_map, int type, int width, int height, int bits, const std::vector<uint8_t> &data,
                         const std::string &id = "")
{
    // The 18-byte header comes first, then the ID, then the pixels. Every byte is zeroed first, so
    // header fields not set below stay zero (colour-map spec, origin, descriptor). Example: ID
    // "id" plus 12 pixel bytes gives a 32-byte file.
    std::vector<uint8_t> file(18 + id.size() + data.size(), 0);
    // Byte 0 holds the ID length, which tells a decoder how many bytes to skip between the header
    // and the pixels.
    file[0] = static_cast<uint8_t>(id.size());
    file[1] = static_cast<uint8_t>(colour_map);
    file[2] = static_cast<uint8_t>(type);
    // Width and height are little-endian 16-bit fields. Example: 60000 is 0xEA60, stored as 0x60
    // then 0xEA.
    file[12] = static_cast<uint8_t>(width);
    file[13] = static_cast<uint8_t>(width >> 8);
    file[14] = static_cast<uint8_t>(height);
    file[15] = static_cast<uint8_t>(height >> 8);
    // Byte 16 is the bits per pixel: 24 and 32 are accepted by the cases below, and 16 is refused.
    file[16] = static_cast<uint8_t>(bits);
    for (size_t i = 0; i < id.size(); i++)
        file[18 + i] = static_cast<uint8_t>(id[i]);
    // Pixel bytes start after the ID, so the "id" case below fails if a decoder forgets to skip
    // it.
    for (size_t i = 0; i < data.size(); i++)
        file[18 + id.size() + i] = data[i];
    return file;
}

}  // namespace

// Every test writes its inputs into the one shared temporary folder `temp`. Each test builds its
// own GLShaderChain and calls the chain's free functions directly, so no GL context is needed.
class GLShaderLogicTest : public QObject {
    Q_OBJECT

    // Switches the numeric locale to German, compiling it below the
    // temporary folder when the system has none installed.
    bool UseCommaLocale()
    {
        // setlocale returns null when the locale is not installed, which triggers the fallback of
        // compiling it locally.
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            const QString folder = temp.filePath("locales");
            QDir().mkpath(folder);
            // The exit code of localedef is ignored; only the second setlocale decides. LOCPATH
            // makes the C library look for locales in the new folder.
            QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.UTF-8"});
            qputenv("LOCPATH", folder.toUtf8());
            if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
                return false;
        }
        // A successful setlocale alone is not trusted. Printing 1.5 must actually give "1,500000"
        // before the caller treats the write as a comma-locale test.
        char text[16];
        std::snprintf(text, sizeof text, "%f", 1.5);
        return std::string(text) == "1,500000";
    }

    // Creates missing parent folders, so names like "src/lib/x.inc" work. Overwrites any earlier
    // file of that name, and returns the full path in the form the chain's functions take.
    std::string write(const QString &name, const std::string &text)
    {
        const QString path = temp.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        std::ofstream(path.toStdString(), std::ios::binary) << text;
        return path.toStdString();
    }

private slots:
    // Each later test writes into temp, so a failed folder creation stops the run here.
    void initTestCase() { QVERIFY(temp.isValid()); }

    void presetKeys()
    {
        write("shaders/a.glsl", "void main() {}\n");
        const std::string path = write("p.glslp", R"(shaders = "3"
shader0 = "shaders/a.glsl"
scale_type0 = "viewport"
scale_x0 = "0.5"
filter_linear0 = "true"
wrap_mode0 = "mirrored_repeat"
shader1 = "/abs/b.glsl"
scale_type_x1 = "Viewport"
scale_type_y1 = "absolute"
scale_y1 = "240"
wrap_mode1 = "repeat"
mipmap_input1 = "false"
frame_count_mod1 = "2"
float_framebuffer1 = "true"
alias1 = "second"
shader2 = "c.glsl"
filter_linear2 = "false"
wrap_mode2 = "clamp_to_border"
srgb_framebuffer2 = "true"
textures = ";lut;;other;"
lut = "luts/lut.tga"
lut_linear = "true"
lut_mipmap = "true"
lut_wrap_mode = "clamp_to_edge"
other = "other.png"
)");
        GLShaderChain chain;
        // With sRGB framebuffers disallowed, srgb_framebuffer2 = "true" is expected to come out
        // false.
        chain.srgb_framebuffers_allowed = false;
        QVERIFY(chain.parse_preset(path));
        QVERIFY(!chain.is_slang);
        // Three shaders give four passes because index 0 is the frame. Preset shader N therefore
        // lands in passes[N + 1].
        QCOMPARE(chain.passes.size(), size_t(4));
        const GLShaderPass &p0 = chain.passes[1], &p1 = chain.passes[2], &p2 = chain.passes[3];
        // Relative names are relative to the preset's folder.
        QCOMPARE(QString::fromStdString(p0.path), temp.filePath("shaders/a.glsl"));
        QCOMPARE(QString::fromStdString(p2.path), temp.filePath("c.glsl"));
        // An absolute shader path is kept unchanged rather than joined to the preset's folder.
        QCOMPARE(p1.path, std::string("/abs/b.glsl"));
        // scale_type0 without an axis suffix sets both axes.
        QCOMPARE(p0.scale_type_x, int(ScaleViewport));
        QCOMPARE(p0.scale_type_y, int(ScaleViewport));
        QCOMPARE(p0.scale_x, 0.5f);
        // No scale_y0 key, so the default of 1.0 is expected.
        QCOMPARE(p0.scale_y, 1.0f);
        QCOMPARE(p0.filter, GLenum(GL_LINEAR));
        // The test expects clamp to border here, the same value that pass 2 and the texture
        // without a wrap key get.
        QCOMPARE(p0.wrap_mode, GLenum(GL_CLAMP_TO_BORDER));
        // Pass 0 has no mipmap_input key and reads as true; pass 1's explicit "false" turns it
        // off.
        QVERIFY(p0.mipmap_input);
        QCOMPARE(p1.scale_type_x, int(ScaleUndefined));  // the words match exactly
        QCOMPARE(p1.scale_type_y, int(ScaleAbsolute));
        QCOMPARE(p1.scale_y, 240.0f);
        // Without a filter_linear key the filter stays 0, meaning unset. An explicit "false" (pass
        // 2) gives GL_NEAREST instead.
        QCOMPARE(p1.filter, GLenum(0));
        QCOMPARE(p1.wrap_mode, GLenum(GL_REPEAT));
        QVERIFY(!p1.mipmap_input);
        QCOMPARE(p1.frame_count_mod, 2);
        QVERIFY(p1.float_framebuffer);
        QCOMPARE(p1.alias, std::string("second"));
        QCOMPARE(p2.filter, GLenum(GL_NEAREST));
        QCOMPARE(p2.wrap_mode, GLenum(GL_CLAMP_TO_BORDER));
        QVERIFY(!p2.srgb_framebuffer);  // the context would not allow it

        // In ";lut;;other;" the empty names between and around semicolons are skipped, leaving two
        // textures in listed order.
        QCOMPARE(chain.lookup_textures.size(), size_t(2));
        const GLLookupTexture &lut = chain.lookup_textures[0], &other = chain.lookup_textures[1];
        QCOMPARE(lut.id, std::string("lut"));
        QCOMPARE(QString::fromStdString(lut.path), temp.filePath("luts/lut.tga"));
        // Linear filtering combined with mipmaps yields the trilinear GL_LINEAR_MIPMAP_LINEAR.
        QCOMPARE(lut.filter, GLenum(GL_LINEAR_MIPMAP_LINEAR));
        QCOMPARE(lut.wrap_mode, GLenum(GL_CLAMP_TO_EDGE));
        QVERIFY(lut.mipmap);
        QCOMPARE(other.id, std::string("other"));
        QCOMPARE(other.filter, GLenum(GL_NEAREST));
        QCOMPARE(other.wrap_mode, GLenum(GL_CLAMP_TO_BORDER));
    }

    void presetRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no shaders key") << "shader0 = \"a.glsl\"\n";
        QTest::newRow("zero shaders") << "shaders = \"0\"\nshader0 = \"a.glsl\"\n";
        // 65 passes is expected to be refused.
        QTest::newRow("too many passes") << "shaders = \"65\"\n";
        QString many = "shaders = \"1\"\nshader0 = \"a.glsl\"\ntextures = \"";
        // Builds 33 texture names, t0 through t32, which the parser must refuse.
        for (int i = 0; i < 33; i++)
            many += QString("t%1;").arg(i);
        QTest::newRow("too many textures") << many + "\"\n";
    }

    void presetRefusals()
    {
        QFETCH(QString, text);
        GLShaderChain chain;
        QVERIFY(!chain.parse_preset(write("refused.glslp", text.toStdString())));
        // Every row also checks that a preset file that does not exist is refused.
        QVERIFY(!chain.parse_preset(temp.filePath("missing.glslp").toStdString()));
    }

    // Neither file exists. The test expects a single shader file to be accepted, with its kind
    // decided by the extension (upper-case ".GLSL" included). The result is one pass after the
    // frame, viewport scale on both axes, and the filter unset.
    void singleFiles()
    {
        GLShaderChain glsl, slang;
        QVERIFY(glsl.parse_preset(temp.filePath("one.GLSL").toStdString()));
        QVERIFY(!glsl.is_slang);
        QCOMPARE(glsl.passes.size(), size_t(2));
        QCOMPARE(glsl.passes[1].scale_type_x, int(ScaleViewport));
        QCOMPARE(glsl.passes[1].scale_type_y, int(ScaleViewport));
        QCOMPARE(glsl.passes[1].filter, GLenum(0));
        QVERIFY(slang.parse_preset(temp.filePath("one.slang").toStdString()));
        QVERIFY(slang.is_slang);
    }

    // Written in a locale whose decimal separator is a comma, read back the
    // same; paths come out absolute and every flag explicit.
    void writeAndReadBack()
    {
        const std::string path = write("round.glslp", R"(shaders = "2"
shader0 = "a.glsl"
scale_type_x0 = "source"
scale_x0 = "1.5"
scale_type_y0 = "absolute"
scale_y0 = "240"
alias0 = "first"
frame_count_mod0 = "3"
shader1 = "b.glsl"
filter_linear1 = "true"
wrap_mode1 = "clamp"
textures = "lut;pic"
lut = "lut.tga"
lut_mipmap = "true"
lut_linear = "true"
pic = "pic.png"
pic_wrap_mode = "repeat"
)");
        GLShaderChain chain;
        QVERIFY(chain.parse_preset(path));
        // The same parameter is copied twice and the second copy renamed, giving the order
        // strength, gamma expected in the written "parameters" line.
        ShaderParameter strength;
        strength.id = "strength";
        strength.value = 0.25f;
        chain.parameters = {strength, strength};
        chain.parameters[1].id = "gamma";
        chain.parameters[1].value = 2.2f;

        // The current locale name is copied into a std::string because the next setlocale call may
        // overwrite the buffer it points to.
        const char *previous = std::setlocale(LC_NUMERIC, nullptr);
        const std::string saved = previous ? previous : "C";
        const bool comma = UseCommaLocale();
        const std::string out = temp.filePath("written.glslp").toStdString();
        const bool wrote = chain.write_preset(out.c_str());
        // The locale is restored before any QVERIFY. A failing QVERIFY returns from the test,
        // which would otherwise leave the comma locale set for the later tests.
        std::setlocale(LC_NUMERIC, saved.c_str());
        QVERIFY(wrote);
        if (!comma)
            qInfo("no locale with a decimal comma could be made; written in the C locale only");
        const std::string text = Slurp(out);
        // Even under a comma locale the value must be written with a dot and six decimals. The
        // whole text is the failure message.
        QVERIFY2(text.find("scale_x0 = \"1.500000\"") != std::string::npos, text.c_str());
        // An absolute scale is written as a whole number, not "240.000000".
        QVERIFY(text.find("scale_y0 = \"240\"") != std::string::npos);
        QVERIFY(text.find("parameters = \"strength;gamma\"\n") != std::string::npos);
        QVERIFY(text.find("gamma = \"2.200000\"") != std::string::npos);
        // Pass 1 had no mipmap_input key, yet it is written out explicitly; the same holds for
        // float_framebuffer0 and the default wrap mode.
        QVERIFY(text.find("mipmap_input1 = \"true\"") != std::string::npos);
        QVERIFY(text.find("float_framebuffer0 = \"false\"") != std::string::npos);
        QVERIFY(text.find("wrap_mode0 = \"clamp_to_border\"") != std::string::npos);
        QVERIFY(text.find("textures = \"lut;pic\"\n") != std::string::npos);
        // No file named like the output plus ".tmp" may be left behind after a successful write.
        QVERIFY(!QFile::exists(QString::fromStdString(out + ".tmp")));

        GLShaderChain back;
        QVERIFY(back.parse_preset(out));
        QCOMPARE(back.passes.size(), chain.passes.size());
        // Starts at 1 to skip the frame entry at index 0.
        for (size_t i = 1; i < chain.passes.size(); i++) {
            const GLShaderPass &a = chain.passes[i], &b = back.passes[i];
            QCOMPARE(b.path, a.path);
            QCOMPARE(b.alias, a.alias);
            QCOMPARE(b.scale_type_x, a.scale_type_x);
            QCOMPARE(b.scale_type_y, a.scale_type_y);
            QCOMPARE(b.scale_x, a.scale_x);
            QCOMPARE(b.scale_y, a.scale_y);
            QCOMPARE(b.filter, a.filter);
            QCOMPARE(b.wrap_mode, a.wrap_mode);
            QCOMPARE(b.mipmap_input, a.mipmap_input);
            QCOMPARE(b.frame_count_mod, a.frame_count_mod);
        }
        QCOMPARE(back.lookup_textures.size(), size_t(2));
        for (size_t i = 0; i < 2; i++) {
            QCOMPARE(back.lookup_textures[i].id, chain.lookup_textures[i].id);
            QCOMPARE(back.lookup_textures[i].path, chain.lookup_textures[i].path);
            QCOMPARE(back.lookup_textures[i].filter, chain.lookup_textures[i].filter);
            QCOMPARE(back.lookup_textures[i].wrap_mode, chain.lookup_textures[i].wrap_mode);
            QCOMPARE(back.lookup_textures[i].mipmap, chain.lookup_textures[i].mipmap);
        }
        // Parameter values are read back through the preset's key store, where 0.0 would signal a
        // missing key.
        QCOMPARE(back.preset.get_float("gamma", 0.0f), 2.2f);
        QCOMPARE(back.preset.get_float("strength", 0.0f), 0.25f);

        // A folder that does not exist: a message, no file.
        QVERIFY(!chain.write_preset(temp.filePath("no/such/folder/x.glslp").toUtf8().constData()));
        QVERIFY(!QFile::exists(temp.filePath("no/such/folder/x.glslp")));
    }

    void sourceReading()
    {
        // inner.inc includes deeper.inc by a name relative to its own folder, src/lib, not to the
        // main file's folder.
        write("src/lib/inner.inc", "#include \"deeper.inc\"\nfloat inner;\n");
        write("src/lib/deeper.inc", "float deeper;\n");
        const std::string main = write("src/main.glsl",
                                       "#version 130\r\n"
                                       "\n"
                                       "#include \"lib/inner.inc\"\n"
                                       "#pragma parameter A \"First A\" 1.0 0.0 4.0 0.25\n"
                                       "#pragma parameter B \"Bee\" 1.0 0.0 4.0 0\n"
                                       "#pragma parameter C \"Sea\" 1.0 0.0 4.0 2.0\n"
                                       "#pragma parameter D \"Dee\" 1.0 0.0 4.0 2.50\n"
                                       "#pragma parameter E \"Short\" 0.5\n"
                                       "#pragma name  mypass\n"
                                       "#pragma format R16G16B16A16_SFLOAT\n"
                                       "#pragma stage vertex\n"
                                       "void main() {}");
        const std::string second = write("src/second.glsl",
                                         "#pragma parameter A \"Second A\" 3.0 0.0 9.0 1.0\n"
                                         "#pragma format R8G8B8A8_SRGB\n"
                                         "#pragma format R8_UNORM\n"
                                         "x\n");
        GLShaderChain chain;
        // Three entries so that pass indices 1 and 2 exist; read_source stores the alias and the
        // framebuffer format in the pass given by its third argument.
        chain.passes.resize(3);
        std::vector<std::string> lines;
        QVERIFY(chain.read_source(main, lines, 1));
        const std::vector<std::string> expected = {"#version 130", "float deeper;", "float inner;",
                                                   "#pragma stage vertex", "void main() {}"};
        QCOMPARE(lines, expected);
        QCOMPARE(chain.passes[1].alias, std::string("mypass"));
        // R16G16B16A16_SFLOAT marks a float framebuffer and leaves sRGB off.
        QVERIFY(chain.passes[1].float_framebuffer);
        QVERIFY(!chain.passes[1].srgb_framebuffer);

        std::vector<std::string> more;
        QVERIFY(chain.read_source(second, more, 2));
        // R8G8B8A8_SRGB sets sRGB, and the test expects that to survive the later R8_UNORM line.
        QVERIFY(chain.passes[2].srgb_framebuffer);
        QVERIFY(!chain.passes[2].float_framebuffer);

        // A, defined in both files, is counted once, giving five parameters.
        QCOMPARE(chain.parameters.size(), size_t(5));
        const ShaderParameter &a = chain.parameters[0];
        QCOMPARE(a.description, std::string("First A"));  // the first definition wins
        QCOMPARE(a.value, 1.0f);
        QCOMPARE(a.min, 0.0f);
        QCOMPARE(a.max, 4.0f);
        QCOMPARE(a.step, 0.25f);
        // Decimals follow the step's value, not its written digits. 0.25 gives 2 and 2.50 gives 2,
        // while 2.0 gives 0. A step of 0 becomes 1 with 0 decimals.
        QCOMPARE(a.decimals, 2);
        QCOMPARE(chain.parameters[1].step, 1.0f);
        QCOMPARE(chain.parameters[1].decimals, 0);
        QCOMPARE(chain.parameters[2].decimals, 0);
        QCOMPARE(chain.parameters[3].decimals, 2);
        // Numbers left out are zero, not whatever was there.
        const ShaderParameter &e = chain.parameters[4];
        QCOMPARE(e.value, 0.5f);
        QCOMPARE(e.min, 0.0f);
        QCOMPARE(e.max, 0.0f);
        QCOMPARE(e.step, 1.0f);
    }

    void sourceRefusals()
    {
        GLShaderChain chain;
        chain.passes.resize(2);
        std::vector<std::string> lines;
        // A missing file adds nothing; a missing include leaves the rest.
        QVERIFY(chain.read_source(temp.filePath("nothing.glsl").toStdString(), lines, 1));
        QVERIFY(lines.empty());
        // The missing include is dropped silently and the surrounding lines "a" and "b" are kept.
        QVERIFY(chain.read_source(write("inc/missing.glsl", "a\n#include \"gone.inc\"\nb\n"), lines, 1));
        QCOMPARE(lines, (std::vector<std::string>{"a", "b"}));
        // Cycles and includes without a name are refused.
        write("inc/loop.inc", "#include \"cycle.glsl\"\n");
        // cycle.glsl includes loop.inc, which includes cycle.glsl again; the cycle is refused.
        QVERIFY(!chain.read_source(write("inc/cycle.glsl", "#include \"loop.inc\"\n"), lines, 1));
        // An angle-bracket include has no quoted name and is refused.
        QVERIFY(!chain.read_source(write("inc/bare.glsl", "#include <x>\n"), lines, 1));
    }

    void tgaImages()
    {
        // Two rows of two 24-bit pixels, bottom row stored first (B, G, R).
        const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        TgaImage image;
        // The ID "id" must be skipped. Rows come out top row first with BGR turned into RGB plus
        // alpha 255. Example: the stored second row begins 7, 8, 9, which becomes 9, 8, 7, 255 at
        // the start of the output.
        QVERIFY(decode_tga_image(Tga(0, 2, 2, 2, 24, rows, "id"), image));
        QCOMPARE(image.width, 2);
        QCOMPARE(image.height, 2);
        const std::vector<uint8_t> rgba = {9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255};
        QCOMPARE(image.pixels, rgba);
        // At 32 bits the fourth byte is kept as alpha: 1, 2, 3, 4 becomes 3, 2, 1, 4.
        QVERIFY(decode_tga_image(Tga(0, 2, 1, 1, 32, {1, 2, 3, 4}), image));
        QCOMPARE(image.pixels, (std::vector<uint8_t>{3, 2, 1, 4}));

        QVERIFY(!decode_tga_image(Tga(0, 10, 2, 2, 24, rows), image));  // run-length
        QVERIFY(!decode_tga_image(Tga(1, 2, 2, 2, 24, rows), image));   // colour map
        QVERIFY(!decode_tga_image(Tga(0, 2, 2, 2, 16, rows), image));
        // Height 3 needs 2 × 3 × 3 = 18 pixel bytes but only 12 follow.
        QVERIFY(!decode_tga_image(Tga(0, 2, 2, 3, 24, rows), image));  // shorter than it says
        QVERIFY(!decode_tga_image(Tga(0, 2, 0, 2, 24, {}), image));
        // 60000 × 60000 pixels at 4 bytes is 14.4 billion bytes, with no data behind it; it must
        // be refused.
        QVERIFY(!decode_tga_image(Tga(0, 2, 60000, 60000, 32, {}), image));
        // Three bytes cannot hold the 18-byte header.
        QVERIFY(!decode_tga_image({0, 0, 2}, image));

        const std::vector<uint8_t> file = Tga(0, 2, 2, 2, 24, rows);
        const std::string path = write("lut.tga", std::string(file.begin(), file.end()));
        QVERIFY(load_tga_image(path, image));
        QCOMPARE(image.pixels, rgba);
        // The same file one byte short must fail when loaded from disk.
        QVERIFY(!load_tga_image(write("short.tga", std::string(file.begin(), file.end() - 1)), image));
    }

    void stageCutting()
    {
        const std::vector<std::string> lines = {"#version 450",           "shared", "#pragma stage vertex", "v",
                                                "#pragma stage fragment", "f"};
        QCOMPARE(extract_stage_source(lines, "vertex"), std::string("#version 450\nshared\nv\n"));
        QCOMPARE(extract_stage_source(lines, "fragment"), std::string("#version 450\nshared\nf\n"));
        QCOMPARE(extract_stage_source(lines, ""), std::string());
    }

    void slangUniformNames()
    {
        GLShaderChain chain;
        // Pass 2 is the one under test; pass 3 is its output, and pass 1 carries the alias
        // "first".
        chain.passes.resize(4);  // the frame and three passes
        chain.passes[1].alias = "first";
        chain.lookup_textures.resize(2);
        chain.lookup_textures[0].id = "Userland";
        chain.lookup_textures[1].id = "noise";
        chain.parameters.resize(1);
        chain.parameters[0].id = "PassOutputGain";

        struct Case {
            size_t pass;
            const char *name;
            int kind, index, history;
        };
        // Indices count chain entries, with 0 as the frame. In pass 2, Source is pass 1 and
        // OutputSize is pass 2. PassOutput0 means preset shader 0, which is entry 1.
        // OriginalHistory0 is the frame itself, while OriginalHistory2 needs two history frames.
        // PassOutputGain is a parameter because no digits follow the prefix. PassOutput3 and
        // PassFeedback3 would be entry 4, which does not exist. Overlong numbers are unclassified
        // rather than wrapping around.
        const Case cases[] = {
            {2, "MVP", SlangMvp, 0, 0},
            {2, "Source", SlangPassTexture, 1, 0},
            {2, "SourceSize", SlangPassSize, 1, 0},
            {2, "OutputSize", SlangPassSize, 2, 0},
            {2, "Original", SlangPassTexture, 0, 0},
            {2, "OriginalSize", SlangPassSize, 0, 0},
            {2, "FrameCount", SlangFrameCount, 0, 0},
            {2, "PassOutput0", SlangPassTexture, 1, 0},
            {2, "PassOutputSize0", SlangPassSize, 1, 0},
            {2, "OriginalHistory0", SlangPassTexture, 0, 0},
            {2, "OriginalHistorySize0", SlangPassSize, 0, 0},
            {2, "OriginalHistory2", SlangHistoryTexture, 2, 2},
            {2, "OriginalHistorySize3", SlangHistorySize, 3, 3},
            {2, "PassFeedback1", SlangFeedbackTexture, 2, 0},
            {2, "PassFeedbackSize1", SlangPassSize, 2, 0},
            {2, "User1", SlangLutTexture, 1, 0},
            {2, "UserSize0", SlangLutSize, 0, 0},
            {2, "noise", SlangLutTexture, 1, 0},
            {2, "noiseSize", SlangLutSize, 1, 0},
            {2, "Userland", SlangLutTexture, 0, 0},  // "User" and letters is not the prefix rule
            {2, "first", SlangPassTexture, 1, 0},
            {2, "firstSize", SlangPassSize, 1, 0},
            {1, "first", SlangUnclassified, 0, 0},  // only earlier passes' aliases
            {2, "PassOutputGain", SlangParameterValue, 0, 0},
            {2, "PassOutput3", SlangUnclassified, 0, 0},  // no such pass
            {2, "PassFeedback3", SlangUnclassified, 0, 0},
            {2, "User2", SlangUnclassified, 0, 0},
            {2, "OriginalHistory99999", SlangUnclassified, 0, 0},
            {2, "PassOutput99999999999", SlangUnclassified, 0, 0},
            {2, "something", SlangUnclassified, 0, 0},
        };
        for (const Case &c : cases) {
            SlangUniformMatch m = classify_slang_uniform_name(chain, c.pass, c.name);
            QVERIFY2(m.kind == c.kind && m.index == c.index && m.history_needed == c.history, c.name);
            // The feedback flag is expected only for feedback textures; PassFeedbackSize1 is a
            // plain pass size.
            QCOMPARE(m.feedback, c.kind == SlangFeedbackTexture);
        }
    }

    void passExtents()
    {
        // The arguments are scale type, scale, source size and viewport size, then a flag. Source:
        // 256 × 2 = 512. Viewport: 641 × 0.5 = 320.5, which becomes 320.
        QCOMPARE(gl_pass_extent(ScaleSource, 2.0f, 256, 640, false), 512);
        QCOMPARE(gl_pass_extent(ScaleViewport, 0.5f, 256, 641, false), 320);
        // An absolute scale of 320.7 also comes out as 320.
        QCOMPARE(gl_pass_extent(ScaleAbsolute, 320.7f, 256, 640, true), 320);
        // With an undefined scale, the set flag gives the viewport size of 640 and the cleared
        // flag gives 256 × 2 = 512.
        QCOMPARE(gl_pass_extent(ScaleUndefined, 2.0f, 256, 640, true), 640);
        QCOMPARE(gl_pass_extent(ScaleUndefined, 2.0f, 256, 640, false), 512);
        // Huge sizes are capped at kMaxGLTargetSize, and negative ones come out as 0.
        QCOMPARE(gl_pass_extent(ScaleAbsolute, 1e20f, 256, 640, false), kMaxGLTargetSize);
        QCOMPARE(gl_pass_extent(ScaleSource, -1.0f, 256, 640, false), 0);
    }

private:
    // All test files live here; the folder is removed with the test object.
    QTemporaryDir temp;
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(GLShaderLogicTest)
#include "gl_shader_logic_test.moc"
