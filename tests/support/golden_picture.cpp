// Frames compared pixel for pixel with pinned pictures, with the frame and
// a diff image written out when they differ.
#include <png.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "harness.h"

namespace corvid::test {

// Reads any PNG through libpng's simplified API; on failure the outputs are left untouched, and a
// file that opens but does not decode is freed before returning false.
bool ReadRGB565PNG(const std::filesystem::path &path, std::vector<uint16_t> &pixels, int &width, int &height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Asking for PNG_FORMAT_RGB makes libpng convert gray, palette or alpha files to three bytes
    // per pixel, so the buffer is width × height × 3 and stride 0 means tightly packed rows.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.resize(static_cast<size_t>(width) * height);
    // The writer widens each channel by repeating its top bits, so the top
    // bits give the RGB565 value back exactly.
    for (size_t i = 0; i < pixels.size(); i++) {
        const uint8_t *p = &rgb[i * 3];
        // Keeps the top 5, 6 and 5 bits of red, green and blue: (248, 252, 248) gives 31 << 11 |
        // 63 << 5 | 31 = 0xFFFF.
        pixels[i] = static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    }
    return true;
}

std::string CompareFrameWithPNG(const Host &host, const std::filesystem::path &golden,
                                const std::filesystem::path &out_dir, const std::string &name)
{
    const std::vector<uint16_t> &frame = host.framePixels();
    const int w = host.frameWidth(), h = host.frameHeight();
    std::vector<uint16_t> expected;
    int ew = 0, eh = 0;
    std::ostringstream report;
    std::filesystem::path actual = out_dir / (name + ".png");
    // With no usable picture the frame is still written, so it can be inspected or pinned as the
    // new picture; no diff is made.
    if (!ReadRGB565PNG(golden, expected, ew, eh)) {
        host.writeFramePNG(actual);
        report << "no readable picture " << golden.string() << "; the frame is in " << actual.string();
        return report.str();
    }
    // The sizes are compared before the pixel loop, so indexing expected by frame positions stays
    // in range.
    if (ew != w || eh != h) {
        host.writeFramePNG(actual);
        report << "picture is " << ew << "x" << eh << ", frame " << w << "x" << h << "; the frame is in "
               << actual.string();
        return report.str();
    }
    size_t differing = 0;
    std::vector<uint16_t> diff(frame.size());
    for (size_t i = 0; i < frame.size(); i++) {
        if (frame[i] != expected[i]) {
            differing++;
            diff[i] = 0xF800;
        } else {
            // After the shift, the mask 0x39E7 keeps red bits 11-13, green bits 5-8 and blue bits
            // 0-2, dropping bits that slid in from the next channel: white 0xFFFF becomes 0x3FFF &
            // 0x39E7 = 0x39E7.
            diff[i] = static_cast<uint16_t>((frame[i] >> 2) & 0x39E7);  // a quarter of each channel
        }
    }
    // A match writes no files and returns an empty report.
    if (differing == 0)
        return {};
    std::filesystem::path diff_path = out_dir / (name + "-diff.png");
    host.writeFramePNG(actual);
    WriteRGB565PNG(diff_path, diff.data(), w, h, w);
    report << differing << " pixels differ from " << golden.string() << "; the frame is in " << actual.string()
           << ", the differences (red) in " << diff_path.string();
    return report.str();
}

}  // namespace corvid::test
