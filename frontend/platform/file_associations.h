// Offers the program for opening ROM files, for the current user only: a
// desktop entry plus "Added Associations" lines in mimeapps.list. It never
// makes itself the default handler, and removal takes out only its own
// entries.
#pragma once
#include <string>
#include <vector>

// Registers (or removes) the program for the extensions' file types.
// Always true: a file that cannot be written is skipped.
bool registerFileAssociations(bool enable, const std::vector<std::string> &extensions);

namespace platform {
// The same for a given program path, below the given data and config homes.
void RegisterFileAssociations(bool enable, const std::vector<std::string> &extensions, const std::string &program,
                              const std::string &dataHome, const std::string &configHome);
// The desktop entry's Exec value for the program, quoted and escaped.
std::string DesktopExecLine(const std::string &program);
}  // namespace platform
