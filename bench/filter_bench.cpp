// corvid-filter-bench: frames per second of each software filter, run
// through the dispatch on one thread, on a 256 x 224 and a 512 x 448 frame
// laid out as the core hands them over (rows 512 pixels apart).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filter_state.h"

namespace {

void Usage() { std::fprintf(stderr, "usage: corvid-filter-bench [--frames N] [--filter NAME]\n"); }

// A game-like picture: flat 8 x 8 tiles from a small palette, a gradient
// band and thin diagonal lines, so that the edge tests of the scalers take
// all their branches.
std::vector<uint16_t> TestPicture(int width, int height, int rowPixels)
{
    std::mt19937 rng(54);
    uint16_t palette[16];
    for (uint16_t &c : palette)
        c = static_cast<uint16_t>(rng());
    std::vector<uint16_t> frame(static_cast<size_t>(rowPixels) * height, 0);
    std::vector<uint16_t> tiles(static_cast<size_t>((width / 8 + 1) * (height / 8 + 1)));
    for (uint16_t &t : tiles)
        t = palette[rng() & 15];
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint16_t c = tiles[(y / 8) * (width / 8 + 1) + x / 8];
            if (y > height / 2 && y < height / 2 + 32)
                c = static_cast<uint16_t>(((x * 31 / width) << 11) | ((y & 63) << 5) | (31 - x * 31 / width));
            if ((x + y) % 37 == 0 || (x - y + 1000) % 53 == 0)
                c = 0xFFFF;
            frame[static_cast<size_t>(y) * rowPixels + x] = c;
        }
    return frame;
}

}  // namespace

int main(int argc, char **argv)
{
    int frames = 600;
    std::string only;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char *end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (*end || n <= 0 || n > 1000000) {
                Usage();
                return 2;
            }
            frames = static_cast<int>(n);
        } else if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }
    bool known = only.empty();
    for (const char *name : getFilterNames())
        known |= only == name;
    if (!known) {
        std::fprintf(stderr, "corvid-filter-bench: no filter named \"%s\"\n", only.c_str());
        return 2;
    }

    constexpr int kRowPixels = 512;
    const struct {
        int width, height;
    } sizes[] = {{256, 224}, {512, 448}};
    FilterState state;
    for (int index = 1; index < kFilterCount; index++) {
        const char *name = filterTable[index].name;
        if (!only.empty() && only != name)
            continue;
        for (const auto &size : sizes) {
            const std::vector<uint16_t> frame = TestPicture(size.width, size.height, kRowPixels);
            const uint16_t *out = nullptr;
            int w = 0, h = 0, pitch = 0;
            // The first frame sizes the buffer and builds any tables.
            if (!state.apply(index, false, frame.data(), kRowPixels * 2, size.width, size.height, &out, &w, &h,
                             &pitch)) {
                std::printf("%-17s %3dx%-3d not built in\n", name, size.width, size.height);
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            for (int f = 0; f < frames; f++)
                state.apply(index, false, frame.data(), kRowPixels * 2, size.width, size.height, &out, &w, &h, &pitch);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%-17s %3dx%-3d -> %4dx%-4d %8.1f fps\n", name, size.width, size.height, w, h,
                        frames / seconds);
        }
    }
    return 0;
}
