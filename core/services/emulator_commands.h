// The emulator commands (kind 5 of InputCommand), run by
// CrvRunEmulatorCommand (input_commands.h).
#pragma once

// Queues "<label>: on" or "<label>: off" on screen.
void CrvShowToggleMessage(const char *label, bool on);
