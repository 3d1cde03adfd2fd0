// The MSU-1 companion files of the loaded ROM.
#pragma once
#include <string>

class Stream;

// The ROM stem + suffix beside the ROM (unless archiveOnly), else the first
// member of the pack stem + ".msu1" (beside the ROM, else in the patches
// folder) whose name ends with the suffix ignoring case. Null when none.
Stream *CrvOpenMSU1File(const std::string &suffix, bool archiveOnly);
// The loaded ROM is itself a ".msu1" pack, or a pack stem + ".msu1" opens
// beside the ROM or in the patches folder.
bool CrvHasMSU1Pack();
