// Pictures for the filter tests: a source picture set in a larger buffer
// whose surround holds another colour (a filter that reads past the
// picture's edges shows it), and the output of one filter run.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "filter_state.h"

// Green: neither a colour of the fixtures nor a mix of them.
inline constexpr uint16_t kSurround = 0x07E0;

struct Picture {
    static constexpr int kMargin = 3;
    int width, height, rowPixels;
    std::vector<uint16_t> memory;

    Picture(int w, int h, uint16_t fill, uint16_t surround = kSurround)
        : width(w),
          height(h),
          rowPixels(w + 2 * kMargin),
          memory(static_cast<size_t>(rowPixels) * (h + 2 * kMargin), surround)
    {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                at(x, y) = fill;
    }
    // Row by row.
    Picture(std::initializer_list<std::initializer_list<uint16_t>> rows)
        : Picture(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()), 0)
    {
        int y = 0;
        for (const auto &row : rows) {
            int x = 0;
            for (uint16_t p : row)
                at(x++, y) = p;
            y++;
        }
    }
    uint16_t &at(int x, int y) { return memory[static_cast<size_t>(y + kMargin) * rowPixels + x + kMargin]; }
    const uint16_t *data() const { return memory.data() + kMargin * rowPixels + kMargin; }
    int pitch() const { return rowPixels * 2; }
};

struct Output {
    int width, height;
    std::vector<uint16_t> pixels;
    uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    std::vector<uint16_t> row(int y) const
    {
        return std::vector<uint16_t>(pixels.begin() + static_cast<long>(y) * width,
                                     pixels.begin() + static_cast<long>(y + 1) * width);
    }
};

inline Output RunFilter(FilterFunction filter, const Picture &picture, int xscale, int yscale)
{
    Output out{picture.width * xscale, picture.height * yscale, {}};
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0x1234);
    filter(picture.data(), picture.pitch(), out.pixels.data(), out.width * 2, picture.width, picture.height);
    return out;
}
