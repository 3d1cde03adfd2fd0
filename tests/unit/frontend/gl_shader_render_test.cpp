// The OpenGL shader chain drawing our own small presets on Mesa's software
// OpenGL: each result is read back and compared with the same arithmetic
// done on the CPU. GLSL passes (their uniform names, frame count, history,
// look-up textures) and slang passes translated to GLSL (push constants,
// the uniform block, pass outputs, history and feedback).
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <set>

#include "picture_checks.h"
#include "video/gl_shader_chain.h"

namespace {

// What a channel of an RGB565 texel reads as once drawn to an 8-bit target.
int Expand5(int v) { return static_cast<int>(std::lround((v >> 3) * 255.0 / 31.0)); }
// Both map an 8-bit value to the channel an RGB565 texel stores and back to 8 bits, as the GPU
// does on sampling; for example Expand6(47 * 5): 235 >> 2 is 58, and 58 * 255 / 63 rounds to 235,
// while Expand5(63 * 4): 252 >> 3 is 31, which gives 255.
int Expand6(int v) { return static_cast<int>(std::lround((v >> 2) * 255.0 / 63.0)); }

// The frame size used by every test; x * 4 and y * 5 stay below 256 (at most 252 and 235), so no
// channel wraps.
constexpr int kW = 64, kH = 48;

// A frame whose red grows to the right, green downwards, blue the frame's own.
struct Frame {
    // Row-major RGB565 texels, index y * kW + x, uploaded as is by render().
    std::vector<uint16_t> pixels;
    // The 8-bit blue given to every texel, before the RGB565 loss.
    int blue = 0;
    // The accessors give what a texel reads as after expansion, so the references carry the same
    // rounding the GPU sees.
    int r(int x) const { return Expand5(x * 4); }
    int g(int y) const { return Expand6(y * 5); }
    int b() const { return Expand5(blue); }
};

// Builds the gradient picture that the references are computed from.
Frame MakeFrame(int blue)
{
    Frame frame;
    frame.blue = blue;
    frame.pixels.resize(kW * kH);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            frame.pixels[y * kW + x] = RGB565(x * 4, y * 5, blue);
    return frame;
}

// The optional first_line goes in ahead of the fragment; glslPasses passes "#version 330\n"
// through it.
std::string GLSL(const std::string &fragment, const std::string &first_line = "")
{
    return GLSLPassSource(fragment, first_line);
}

const char *const kSlangHead = kSlangPassHead;

// Takes the larger of the colour distance and the alpha difference, so a wrong alpha alone fails a
// pixel.
int DistanceWithAlpha(QRgb a, QRgb b) { return std::max(Distance(a, b), std::abs(qAlpha(a) - qAlpha(b))); }

}  // namespace

class GLShaderRenderTest : public QObject {
    Q_OBJECT

    QOpenGLExtraFunctions *gl() { return context.extraFunctions(); }

    // Writes under the temporary directory, creating parent folders first, and returns the full
    // path that load() takes; binary mode keeps the text byte for byte.
    std::string write(const QString &name, const std::string &text)
    {
        const QString path = temp.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        std::ofstream(path.toStdString(), std::ios::binary) << text;
        return path.toStdString();
    }

    // Uploads the frame as the OpenGL canvas does, runs the chain into a
    // target of the viewport's size and reads the result, top row first.
    QImage render(GLShaderChain &chain, GLuint &frame_texture, const Frame &frame, int vw = kW, int vh = kH)
    {
        // The frame goes to unit 0 with nearest filtering and edge clamping, so each output pixel
        // reads one whole texel and the CPU references need no blending.
        QOpenGLExtraFunctions *f = gl();
        f->glActiveTexture(GL_TEXTURE0);
        f->glBindTexture(GL_TEXTURE_2D, frame_texture);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Row length and alignment describe the packed 16-bit rows of frame.pixels exactly.
        f->glPixelStorei(GL_UNPACK_ROW_LENGTH, kW);
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Uploaded on every call; frame_texture is taken by reference because the chain may hand
        // back a different texture name after rendering.
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, kW, kH, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, frame.pixels.data());

