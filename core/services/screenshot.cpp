/*
 * Takes screenshots of the current frame. CrvSaveScreenshot clears the pending request, turns the
 * local time into a stamp and passes it to CrvSaveScreenshotStamped. That function claims a fresh
 * file name, writes GFX.Screen into it as a PNG and reports the result. The empty file is created
 * before the PNG is written, so no other writer can take the same name, and a failed write removes
 * it again.
 */
#include "services/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "memory/cart_filenames.h"
#include "ppu/graphics_state.h"
#include "services/png_file.h"

namespace {

// Beyond this many screenshots in one second something else is wrong.
constexpr int kMaxNumberedScreenshots = 100000;

void CrvScreenshotFailed(const std::string &why)
{
    CrvPostMessage(MsgTypeError, 0, ("Failed to take screenshot: " + why).c_str());
}

// Claims the first free name: creating it exclusively means no screenshot
// is ever written over, not even by another program at the same moment.
bool CrvClaimScreenshotName(const std::string &stamp, std::string &path)
{
    // k = -1 tries the bare name stamp.png; from k = 0 on, "-k" is added: stamp-0.png, stamp-1.png
    // and so on.
    for (int k = -1; k < kMaxNumberedScreenshots; k++) {
        std::string suffix = k < 0 ? stamp + ".png" : stamp + "-" + std::to_string(k) + ".png";
        path = CrvMakeROMFilename(suffix, DirScreenshot);
        // O_EXCL makes creation fail with EEXIST when the name already exists, so an existing file
        // is never opened.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        // Any error other than "name taken" ends the search, since later names would fail the same
        // way.
        if (errno != EEXIST) {
            CrvScreenshotFailed(path + " (" + std::strerror(errno) + ")");
            return false;
        }
    }
    // Every name up to stamp-99999.png was taken; path still holds the last name tried.
    CrvScreenshotFailed(path + " (" + std::strerror(EEXIST) + ")");
    return false;
}

}  // namespace

bool CrvSaveScreenshotStamped(const std::string &stamp, int width, int height)
{
    std::string path;
    if (!CrvClaimScreenshotName(stamp, path))
        return false;
    std::string error;
    // Rows are GFX.RowPixels apart in the frame buffer, which can be wider than the `width` pixels
    // written.
    if (!CrvWritePNGFile(path, GFX.Screen, width, height, static_cast<int>(GFX.RowPixels), 5, error)) {
        ::unlink(path.c_str());
        CrvScreenshotFailed(error);
        return false;
    }
    std::fprintf(stderr, "%s saved.\n", path.c_str());
    CrvPostMessage(MsgTypeInfo, 33, ("Saved screenshot " + CrvGetBaseName(path)).c_str());
    return true;
}

bool CrvSaveScreenshot(int width, int height)
{
    // The request is consumed before writing, whether or not the screenshot succeeds.
    CoreSettings.ScreenshotRequested = 0;
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char stamp[64];
    // The stamp has 20 characters, "-YYYY-MM-DD-HH-MM-SS", which fits easily in 64.
    std::strftime(stamp, sizeof stamp, "-%Y-%m-%d-%H-%M-%S", &local);
    return CrvSaveScreenshotStamped(stamp, width, height);
}
