/*
 * Reports which OpenGL features the current context offers, reading its version and extension
 * strings through Qt's functions. The version is read once and then reused; the sRGB and float
 * checks combine it with the extension text.
 */
#include "gl_capabilities.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cstdio>
#include <cstring>

namespace {
// A negative value marks the version as not yet read.
int cachedVersion = -1;
int lastMajor = 1, lastMinor = 0;

const char *GLString(GLenum name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    return reinterpret_cast<const char *>(context->functions()->glGetString(name));
}

bool Contains(const char *text, const char *part) { return text && std::strstr(text, part); }
}  // namespace

int gl_parse_version(const char *version, int &major, int &minor)
{
    int ma = 0, mi = 0;
    if (version && std::sscanf(version, "%d.%d", &ma, &mi) == 2) {
        major = ma;
        minor = mi;
    }
    // Packs the pair as major times ten plus minor, so "3.3 Core" gives 33; when the text can't be
    // read, the values already held in major and minor are used instead.
    return major * 10 + minor;
}

bool gl_srgb_supported_by(int version, const char *extensions)
{
    return version >= 30 || (Contains(extensions, "texture_sRGB") && Contains(extensions, "framebuffer_sRGB"));
}

bool gl_float_textures_supported_by(int version, const char *extensions)
{
    return version >= 32 || Contains(extensions, "texture_float");
}

int gl_version_number()
{
    if (cachedVersion >= 0)
        return cachedVersion;
    cachedVersion = gl_parse_version(GLString(GL_VERSION), lastMajor, lastMinor);
    return cachedVersion;
}

bool gl_srgb_supported()
{
    int version = gl_version_number();
    return version >= 30 || gl_srgb_supported_by(version, GLString(GL_EXTENSIONS));
}

bool gl_float_textures_supported()
{
    int version = gl_version_number();
    return version >= 32 || gl_float_textures_supported_by(version, GLString(GL_EXTENSIONS));
}
