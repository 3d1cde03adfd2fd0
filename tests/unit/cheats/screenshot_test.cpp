// Screenshots: their names, their pixels as libpng reads them back, and
// their failures.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "cheats_fixture.h"
#include "ppu/graphics_state.h"
#include "services/screenshot.h"

namespace corvid::test {
namespace {

using Screenshots = CheatFixture;

// A fixed stamp makes file names predictable: each stamped save is "image" plus the stamp, an
// optional "-N", then ".png".
const std::string kStamp = "-2026-01-02-03-04-05";

// Both decodes of one file set the same header fields; only the sample vectors differ.
struct DecodedPNG {
    int width = 0, height = 0;
    png_color_8 sbit = {};
    bool has_sbit = false;
    std::vector<uint8_t> rgb;          // the samples as stored (8 bits)
    std::vector<uint8_t> significant;  // the same shifted down to their significant bits
};

// Reads the whole image into out, three bytes per pixel, row by row. It returns false if the file
// cannot be opened or libpng reports an error; libpng then longjmps back to the setjmp branch,
// which frees the read structs and closes the file.
bool Decode(const std::filesystem::path &path, bool shift_down, std::vector<uint8_t> &out, DecodedPNG &info)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pinfo = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, pinfo);
    info.width = static_cast<int>(png_get_image_width(png, pinfo));
    info.height = static_cast<int>(png_get_image_height(png, pinfo));
    png_color_8p sbit = nullptr;
    info.has_sbit = png_get_sBIT(png, pinfo, &sbit) != 0;
    if (info.has_sbit)
        info.sbit = *sbit;
    // With a 5-bit sBIT chunk, png_set_shift moves each sample right by 3, so a stored 0xFF comes
    // back as 31. It has to be set before png_read_update_info applies the transforms.
    if (shift_down && info.has_sbit)
        png_set_shift(png, sbit);
    png_read_update_info(png, pinfo);
    // The buffer is sized for 8-bit RGB, which is how the screenshots are stored.
    out.assign(static_cast<size_t>(info.width) * info.height * 3, 0);
    for (int y = 0; y < info.height; y++)
        png_read_row(png, out.data() + static_cast<size_t>(y) * info.width * 3, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &pinfo, nullptr);
    std::fclose(file);
    return true;
}

bool ReadScreenshot(const std::filesystem::path &path, DecodedPNG &info)
{
    // The raw pass runs first, then the shifted one; the second is skipped if the first failed.
    return Decode(path, false, info.rgb, info) && Decode(path, true, info.significant, info);
}

std::vector<std::string> FolderNames(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorting makes the name comparisons independent of directory iteration order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Screenshots, PixelsNamesAndTheConfirmation)
{
    const std::filesystem::path folder = host.tempDir() / "shots";
    host.setDirectory(DirScreenshot, folder);
    // Pixel (x, y) takes colours[(x + y) % 8], so each row is the one above shifted by one colour.
    const uint16_t colours[] = {0xF800, 0x07E0, 0x0020, 0x001F, 0xFFFF, 0x8410, 0x0000, 0x5AEB};
    const int width = 512, height = 3;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            GFX.Screen[y * GFX.RowPixels + x] = colours[(x + y) % 8];

    // Three saves with the same stamp: the first takes the plain name, the next two take "-0" and
    // "-1". Sorted, '-' comes before '.', so the plain name lists last.
    ASSERT_TRUE(CrvSaveScreenshotStamped(kStamp, width, height));
    ASSERT_TRUE(CrvSaveScreenshotStamped(kStamp, width, height));
    ASSERT_TRUE(CrvSaveScreenshotStamped(kStamp, width, height));
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"image" + kStamp + "-0.png", "image" + kStamp + "-1.png",
                                                             "image" + kStamp + ".png"}));
    // The third save's message, id 33, names the file it wrote.
    EXPECT_TRUE(host.hasMessage(MsgTypeInfo, 33, "Saved screenshot image" + kStamp + "-1.png"));

    DecodedPNG png;
    ASSERT_TRUE(ReadScreenshot(folder / ("image" + kStamp + ".png"), png));
    EXPECT_EQ(png.width, 512) << "nothing is scaled";
    EXPECT_EQ(png.height, height);
    ASSERT_TRUE(png.has_sbit);
    EXPECT_EQ(png.sbit.red, 5);
    EXPECT_EQ(png.sbit.green, 5);
    EXPECT_EQ(png.sbit.blue, 5);
    for (int i = 0; i < width * height; i++) {
        const uint16_t p = colours[(i % width + i / width) % 8];
        // Red is bits 11-15, green bits 6-10 and blue bits 0-4; bit 5 belongs to no channel.
        const uint8_t r = p >> 11, g = (p >> 6) & 0x1F, b = p & 0x1F;
        ASSERT_EQ(png.significant[i * 3 + 0], r) << std::hex << p;
        ASSERT_EQ(png.significant[i * 3 + 1], g) << std::hex << p;
        ASSERT_EQ(png.significant[i * 3 + 2], b) << std::hex << p;
        // The stored byte widens 5 bits by repeating the top bits: 31 becomes 248 | 7 = 255, and
        // 16 becomes 128 | 4 = 132.
        ASSERT_EQ(png.rgb[i * 3 + 0], (r << 3) | (r >> 2)) << std::hex << p;
        ASSERT_EQ(png.rgb[i * 3 + 1], (g << 3) | (g >> 2)) << std::hex << p;
    }
    // The three named cases.
    EXPECT_EQ(png.significant[0], 31);  // 0xF800: (31, 0, 0)
    EXPECT_EQ(png.significant[1], 0);
    EXPECT_EQ(png.significant[2], 0);
    EXPECT_EQ(png.significant[4], 31);  // 0x07E0: green 31
    EXPECT_EQ(png.significant[7], 0);   // 0x0020: the lowest green bit is dropped
}

