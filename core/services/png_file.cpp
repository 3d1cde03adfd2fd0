/*
 * Writes an RGB565 picture as a PNG by encoding it into a temporary file beside the target, then
 * renaming that file over the target only after it is flushed, made readable and synced.
 * CrvEncodePNG drives libpng. Any libpng error goes to CrvPNGError, which stores the message in a
 * PNGErrorState and jumps back to the setjmp in CrvEncodePNG; there the structs are freed and the
 * message becomes the error. On any failure the temporary file is removed.
 */
#include "services/png_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct PNGErrorState {
    char text[256];
};

// Never returns: the message, cut to 255 characters, is kept for the caller before the jump to the
// recovery point.
void CrvPNGError(png_structp png, png_const_charp message)
{
    auto *state = static_cast<PNGErrorState *>(png_get_error_ptr(png));
    std::snprintf(state->text, sizeof state->text, "%s", message && *message ? message : "unknown libpng error");
    png_longjmp(png, 1);
}

// Warnings are ignored; only errors stop the write.
void CrvPNGWarning(png_structp, png_const_charp) {}

// Everything between libpng's recovery point and its end holds plain data
// only: a jump back skips no destructor.
bool CrvEncodePNG(std::FILE *file, const uint16_t *pixels, int width, int height, int pitch_pixels, int green_bits,
                  uint8_t *row, PNGErrorState &state, std::string &error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, CrvPNGError, CrvPNGWarning);
    if (!png) {
        error = "png_create_write_struct failed.";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "png_create_info_struct failed.";
        return false;
    }
    // Nonzero only when CrvPNGError jumps back.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = state.text;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 bits = {};
    bits.red = 5;
    bits.green = static_cast<png_byte>(green_bits);
    bits.blue = 5;
    png_set_sBIT(png, info, &bits);
    png_write_info(png, info);
    // libpng widens each sample to 8 bits itself.
    png_set_shift(png, &bits);
    // With green_bits 6, green is bits 5 to 10 (shift 5, mask 0x3F); with 5, it is bits 6 to 10
    // (shift 6, mask 0x1F). A white pixel 0xFFFF gives 31, then 63 or 31, then 31.
    const int green_shift = 11 - green_bits;
    const uint32_t green_mask = (1u << green_bits) - 1;
    for (int y = 0; y < height; y++) {
        const uint16_t *src = pixels + static_cast<ptrdiff_t>(y) * pitch_pixels;
        for (int x = 0; x < width; x++) {
            uint16_t p = src[x];
            row[x * 3 + 0] = static_cast<uint8_t>(p >> 11);
            row[x * 3 + 1] = static_cast<uint8_t>((p >> green_shift) & green_mask);
            row[x * 3 + 2] = static_cast<uint8_t>(p & 0x1F);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string CrvDescribePathError(const std::string &path, int code) { return path + " (" + std::strerror(code) + ")"; }

}  // namespace

bool CrvWritePNGFile(const std::string &path, const uint16_t *pixels, int width, int height, int pitch_pixels,
                     int green_bits, std::string &error)
{
    if (width <= 0 || height <= 0 || !pixels) {
        error = "there is no picture.";
        return false;
    }
    std::string temp = path;
    size_t slash = temp.rfind('/');
    size_t name_length = temp.size() - (slash == std::string::npos ? 0 : slash + 1);
    // mkstemp needs room for the seven added characters: a name of NAME_MAX - 3 characters loses
    // its last 4.
    if (name_length + 7 > NAME_MAX)
        temp.resize(temp.size() - (name_length + 7 - NAME_MAX));
    temp += ".XXXXXX";
    // mkstemp creates the file for its owner only; the fchmod below widens it before the rename.
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = CrvDescribePathError(path, errno);
        return false;
    }
    std::FILE *file = fdopen(fd, "wb");
    // On this path the descriptor belongs to no stream, so it is closed here; after success fclose
    // closes it.
    if (!file) {
        error = CrvDescribePathError(path, errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    PNGErrorState state = {};
    bool ok = CrvEncodePNG(file, pixels, width, height, pitch_pixels, green_bits, row.data(), state, error);
    if (ok && (std::fflush(file) != 0 || ::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0)) {
        error = CrvDescribePathError(path, errno);
        ok = false;
    }
    // A close failure is reported only when nothing failed before, so the first error stands.
    if (std::fclose(file) != 0 && ok) {
        error = CrvDescribePathError(path, errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = CrvDescribePathError(path, errno);
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}
