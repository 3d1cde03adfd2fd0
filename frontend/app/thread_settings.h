// The settings as the calling thread reads them. The emulation thread keeps
// its own copy of the configuration, handed to it whenever a setting
// changes, so that it never reads a field the user-interface thread is
// writing; everywhere else the live record is read.
#pragma once

struct EmuConfig;

// On the emulation thread its copy (once one was handed over), else `live`.
const EmuConfig &SettingsHere(const EmuConfig &live);