TEST_F(Screenshots, AnExistingScreenshotIsNeverWrittenOver)
{
    const std::filesystem::path folder = host.tempDir() / "full";
    host.setDirectory(DirScreenshot, folder);
    // Every candidate name through "-999" is taken, so the save must go to "-1000" and leave the
    // existing files' contents as they were.
    WriteWholeFile(folder / ("image" + kStamp + ".png"), "first");
    for (int k = 0; k <= 999; k++)
        WriteWholeFile(folder / ("image" + kStamp + "-" + std::to_string(k) + ".png"), "taken");
    GFX.Screen[0] = 0xF800;
    ASSERT_TRUE(CrvSaveScreenshotStamped(kStamp, 1, 1));
    EXPECT_EQ(ReadWholeFile(folder / ("image" + kStamp + "-999.png")), "taken");
    EXPECT_EQ(ReadWholeFile(folder / ("image" + kStamp + ".png")), "first");
    DecodedPNG png;
    ASSERT_TRUE(ReadScreenshot(folder / ("image" + kStamp + "-1000.png"), png));
    EXPECT_EQ(png.significant[0], 31);
}

TEST_F(Screenshots, FailuresAreReportedAndLeaveNoFile)
{
    // The screenshots folder is a file.
    const std::filesystem::path folder = host.tempDir() / "blocked";
    host.setDirectory(DirScreenshot, folder);
    // The directory is removed and an empty file put in its place, so creating the screenshot
    // fails with the system's "Not a directory" error.
    std::filesystem::remove(folder);
    WriteWholeFile(folder, "");
    // Setting the request flag checks that a failed save still clears it.
    CoreSettings.ScreenshotRequested = 1;
    EXPECT_FALSE(CrvSaveScreenshot(4, 4));
    EXPECT_EQ(CoreSettings.ScreenshotRequested, 0) << "a failed request is not retried";
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].type, MsgTypeError);
    EXPECT_EQ(host.messages()[0].id, 0);
    // The unstamped save's path starts with "image-". The message starts with that full path and
    // includes the system error in brackets after ".png".
    EXPECT_EQ(host.messages()[0].text.rfind("Failed to take screenshot: " + (folder / "image-").string(), 0), 0u)
        << host.messages()[0].text;
    EXPECT_NE(host.messages()[0].text.find(".png (Not a directory)"), std::string::npos) << host.messages()[0].text;

    // libpng refuses the picture: its words, and nothing left behind.
    const std::filesystem::path good = host.tempDir() / "good";
    host.setDirectory(DirScreenshot, good);
    host.clearMessages();
    // libpng refuses a width of 2,000,000, so the failure text comes from libpng: the prefix
    // followed by a non-empty reason.
    EXPECT_FALSE(CrvSaveScreenshotStamped(kStamp, 2000000, 1));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text.rfind("Failed to take screenshot: ", 0), 0u);
    EXPECT_GT(host.messages()[0].text.size(), std::string("Failed to take screenshot: ").size());
    // The refused picture must leave no partial file in the folder.
    EXPECT_TRUE(FolderNames(good).empty()) << FolderNames(good).front();
}

TEST_F(Screenshots, ARequestIsServedAtTheFrameEndWithThatFrame)
{
    ASSERT_TRUE(host.loadROM(CORVID_TEST_ROM_DIR "/demo.sfc"));
    const std::filesystem::path folder = host.tempDir() / "frames";
    host.setDirectory(DirScreenshot, folder);
    // Sixty frames let the demo draw something before the request. A request set between frames is
    // served during the next one.
    host.runFrames(60);
    CoreSettings.ScreenshotRequested = 1;
    host.runFrames(1);
    EXPECT_EQ(CoreSettings.ScreenshotRequested, 0);
    const std::vector<std::string> names = FolderNames(folder);
    ASSERT_EQ(names.size(), 1u);
    // The file is named after the loaded ROM.
    EXPECT_EQ(names[0].rfind("demo-", 0), 0u) << names[0];

    DecodedPNG png;
    ASSERT_TRUE(ReadScreenshot(folder / names[0], png));
    ASSERT_EQ(png.width, host.frameWidth());
    ASSERT_EQ(png.height, host.frameHeight());
    int lit = 0;
    // Every frame pixel must match the screenshot's significant samples, so the shot holds the
    // frame the host saw.
    for (size_t i = 0; i < host.framePixels().size(); i++) {
        const uint16_t p = host.framePixels()[i];
        lit += p != 0;
        ASSERT_EQ(png.significant[i * 3 + 0], p >> 11) << i;
        ASSERT_EQ(png.significant[i * 3 + 1], (p >> 6) & 0x1F) << i;
        ASSERT_EQ(png.significant[i * 3 + 2], p & 0x1F) << i;
    }
    // More than a quarter of the pixels must be non-zero, so a blank frame cannot pass.
    EXPECT_GT(lit, png.width * png.height / 4) << "the demo draws a picture";
}

}  // namespace
}  // namespace corvid::test
