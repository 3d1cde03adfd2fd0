// Stand-in for the emulator commands: a bound command does nothing.
#include "services/input_commands.h"

void CrvRunEmulatorCommand(int32_t, int16_t, int16_t) {}
