// The settings window's way to the running program, made here where both
// the application and its main window are known.
#pragma once
#include "settings/settings_panels.h"

class EmuApplication;

// Everything through the application and its main window, looked up at
// each call (none while the window is being destroyed).
SettingsHost SettingsHostForApplication(EmuApplication *app);
