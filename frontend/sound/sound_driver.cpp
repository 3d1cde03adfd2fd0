#include "sound_driver.h"

namespace {
struct DriverEntry {
    const char *name;
    std::unique_ptr<CrvSoundDriver> (*create)();
};
// The last entry takes every name the others do not know.
constexpr DriverEntry kDrivers[] = {
    {"cubeb", CrvCreateCubebSoundDriver},
    {"sdl", CrvCreateSDL3SoundDriver},
};
}  // namespace

std::unique_ptr<CrvSoundDriver> CrvCreateSoundDriver(std::string &name)
{
    for (const DriverEntry &entry : kDrivers)
        if (name == entry.name)
            return entry.create();
    const DriverEntry &fallback = kDrivers[std::size(kDrivers) - 1];
    name = fallback.name;
    return fallback.create();
}