        f->glBindTexture(GL_TEXTURE_2D, target_texture);
        // The target is reallocated at the viewport size on every call, so one framebuffer serves
        // every viewport size.
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, vw, vh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        f->glBindFramebuffer(GL_FRAMEBUFFER, target);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_texture, 0);
        // Any pixel the chain leaves undrawn stays magenta and fails the comparison.
        f->glClearColor(1, 0, 1, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        // The placement callback puts the output over the whole viewport, ignoring its first two
        // arguments.
        chain.render(frame_texture, kW, kH, 0, 0, vw, vh,
                     [](int, int, int vx, int vy, int w, int h, int &x, int &y, int &ow, int &oh) {
                         x = vx;
                         y = vy;
                         ow = w;
                         oh = h;
                     });
        QImage image(vw, vh, QImage::Format_RGBA8888);
        // Binds the target again before reading rather than relying on what the chain left bound.
        f->glBindFramebuffer(GL_FRAMEBUFFER, target);
        f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // RGBA8888 holds the same byte order as GL_RGBA with unsigned bytes, so rows land directly
        // in the image.
        f->glReadPixels(0, 0, vw, vh, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // OpenGL returns the bottom row first; mirroring puts the top row first, as the references
        // expect.
        return image.mirrored();
    }

    // Every pixel against the reference; the first mismatch is reported.
    bool matches(const QImage &shown, const std::function<QRgb(int, int)> &expected, const QString &name, QString &why)
    {
        // Each picture is saved whatever the outcome, for inspection.
        shown.save(CORVID_TEST_OUT_DIR "/gl_chain_" + name + ".png");
        for (int y = 0; y < shown.height(); y++)
            for (int x = 0; x < shown.width(); x++) {
                const QRgb got = shown.pixel(x, y), want = expected(x, y);
                // A tolerance of 2 per channel absorbs rounding differences between the GPU and
                // the CPU arithmetic.
                if (DistanceWithAlpha(got, want) > 2) {
                    why = QString("%1: pixel (%2, %3) is %4 %5 %6 %7, expected %8 %9 %10 %11")
                              .arg(name)
                              .arg(x)
                              .arg(y)
                              .arg(qRed(got))
                              .arg(qGreen(got))
                              .arg(qBlue(got))
                              .arg(qAlpha(got))
                              .arg(qRed(want))
                              .arg(qGreen(want))
                              .arg(qBlue(want))
                              .arg(qAlpha(want));
                    // Stops at the first bad pixel, leaving its details in why.
                    return false;
                }
            }
        return true;
    }

private slots:
    void initTestCase()
    {
        // Preset and shader files are written into this directory by every test.
        QVERIFY(temp.isValid());
        // The surface must exist before the context can be made current on it.
        surface.create();
        QVERIFY(context.create());
        QVERIFY(context.makeCurrent(&surface));
        QOpenGLExtraFunctions *f = gl();
        // A single vertex array is created and left bound for the whole run, alongside the shared
        // framebuffer and target texture.
        f->glGenVertexArrays(1, &vao);
        f->glBindVertexArray(vao);
        f->glGenFramebuffers(1, &target);
        f->glGenTextures(1, &target_texture);
        // Logs the OpenGL version in use.
        qInfo("%s", reinterpret_cast<const char *>(f->glGetString(GL_VERSION)));
    }

    void loadRefusals()
    {
        // A valid one-pass preset used to check the argument and reload rules.
        const std::string ok = write("refuse/ok.glslp", "shaders = \"1\"\nshader0 = \"ok.glsl\"\n");
        write("refuse/ok.glsl", GLSL("void main() { FragColor = vec4(1.0); }"));
        GLShaderChain chain;
        // A null or empty path is refused before any file is read.
        QVERIFY(!chain.load(nullptr));
        QVERIFY(!chain.load(""));
        QVERIFY(chain.load(ok.c_str()));
        // A chain that has loaded once refuses a second load, even of the same preset.
        QVERIFY(!chain.load(ok.c_str()));  // once only

        struct Case {
            const char *name;
            std::string preset, shader;
        };
        // Each case has to make load() fail: a missing shader file, zero passes, GLSL that doesn't
        // compile, a comment ahead of #version, slang that doesn't compile, and a second uniform
        // block.
        const Case cases[] = {
            {"missing", "shaders = \"1\"\nshader0 = \"nothing.glsl\"\n", ""},
            {"no passes", "shaders = \"0\"\n", ""},
            {"glsl error", "shaders = \"1\"\nshader0 = \"bad.glsl\"\n", GLSL("void main() { FragColor = 1; }")},
            {"version not first", "shaders = \"1\"\nshader0 = \"bad.glsl\"\n",
             "// comment\n#version 330\n" + GLSL("void main() { FragColor = vec4(1.0); }")},
            {"slang error", "shaders = \"1\"\nshader0 = \"bad.slang\"\n",
             std::string(kSlangHead) + "void main() { FragColor = undefined_thing; }\n"},
            {"two uniform blocks", "shaders = \"1\"\nshader0 = \"bad.slang\"\n",
             std::string(kSlangHead) + "layout(std140, binding = 1) uniform Other { vec4 x; } other;\n"
                                       "void main() { FragColor = other.x * global.Strength; }\n"},
        };
        for (const Case &c : cases) {
            // Clearing the folder keeps files from an earlier case, such as ok.glsl or bad.glsl,
            // from satisfying a later one.
            QDir(temp.filePath("refuse")).removeRecursively();
            const bool slang = c.shader.find("#pragma stage") != std::string::npos;
            if (!c.shader.empty())
                write(slang ? "refuse/bad.slang" : "refuse/bad.glsl", c.shader);
            const std::string path = write(slang ? "refuse/p.slangp" : "refuse/p.glslp", c.preset);
            GLShaderChain refused;
            // A fresh chain for each case, since a chain that has loaded can't load again.
            QVERIFY2(!refused.load(path.c_str()), c.name);
        }
    }

    // Two GLSL passes: the first inverts the frame at its own size, the
    // second swaps red and blue and scales green by a parameter whose
    // preset value lies above its maximum.
    void glslPasses()
    {
        // Inverts the colour and sets alpha to 1.
        write("glsl/invert.glsl", GLSL("uniform sampler2D Texture;\n"
                                       "void main() { FragColor = vec4(1.0 - texture(Texture, uv).rgb, 1.0); }"));
        // The parameter's range is 0 to 0.5 with default 0.25; the uniform form is used when
        // PARAMETER_UNIFORM is defined.
        write("glsl/swap.glsl", GLSL("#pragma parameter Gain \"Green gain\" 0.25 0.0 0.5 0.05\n"
                                     "#ifdef PARAMETER_UNIFORM\nuniform float Gain;\n#else\n#define Gain 0.25\n#endif\n"
                                     "uniform sampler2D Texture;\n"
                                     "void main() { vec4 c = texture(Texture, uv); FragColor = vec4(c.b, c.g * Gain, "
                                     "c.r, 1.0); }",
                                     "#version 330\n"));
        // Gain = 0.9 lies above the declared maximum of 0.5, and the check below expects it
        // clamped to 0.5.
        const std::string preset = write("glsl/two.glslp",
                                         "shaders = \"2\"\n"
                                         "shader0 = \"invert.glsl\"\n"
                                         "scale_type0 = \"source\"\n"
                                         "filter_linear0 = \"false\"\n"
                                         "shader1 = \"swap.glsl\"\n"
                                         "filter_linear1 = \"false\"\n"
                                         "Gain = \"0.9\"\n");
        GLShaderChain chain;
        QVERIFY(chain.load(preset.c_str()));
        QCOMPARE(chain.parameters.size(), size_t(1));
        QCOMPARE(chain.parameters[0].value, 0.5f);
        // No shader names a Prev texture, so no history is kept.
        QCOMPARE(chain.history_length, 0);

        GLuint texture = 0;
        gl()->glGenTextures(1, &texture);
        const Frame frame = MakeFrame(200);
        // Into a viewport twice the frame's size: the first pass keeps the
        // frame's size, the last (scale undefined) takes the viewport's.
        const QImage shown = render(chain, texture, frame, kW * 2, kH * 2);
        // Shader n's sizes live in passes[n + 1]: shader0 (source scale) keeps 64 x 48.
        QCOMPARE(chain.passes[1].width, kW);
        QCOMPARE(chain.passes[1].height, kH);
        QCOMPARE(chain.passes[2].width, kW * 2);
        QCOMPARE(chain.passes[2].height, kH * 2);
        QString why;
        // Viewport pixel (x, y) reads frame texel (x / 2, y / 2); red is inverted blue, green is
        // inverted green times the clamped 0.5 and blue is inverted red. At y = 0 green is 0, so
        // green comes out as round(255 * 0.5) = 128.
        QVERIFY2(matches(
                     shown,
                     [&](int x, int y) {
                         return qRgba(255 - frame.b(), static_cast<int>(std::lround((255 - frame.g(y / 2)) * 0.5)),
                                      255 - frame.r(x / 2), 255);
                     },
                     "glsl_two_passes", why),
                 qPrintable(why));

        // An absolute last pass reports its own size and is still drawn
        // into the whole viewport.
        const std::string absolute = write("glsl/absolute.glslp",
                                           "shaders = \"1\"\n"
                                           "shader0 = \"invert.glsl\"\n"
                                           "scale_type0 = \"absolute\"\n"
                                           "scale_x0 = \"320\"\n"
                                           "scale_y0 = \"240\"\n"
                                           "filter_linear0 = \"false\"\n");
        // A second chain, as the first has already loaded.
        GLShaderChain fixed;
        QVERIFY(fixed.load(absolute.c_str()));
        const QImage placed = render(fixed, texture, frame, kW * 2, kH * 2);
        // The reported size is the absolute 320 x 240, not the viewport's.
        QCOMPARE(fixed.passes[1].width, 320);
        QCOMPARE(fixed.passes[1].height, 240);
        QVERIFY2(
            matches(
                placed,
                [&](int x, int y) { return qRgba(255 - frame.r(x / 2), 255 - frame.g(y / 2), 255 - frame.b(), 255); },
                "glsl_absolute", why),
            qPrintable(why));
        gl()->glDeleteTextures(1, &texture);
    }

    // Pass 3 reads pass 1 through its Pass name and pass 2 and the frame
    // through PassPrev names; the frame count goes round modulo 2; the
    // history follows the deepest Prev name and its textures change hands
    // with the caller every frame.
    void glslNamesCountAndHistory()
    {
        // Halves the colour and takes alpha from the blue of Prev6Texture, the deepest Prev name
        // here.
        write("names/half.glsl",
              GLSL("uniform sampler2D Texture;\nuniform sampler2D Prev6Texture;\n"
                   "void main() { FragColor = vec4(texture(Texture, uv).rgb * 0.5, texture(Prev6Texture, uv).b); }"));
        // Inverts the colour and keeps alpha.
        write("names/invert.glsl", GLSL("uniform sampler2D Texture;\n"
                                        "void main() { vec4 c = texture(Texture, uv); FragColor = vec4(1.0 - c.rgb, "
                                        "c.a); }"));
        // Blue is multiplied by ok, so it survives only when OutputSize and OrigInputSize both
        // arrive as 64 x 48.
        write("names/gather.glsl", GLSL("uniform sampler2D Pass1Texture, PassPrev1Texture, PassPrev3Texture;\n"
                                        "uniform sampler2D PrevTexture;\nuniform int FrameCount;\n"
                                        "uniform vec2 OutputSize, OrigInputSize;\n"
                                        "void main() {\n"
                                        "  float ok = OutputSize == vec2(64.0, 48.0) && OrigInputSize == vec2(64.0, "
                                        "48.0) ? 1.0 : 0.0;\n"
                                        "  FragColor = vec4(texture(Pass1Texture, uv).r, texture(PassPrev1Texture, "
                                        "uv).g, texture(PassPrev3Texture, uv).b * ok,\n"
                                        "    FrameCount == 1 ? texture(PrevTexture, uv).b : texture(Pass1Texture, "
                                        "uv).a);\n"
                                        "}"));
        // frame_count_mod2 applies to shader2, the gather pass, so its FrameCount alternates
        // between two values.
        const std::string preset = write("names/three.glslp",
                                         "shaders = \"3\"\n"
                                         "shader0 = \"half.glsl\"\n"
                                         "shader1 = \"invert.glsl\"\n"
                                         "shader2 = \"gather.glsl\"\n"
                                         "filter_linear2 = \"false\"\n"
                                         "frame_count_mod2 = \"2\"\n");
        GLShaderChain chain;
        QVERIFY(chain.load(preset.c_str()));
        // Prev6Texture needs six earlier frames besides the previous one, so seven history entries
        // are kept.
        QCOMPARE(chain.history_length, 7);
        QCOMPARE(chain.history.size(), size_t(7));

        GLuint texture = 0;
        gl()->glGenTextures(1, &texture);
        std::set<GLuint> names;
        std::vector<Frame> frames;
        for (int k = 1; k <= 10; k++) {
            // Blue is k * 16, so each frame is told apart by its blue, which the alpha checks rely
            // on.
            frames.push_back(MakeFrame(k * 16));
            const GLuint before = texture;
            const QImage shown = render(chain, texture, frames.back());
            // The chain hands back a different texture name after every frame.
            QVERIFY(texture != before);
            names.insert(texture);
            const Frame &now = frames.back();
            // Frame k's alpha: odd counts read the previous frame's blue,
            // even ones pass 1's alpha, which holds the blue of the frame
            // seven back (from the eighth frame on).
            const bool odd = k % 2 == 1;
            // Even frames read Pass1Texture's alpha, which holds the frame seven back; before
            // frame 8 that history isn't filled, so those frames are skipped.
            if (!odd && k < 8)
                continue;
            // frames is indexed from 0, so frame k - 1 is frames[k - 2] and frame k - 7 is
            // frames[k - 8]. For k = 10: frames[2] has blue 48, which reads back as round(6 * 255
            // / 31) = 49. For k = 1 there is no earlier frame, and -1 accepts whatever alpha was
            // drawn.
            const int alpha = odd ? (k > 1 ? frames[k - 2].b() : -1) : frames[k - 8].b();
            QString why;
            QVERIFY2(matches(
                         shown,
                         [&](int x, int y) {
                             // Red is pass 1's halved red, green is pass 2's inverse of pass 1's
                             // halved green, and blue is the frame's own, which passes only if the
                             // ok size test held.
                             return qRgba(static_cast<int>(std::lround(now.r(x) * 0.5)),
                                          255 - static_cast<int>(std::lround(now.g(y) * 0.5)), now.b(),
                                          alpha < 0 ? qAlpha(shown.pixel(x, y)) : alpha);
                         },
                         QString("glsl_names_frame%1").arg(k), why),
                     qPrintable(why));
        }
        // Seven history entries and the caller's name: eight textures in turn.
        QCOMPARE(names.size(), size_t(8));
        // Frees whichever name the chain last handed back.
        gl()->glDeleteTextures(1, &texture);
    }

    // A float framebuffer keeps values above 1 between passes; the plain
    // one clamps them.
    void floatFramebuffers()
    {
        // Writes red 2.0, above the range an 8-bit target can hold, and green 0.5.
        write("float/over.glsl", GLSL("void main() { FragColor = vec4(2.0, 0.5, 0.0, 1.0); }"));
        write("float/quarter.glsl",
              GLSL("uniform sampler2D Texture;\n"
                   "void main() { FragColor = vec4(texture(Texture, uv).rg * 0.25, 0.0, 1.0); }"));
        // Each run rewrites the same preset path and loads it into a new chain.
        for (bool use_float : {true, false}) {
            const std::string preset = write("float/p.glslp", std::string("shaders = \"2\"\n"
                                                                          "shader0 = \"over.glsl\"\n"
                                                                          "shader1 = \"quarter.glsl\"\n"
                                                                          "float_framebuffer0 = \"") +
                                                                  (use_float ? "true" : "false") + "\"\n");
            GLShaderChain chain;
            QVERIFY(chain.load(preset.c_str()));
            // The flag for shader0 lands on passes[1].
            QCOMPARE(chain.passes[1].float_framebuffer, use_float);
            GLuint texture = 0;
            gl()->glGenTextures(1, &texture);
            const QImage shown = render(chain, texture, MakeFrame(0));
            QString why;
            // With a float framebuffer red stays 2.0, so 2.0 * 0.25 = 0.5 gives 128; clamped to
            // 1.0 it gives 64. Green is 0.5 * 0.25 = 0.125, which gives 32 in both runs.
            QVERIFY2(matches(
                         shown, [&](int, int) { return qRgba(use_float ? 128 : 64, 32, 0, 255); },
                         use_float ? "float_framebuffer" : "plain_framebuffer", why),
                     qPrintable(why));
            gl()->glDeleteTextures(1, &texture);
        }
    }

    // A TGA and a PNG look-up texture drawn upright: the TGA's first stored
    // row is the picture's bottom row.
    void lookupTextures()
    {
        // 2 x 2 TGA, bottom row stored first: bottom red, green; top blue, white.
        std::string tga(18, '\0');
        tga[2] = 2;
        tga[12] = 2;
        tga[14] = 2;
        tga[16] = 24;
        const unsigned char rows[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
        // The twelve bytes after the 18-byte header are three bytes for each of the four pixels,
        // bottom row first.
        tga.append(reinterpret_cast<const char *>(rows), sizeof rows);
        write("lut/colours.tga", tga);
        // In a QImage row 0 is the top, so (0, 0) is the top-left texel.
        QImage png(2, 2, QImage::Format_RGB32);
        png.setPixel(0, 0, qRgb(10, 20, 30));
        png.setPixel(1, 0, qRgb(40, 50, 60));
        png.setPixel(0, 1, qRgb(70, 80, 90));
        png.setPixel(1, 1, qRgb(100, 110, 120));
        // The file name has an upper-case extension, and the preset that refers to it is still
        // expected to load.
        QVERIFY(png.save(temp.filePath("lut/colours.PNG"), "PNG"));
        write("lut/lut.glsl", GLSL("uniform sampler2D lut;\nvoid main() { FragColor = texture(lut, uv); }"));
        const std::string tga_preset = write("lut/tga.glslp",
                                             "shaders = \"1\"\nshader0 = \"lut.glsl\"\n"
                                             "textures = \"lut\"\nlut = \"colours.tga\"\n");
        // The texture list also names skipped, which no shader samples and whose file doesn't
        // exist; load is still expected to succeed.
        const std::string png_preset = write("lut/png.glslp",
                                             "shaders = \"1\"\nshader0 = \"lut.glsl\"\n"
                                             "textures = \"lut;skipped\"\nlut = \"colours.PNG\"\n"
                                             "skipped = \"nothing.bmp\"\n");
        // Indexed [row][column] from the top, the order render() returns rows in.
        const QRgb tga_colours[2][2] = {{qRgb(0, 0, 255), qRgb(255, 255, 255)}, {qRgb(255, 0, 0), qRgb(0, 255, 0)}};
        for (const std::string &preset : {tga_preset, png_preset}) {
            GLShaderChain chain;
            QVERIFY(chain.load(preset.c_str()));
            QCOMPARE(chain.lookup_textures[0].width, 2);
            GLuint texture = 0;
            gl()->glGenTextures(1, &texture);
            const QImage shown = render(chain, texture, MakeFrame(0));
            const bool is_tga = preset == tga_preset;
            QString why;
            QVERIFY2(matches(
                         shown,
                         [&](int x, int y) {
                             // Each texture texel covers half of the 64 x 48 output: x from 0 to
                             // 31 gives column 0 and x from 32 to 63 gives column 1.
                             const int cx = x * 2 / kW, cy = y * 2 / kH;
                             return is_tga ? tga_colours[cy][cx] : png.pixel(cx, cy);
                         },
                         is_tga ? "lut_tga" : "lut_png", why),
                     qPrintable(why));
            gl()->glDeleteTextures(1, &texture);
        }
    }

    // Two slang passes: the first inverts the frame only when its push
    // constant SourceSize arrived; the second takes red from PassOutput0,
    // green from Original, blue from a parameter in the uniform block and
    // alpha from the frame two back (OriginalHistory2).
    void slangPasses()
    {
        // step() makes the colour black unless SourceSize.x is at least 64 and SourceSize.w is at
        // most 1/47; with a 48-row source, w is 1/48 and the inversion shows.
        write("slang/invert.slang", std::string(kSlangHead) +
                                        "layout(set = 0, binding = 2) uniform sampler2D Source;\n"
                                        "void main() { FragColor = vec4(1.0 - texture(Source, uv).rgb, 1.0) * "
                                        "step(64.0, params.SourceSize.x) * step(params.SourceSize.w, 1.0 / 47.0); }\n");
        // Strength's 0.5 default is overridden to 0.25 by the preset, so blue reads 0.25 * 255,
        // about 64.
        write("slang/mix.slang", std::string(kSlangHead) +
                                     "#pragma parameter Strength \"Strength\" 0.5 0.0 1.0 0.05\n"
                                     "layout(set = 0, binding = 2) uniform sampler2D PassOutput0;\n"
                                     "layout(set = 0, binding = 3) uniform sampler2D Original;\n"
                                     "layout(set = 0, binding = 4) uniform sampler2D OriginalHistory2;\n"
                                     "void main() { FragColor = vec4(texture(PassOutput0, uv).r, texture(Original, "
                                     "uv).g, global.Strength, texture(OriginalHistory2, uv).b); }\n");
        const std::string preset = write("slang/two.slangp",
                                         "shaders = \"2\"\n"
                                         "shader0 = \"invert.slang\"\n"
                                         "scale_type0 = \"source\"\n"
                                         "filter_linear0 = \"false\"\n"
                                         "shader1 = \"mix.slang\"\n"
                                         "filter_linear1 = \"false\"\n"
                                         "Strength = \"0.25\"\n");
        GLShaderChain chain;
        QVERIFY(chain.load(preset.c_str()));
        QVERIFY(chain.is_slang);
        // OriginalHistory2 reaches two frames back, so two history entries are kept.
        QCOMPARE(chain.history_length, 2);
        QCOMPARE(chain.parameters.size(), size_t(1));
        QCOMPARE(chain.parameters[0].value, 0.25f);
        bool plain = false, in_block = false;
        // SourceSize in shader0 must have a location of its own, while Strength in shader1 must
        // report -1, the sign of a member of the uniform block.
        for (const GLSlangUniform &u : chain.passes[1].slang_uniforms)
            plain |= u.kind == SlangPassSize && u.location >= 0;
        for (const GLSlangUniform &u : chain.passes[2].slang_uniforms)
            in_block |= u.kind == SlangParameterValue && u.location == -1;
        QVERIFY2(plain, "SourceSize is a plain uniform");
        QVERIFY2(in_block, "Strength lives in the uniform block");

        GLuint texture = 0;
        gl()->glGenTextures(1, &texture);
        std::vector<Frame> frames;
        for (int k = 1; k <= 4; k++) {
            frames.push_back(MakeFrame(k * 40));
            const QImage shown = render(chain, texture, frames.back());
            const Frame &now = frames.back();
            // The history fills one frame at a time; until then it reads empty.
            const int alpha = k >= 3 ? frames[k - 3].b() : 0;
            QString why;
            QVERIFY2(matches(
                         shown, [&](int x, int y) { return qRgba(255 - now.r(x), now.g(y), 64, alpha); },
                         QString("slang_frame%1").arg(k), why),
                     qPrintable(why));
        }
        gl()->glDeleteTextures(1, &texture);
    }

    // A last pass that samples its own previous output (here its blue,
    // drawn again as alpha) is drawn into its texture and copied to the
    // target, still upright.
    void slangFeedback()
    {
        // The term 0.0 * global.Strength adds nothing to alpha; it only makes the shader refer to
        // the uniform block.
        write("feedback/echo.slang", std::string(kSlangHead) +
                                         "layout(set = 0, binding = 2) uniform sampler2D Source;\n"
                                         "layout(set = 0, binding = 3) uniform sampler2D PassFeedback0;\n"
                                         "void main() { vec4 c = texture(Source, uv); FragColor = vec4(c.rgb, "
                                         "texture(PassFeedback0, uv).b + 0.0 * global.Strength); }\n");
        const std::string preset = write("feedback/echo.slangp",
                                         "shaders = \"1\"\n"
                                         "shader0 = \"echo.slang\"\n"
                                         "scale_type0 = \"viewport\"\n"
                                         "filter_linear0 = \"false\"\n");
        GLShaderChain chain;
        QVERIFY(chain.load(preset.c_str()));
        // Both the chain and shader0's pass must report that feedback is used.
        QVERIFY(chain.uses_feedback);
        QVERIFY(chain.passes[1].uses_feedback);
        GLuint texture = 0;
        gl()->glGenTextures(1, &texture);
        std::vector<Frame> frames;
        for (int k = 1; k <= 3; k++) {
            frames.push_back(MakeFrame(k * 64));
            const QImage shown = render(chain, texture, frames.back());
            // The first frame has no earlier output to read, so its alpha isn't checked.
            if (k == 1)
                continue;
            const Frame &now = frames.back(), &before = frames[k - 2];
            QString why;
            // The previous output's blue is the previous frame's blue, so alpha is before.b(); for
            // k = 2 that is blue 64, read back as round(8 * 255 / 31) = 66.
            QVERIFY2(matches(
                         shown, [&](int x, int y) { return qRgba(now.r(x), now.g(y), now.b(), before.b()); },
                         QString("slang_feedback_frame%1").arg(k), why),
                     qPrintable(why));
        }
        gl()->glDeleteTextures(1, &texture);
    }

    void cleanupTestCase()
    {
        // The context is still current here, which deleting these names needs; doneCurrent comes
        // last.
        QOpenGLExtraFunctions *f = gl();
        f->glDeleteFramebuffers(1, &target);
        f->glDeleteTextures(1, &target_texture);
        f->glDeleteVertexArrays(1, &vao);
        context.doneCurrent();
    }

private:
    // The temporary directory and everything written to it last as long as the test object.
    QTemporaryDir temp;
    QOffscreenSurface surface;
    QOpenGLContext context;
    // The vertex array, framebuffer and target texture are created once in initTestCase, shared by
    // every render() call and deleted in cleanupTestCase.
    GLuint vao = 0, target = 0, target_texture = 0;
};

// QTEST_MAIN makes the application object the surface and context need, then runs initTestCase,
// the tests in order and cleanupTestCase.
QTEST_MAIN(GLShaderRenderTest)
#include "gl_shader_render_test.moc"
