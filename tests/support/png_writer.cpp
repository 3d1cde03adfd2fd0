/*
 * Writes an RGB565 image, rows pitch_pixels apart, to a PNG file and reports only success or
 * failure.
 */
#include <string>

#include "harness.h"
#include "services/png_file.h"

namespace corvid::test {

bool WriteRGB565PNG(const std::filesystem::path &path, const uint16_t *pixels, int width, int height, int pitch_pixels)
{
    std::string error;
    return CrvWritePNGFile(path.string(), pixels, width, height, pitch_pixels, 6, error);
}

}  // namespace corvid::test
