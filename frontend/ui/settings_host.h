// The settings window's way to the running program, through the
// application.
#pragma once
#include "settings/settings_panels.h"

class EmuApplication;

// Everything through the application. What only the main window does (its
// canvas, library and icons) answers as in a program with no window: the
// main window puts in its own.
SettingsHost SettingsHostForApplication(EmuApplication *app);
// The application's achievements calls, each holding the emulation thread
// around what changes the client.
AchievementsAccess AchievementsAccessForApplication(EmuApplication *app);
