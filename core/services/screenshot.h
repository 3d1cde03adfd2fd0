// Screenshots: the current frame as a PNG file in the screenshots folder,
// named after the ROM and the local time.
#pragma once
#include <string>

// Clears the request and writes the frame; false (with an error posted)
// when no file was written.
bool CrvSaveScreenshot(int width, int height);
// The same with a given time stamp ("-YYYY-MM-DD-HH-MM-SS"): the first free
// name of stem+stamp.png, stem+stamp-0.png, stem+stamp-1.png ...
bool CrvSaveScreenshotStamped(const std::string &stamp, int width, int height);
