// SPC dumps: at once, or at the game's next voice key-on.
#include <cstdio>
#include <vector>

#include "apu/apu.h"
#include "apu/sdsp.h"
#include "apu/spc700.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"

void CrvDumpSPCOnNextKeyOn() { CrvArmSDSPKeyOnDump(); }

void CrvOnKeyOnSPCDump()
{
    std::string path = CrvNextNumberedFilename(".spc", DirSPC);
    if (!path.empty() && CrvWriteSPCFile(path))
        CrvLog("Dumped key-on triggered spc snapshot.\n");
}

// The image goes to a temporary file that replaces the target only once it
// is complete, so a failed write never leaves half a file or destroys one.
bool CrvWriteSPCFile(const std::string &path)
{
    std::string temporary = path + ".tmp";
    FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    // Silence while the image is taken; the user's own setting comes back.
    uint8_t mute = CoreSettings.Mute;
    CoreSettings.Mute = 1;
    std::vector<uint8_t> image(kSPCImageSize);
    CrvBuildSPCImage(SMP, image.data());
    bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    bool closed = std::fclose(file) == 0;
    CoreSettings.Mute = mute;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        CrvLog("Couldn't write file %s.\n", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
