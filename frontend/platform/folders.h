// Where the program keeps its configuration on Linux.
#pragma once
#include <string>

namespace platform {

// The configuration file's name.
inline constexpr const char *kConfigFileName = "pellucid-qt.conf";

// Portable first: the program's own folder when it is writable and already
// holds the configuration file. Else the XDG configuration folder's
// "Corvid", else "corvid" under the working folder. Created when missing.
std::string ConfigDirectory();

// The rule itself, for a given program folder and XDG configuration folder
// (empty when there is none). Creates nothing.
std::string ChooseConfigDirectory(const std::string &programDirectory, const std::string &xdgConfigHome);

}  // namespace platform
