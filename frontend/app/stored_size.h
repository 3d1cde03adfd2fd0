// Window sizes kept in the settings file, as a window may take them.
#pragma once
#include <QSize>

// The stored size bounded to the largest screen's free area, so that a
// damaged or foreign file cannot ask for a window no screen can show.
// An empty size (0 in either) means no size was stored.
QSize StoredWindowSize(int width, int height);
