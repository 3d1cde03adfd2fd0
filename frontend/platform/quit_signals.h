// SIGTERM and SIGINT end the program the way closing its window does, so
// that the configuration is still written.
#pragma once
#include <functional>

namespace platform {

// Call once, after the Qt application exists; `quit` runs on its thread.
void HandleQuitSignals(std::function<void()> quit);

}  // namespace platform
