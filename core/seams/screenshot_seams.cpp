// Stand-in for screenshots: a request is dropped.
#include "bridge/core_settings.h"
#include "services/services_hooks.h"

void CrvSaveScreenshot(int, int) { CoreSettings.ScreenshotRequested = 0; }
